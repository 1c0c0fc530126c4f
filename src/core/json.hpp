#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirel {
// Keys in ascending byte order at every level, as the shell writes JSON.
using Json = nlohmann::json;

// JSON text that is handed on as it is, never parsed and written again.
struct JsonText {
  std::string text;
};

// Deeper than any document the page can hold, shallow enough that no reader
// of ours, here or in the page, is asked to go further.
inline constexpr std::size_t kMaxJsonDepth = 5000;

// What reading JSON from outside gave: a value, or why not.
struct JsonRead {
  std::optional<Json> value;
  bool too_deep = false;  // well formed as far as read, but nested past the limit
  std::string error;
};

// Reads JSON from outside without recursion: nesting past `max_depth` is an
// error, and a lone surrogate escape reads as U+FFFD.
JsonRead read_json(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// The text `value.dump()` gives (compact, invalid UTF-8 replaced), written
// with an explicit stack so that no depth of nesting reaches the call stack.
std::string write_json(const Json& value);

// `text` with every `\uD800`–`\uDFFF` escape that is not half of a pair
// replaced by `\ufffd`; nothing when there was none.
std::optional<std::string> replace_lone_surrogates(std::string_view text);
}  // namespace mirel
