#pragma once
// The page's messages through the bridge, read without trusting their shape:
// {"n": nonce, "k": kind, "c": command name, "a": arguments}.
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace mirel {

enum class BridgeKind { Invoke, Listen, Loaded, Painted };

struct BridgeMessage {
  BridgeKind kind = BridgeKind::Invoke;
  std::string command;  // the command or event name
  Json args;            // any JSON value the page sent; an empty object when absent
};

inline constexpr std::string_view kNotFromAppPage = "command refused: not from the app's page";
inline constexpr std::string_view kInvalidMessage = "invalid command message";

// Never throws: any text that is not one of the bridge script's own messages
// (not JSON, not an object, a wrong or mistyped nonce, kind or name) is the
// error text to answer it with.
Result<BridgeMessage> read_bridge_message(std::string_view text, std::string_view nonce) noexcept;

}  // namespace mirel
