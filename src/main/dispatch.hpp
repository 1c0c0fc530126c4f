#pragma once
#include <functional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"
#include "main/app.hpp"
#include "main/command_hook.hpp"

namespace mirel {

// The answer channel of one page call (an answer that is JSON text already
// is handed on without being parsed and written again).
using Reply = CommandReply;

// Handles one of the shell's commands; false (and no answer) for other names.
bool invoke_handler(App& app, const std::string& command, const Json& args, Reply reply);
// As the bridge does it: names that are not ours get "command X not found".
void dispatch(App& app, const std::string& command, const Json& args, Reply reply);

}  // namespace mirel
