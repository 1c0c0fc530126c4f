#pragma once
#include <functional>
#include <string>

#include "main/app.hpp"
#include "main/json.hpp"
#include "main/result.hpp"

namespace mirel {

// The answer channel of one page call: called exactly once, from any thread,
// with the answer as JSON text (an answer that is text already is not
// parsed and written again) or the error text.
using Reply = std::function<void(Result<JsonText>)>;

// Handles one of the shell's commands; false (and no answer) for other names.
bool invoke_handler(App& app, const std::string& command, const Json& args, Reply reply);
// As the bridge does it: names that are not ours get "command X not found".
void dispatch(App& app, const std::string& command, const Json& args, Reply reply);

}  // namespace mirel
