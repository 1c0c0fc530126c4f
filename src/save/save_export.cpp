#include "save/save_export.hpp"

namespace mirel {

Result<Json> save_export(platform::SaveDialog&, const std::string&, const std::string&) {
  return fail("save_export is not available yet");
}

}  // namespace mirel
