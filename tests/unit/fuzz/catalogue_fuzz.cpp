// The catalogue cache file's reader on any bytes: it never crashes, and what
// it accepts is written back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fonts/catalogue_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = mirel::read_cached_catalogue(text);
  if (!read) return 0;
  auto again = mirel::read_cached_catalogue(mirel::catalogue_file_text(*read));
  if (!again || again->fetched_at != read->fetched_at || again->families != read->families) std::abort();
  return 0;
}
