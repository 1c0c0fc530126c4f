#pragma once
// What the page receives for one text frame of the document socket.
#include <optional>
#include <string>
#include <string_view>

namespace mirel {

// The frame's text as a JSON string value, so the page gets it unchanged;
// nothing when the text is not UTF-8 (a protocol violation that ends the
// connection, also when the WebSocket client's own check let it through).
std::optional<std::string> sync_message_payload(std::string_view text);

}  // namespace mirel
