#include "main/dispatch.hpp"

namespace mirel {

bool invoke_handler(App&, const std::string&, const Json&, Reply) { return false; }

void dispatch(App& app, const std::string& command, const Json& args, Reply reply) {
  if (!invoke_handler(app, command, args, reply)) reply(fail("command " + command + " not found"));
}

}  // namespace mirel
