#include "net/api.hpp"

namespace mirel {

Result<Json> api_call(Session&, const std::string&, const std::string&, const std::optional<Json>&) {
  return fail("api_call is not available yet");
}

}  // namespace mirel
