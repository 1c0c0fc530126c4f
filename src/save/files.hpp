#pragma once
// Whole-file reads and replacing writes, shared by exports and the font caches.
#include <optional>
#include <string>
#include <string_view>

#include "main/result.hpp"

namespace mirel {

// The system's text for an errno value: "No such file or directory (os error 2)".
std::string os_error_text(int err);

// The whole content, or nothing when the file cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path);

// Writes `bytes` to a new file beside `path` and renames it into place, so the
// old content stays whole until the new one is complete. A symbolic link at
// `path` is followed. On failure nothing is left behind and the error is the
// system's text.
Result<void> replace_file(const std::string& path, std::string_view bytes);

}  // namespace mirel
