// The strict Base64 decoder on any bytes: it never crashes, and only the
// canonical text of some bytes is accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bytes = mirel::base64_decode(text);
  if (bytes && mirel::base64_encode(*bytes) != text) std::abort();
  // Every byte string survives the way there and back.
  auto back = mirel::base64_decode(mirel::base64_encode(text));
  if (!back || *back != text) std::abort();
  return 0;
}
