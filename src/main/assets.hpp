#pragma once
// The embedded front end: every built file, Brotli-compressed, by key.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace mirel {

struct Asset {
  std::string_view key;           // path under the page's origin, "/index.html"
  std::string_view content_type;  // sent as Content-Type
  std::span<const std::uint8_t> compressed;
  std::size_t size;  // bytes once decompressed
};

std::span<const Asset> all_assets();
Result<std::string> decompress(const Asset& asset);

}  // namespace mirel
