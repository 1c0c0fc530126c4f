#pragma once
// The text codecs that exports and inlined font files share: strict Base64
// and UTF-8 with invalid sequences replaced.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace mirel {

// Standard alphabet, canonical "=" padding, no white space. The error is the
// description of the first fault ("Invalid symbol 10, offset 4." and the like).
Result<std::string> base64_decode(std::string_view text);
// Standard alphabet with "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);
// Each maximal invalid subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace mirel
