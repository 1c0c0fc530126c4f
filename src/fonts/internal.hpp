#pragma once
// The pieces of the font commands, visible to their tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "fonts/catalogue_file.hpp"
#include "fonts/fonts.hpp"

namespace mirel {

inline constexpr std::uint64_t kCatalogueFreshSeconds = 604800;
inline constexpr std::size_t kMaxFontFileBytes = 4194304;
// Bounds on what the service may answer, far above its real answers (a
// catalogue of a few MB, a stylesheet of tens of KB naming a few dozen files).
inline constexpr std::size_t kMaxCatalogueBytes = 64u * 1024 * 1024;
inline constexpr std::size_t kMaxStylesheetBytes = 1024u * 1024;
inline constexpr std::size_t kMaxFontFiles = 64;
inline constexpr std::size_t kMaxInlinedFontBytes = 16u * 1024 * 1024;
// A cached stylesheet is at most the inlined files in Base64 and the sheet itself.
inline constexpr std::size_t kMaxCachedCssBytes = kMaxInlinedFontBytes / 3 * 4 + 4 + kMaxStylesheetBytes * 2;

// Whole seconds since the epoch; 0 for a clock before 1970.
std::uint64_t unix_now_secs(const FontService& fonts);

// "<local data>/fonts", created when missing. Without a local data folder a
// private per-user folder under the temporary folder serves; nothing when
// even that cannot be made safely.
std::optional<std::string> font_cache_dir(const FontService& fonts);
std::optional<std::string> font_cache_dir_in(const std::optional<std::string>& local_data, const std::string& temp);

// The metadata document without its ")]}'" guards and leading white space.
std::string_view strip_catalogue_guard(std::string_view body);
std::optional<FontFamily> font_family_from_json(const Json& entry);
std::vector<FontFamily> font_families_from_json(const Json& array);

bool valid_family_name(std::string_view family);
std::string family_slug(std::string_view family);
std::string font_css_url(const std::string& css_origin, std::string_view family);

// Replaces every url(…) under `prefix` with a data URL of what `fetch` gives
// for it, one after another; other references lose only their quotes. More
// than kMaxFontFiles files, or more than kMaxInlinedFontBytes in all, fail.
// The family's @font-face rules alone, rebuilt from the descriptors a face
// needs (family, style, weight, stretch, display, unicode-range, src) with
// values of the characters they are written with; src keeps only url(…)
// entries under `file_prefix` or already inlined, with their format(…) and
// tech(…) hints. Every other rule, a face for another family, and anything a
// face holds besides are dropped: the answer styles nothing but the family
// (a face counts as the family's when its name is one of the family's
// spellings that share a cache file: the same slug).
std::string font_faces_only(std::string_view css, std::string_view family, std::string_view file_prefix);

using FontFileFetch = std::function<Result<std::string>(const std::string& url)>;
Result<std::string> inline_font_files(std::string_view css, std::string_view prefix, const FontFileFetch& fetch);
Result<std::string> fetch_font_css(const FontService& fonts, const std::string& family);

}  // namespace mirel
