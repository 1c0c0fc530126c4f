#pragma once
// The text codecs the shell shares: strict Base64, lower-case hex and UTF-8
// with invalid sequences replaced.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace mirel {

// Standard alphabet, canonical "=" padding, no white space. The error is the
// description of the first fault ("Invalid symbol 10, offset 4." and the like).
Result<std::string> base64_decode(std::string_view text);
// Standard alphabet with "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);

// Two lower-case hex digits per byte.
std::string hex_encode(std::string_view bytes);
// `bytes` bytes from the system's secure random source, hex-encoded.
std::string random_hex(std::size_t bytes);

bool is_valid_utf8(std::string_view bytes);
// Each maximal invalid subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace mirel
