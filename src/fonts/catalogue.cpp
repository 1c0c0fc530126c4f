#include "core/codec.hpp"
#include "core/files.hpp"
#include "fonts/http.hpp"
#include "fonts/internal.hpp"

namespace mirel {
namespace {

// Unicode White_Space at the start of `s`: the length of its UTF-8 form, or 0.
std::size_t leading_white_space(std::string_view s) {
  auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned c0 = b(0);
  if ((c0 >= 0x09 && c0 <= 0x0d) || c0 == 0x20) return 1;
  if (c0 == 0xc2 && (b(1) == 0x85 || b(1) == 0xa0)) return 2;
  if (c0 == 0xe1 && b(1) == 0x9a && b(2) == 0x80) return 3;  // U+1680
  if (c0 == 0xe2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8a) || b(2) == 0xa8 || b(2) == 0xa9 || b(2) == 0xaf))
    return 3;                                                // U+2000..U+200A, U+2028, U+2029, U+202F
  if (c0 == 0xe2 && b(1) == 0x81 && b(2) == 0x9f) return 3;  // U+205F
  if (c0 == 0xe3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

// The cache file's families, when it is there, UTF-8 and well formed.
std::optional<CachedCatalogue> read_catalogue_file(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  auto text = read_own_file(*path, kMaxCatalogueBytes);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto cat = read_cached_catalogue(*text);
  if (!cat) return std::nullopt;
  return std::move(cat).value();
}

Result<std::vector<FontFamily>> fetch_catalogue(const FontService& fonts) {
  auto client = FontHttpClient::make(fonts.timeout);
  if (!client) return fail(client.error());
  auto response = client->get(fonts.catalogue_url, kMaxCatalogueBytes);
  if (!response) return fail(response.error());
  if (response->too_large) return fail("font catalogue too large");
  // The status is not looked at: an error page fails as JSON below.
  std::string text = utf8_lossy(response->body);
  response->body.clear();
  response->body.shrink_to_fit();
  JsonRead read = read_json(strip_catalogue_guard(text));
  // The reader quotes the bytes it stopped at, which may end inside a character.
  if (!read.value) return fail(utf8_lossy(read.error));
  Json& doc = *read.value;
  auto list = doc.is_object() ? doc.find("familyMetadataList") : doc.end();
  if (!doc.is_object() || list == doc.end() || !list->is_array()) return fail("unexpected catalogue shape");
  return font_families_from_json(*list);
}

JsonText families_answer(const std::vector<FontFamily>& families) {
  JsonText answer;
  write_font_families(answer.text, families);
  return answer;
}

}  // namespace

std::string_view strip_catalogue_guard(std::string_view body) {
  constexpr std::string_view guard = ")]}'";
  while (body.substr(0, guard.size()) == guard) body.remove_prefix(guard.size());
  while (std::size_t n = leading_white_space(body)) body.remove_prefix(n);
  return body;
}

std::optional<FontFamily> font_family_from_json(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto family = entry.find("family");
  if (family == entry.end() || !family->is_string()) return std::nullopt;
  auto category = entry.find("category");
  bool named = category != entry.end() && category->is_string();
  return FontFamily{family->get<std::string>(), named ? category->get<std::string>() : "sans-serif"};
}

std::vector<FontFamily> font_families_from_json(const Json& array) {
  std::vector<FontFamily> out;
  for (const Json& entry : array) {
    if (auto f = font_family_from_json(entry)) out.push_back(std::move(*f));
  }
  return out;
}

Result<JsonText> font_catalogue(FontService& fonts) {
  auto dir = font_cache_dir(fonts);
  std::optional<std::string> path;
  if (dir) path = *dir + "/catalogue.json";

  if (auto cached = read_catalogue_file(path)) {
    std::uint64_t now = unix_now_secs(fonts);
    std::uint64_t age = now >= cached->fetched_at ? now - cached->fetched_at : 0;
    if (age < kCatalogueFreshSeconds) return families_answer(cached->families);
  }

  auto fetched = fetch_catalogue(fonts);
  if (fetched) {
    CachedCatalogue cat{unix_now_secs(fonts), std::move(fetched).value()};
    if (path) (void)replace_file(*path, catalogue_file_text(cat), false);  // a failed cache write changes nothing
    return families_answer(cat.families);
  }
  if (auto stale = read_catalogue_file(path)) return families_answer(stale->families);
  return fail(fetched.error());
}

}  // namespace mirel
