#pragma once
// Whole-file reads and replacing writes, shared by exports and the font
// caches, and the temporary folder that the log and a cache fall back on.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace mirel {

// The system's temporary folder (TMPDIR, else /tmp), without a trailing
// slash, worked out afresh on every call.
std::string temp_folder();

// The system's text for an errno value: "No such file or directory (os error 2)".
std::string os_error_text(int err);

// The whole content of a regular file of this user's, at most `max_bytes`
// long; nothing when it is a link, something else, larger, or unreadable.
std::optional<std::string> read_own_file(const std::string& path, std::size_t max_bytes);

// Writes `bytes` to a new file beside `path` and renames it into place, so the
// old content stays whole until the new one is complete. A symbolic link at
// `path` is followed (the user chose it), or refused when `follow_link` is
// false. On failure nothing is left behind and the error is the system's text.
Result<void> replace_file(const std::string& path, std::string_view bytes, bool follow_link = true);

}  // namespace mirel
