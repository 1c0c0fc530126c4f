#pragma once
// The catalogue cache file "catalogue.json": compact JSON written byte for
// byte, read back strictly with nlohmann's reader.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace mirel {

struct FontFamily {
  std::string family;
  std::string category;
  bool operator==(const FontFamily&) const = default;
};

struct CachedCatalogue {
  std::uint64_t fetched_at = 0;
  std::vector<FontFamily> families;
};

// Appends `[{"family":…,"category":…},…]`.
void write_font_families(std::string& out, const std::vector<FontFamily>& families);
// `{"fetched_at":N,"families":[…]}`, no white space, no trailing newline.
std::string catalogue_file_text(const CachedCatalogue& catalogue);
// Accepts the object form (members in any order, unknown members skipped)
// and the two-element array form; rejects everything else with a description.
Result<CachedCatalogue> read_cached_catalogue(std::string_view text);

}  // namespace mirel
