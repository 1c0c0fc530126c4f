#pragma once
// How the platform layer hands the page's commands to the shell, without
// knowing the commands themselves.
#include <functional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"

namespace mirel::platform {

// The answer channel of one page call: called exactly once, from any thread,
// with the answer as JSON text or the error text.
using CommandReply = std::function<void(Result<JsonText>)>;
// Runs one command of the page (name and arguments) and answers it.
using CommandHook = std::function<void(const std::string& name, const Json& args, CommandReply reply)>;

}  // namespace mirel::platform
