/*
 * Turns a font family's name into one stylesheet with its font files embedded as data URLs.
 * font_css looks in the in-process map, then in a cache file, then asks the web service, and a hit
 * further down fills the layers above it. Downloaded and cached text alike pass through
 * font_faces_only, and a download is filtered before its files are fetched. The name must pass
 * valid_family_name first, because the URL and the cache path are built from it without escaping.
 */
#include "core/codec.hpp"
#include "core/files.hpp"
#include "fonts/http.hpp"
#include "fonts/internal.hpp"

namespace mirel {
namespace {

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

const char* font_type(std::string_view url) {
  if (ends_with(url, ".woff2")) return "font/woff2";
  if (ends_with(url, ".woff")) return "font/woff";
  return "font/ttf";
}

std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && (s.front() == '\'' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\'' || s.back() == '"')) s.remove_suffix(1);
  return s;
}

// Hands out a copy, so the caller goes on to disk or network without relying on the map's entry.
std::optional<std::string> memory_lookup(FontService& fonts, const std::string& family) {
  auto cache = fonts.css_memory.lock();
  if (!cache) return std::nullopt;  // poisoned: the memory cache is out of use
  auto it = (*cache)->find(family);
  if (it == (*cache)->end()) return std::nullopt;
  return it->second;
}

void memory_store(FontService& fonts, const std::string& family, const std::string& css) {
  if (auto cache = fonts.css_memory.lock()) (**cache)[family] = css;
}

}  // namespace

// One to 100 bytes of ASCII letters, digits, space, "-" and "_". With no "/", "." or "&" a name
// can neither leave the cache folder nor add a query parameter.
bool valid_family_name(std::string_view family) {
  if (family.empty() || family.size() > 100) return false;
  for (char c : family) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Maps byte for byte, so spellings can meet: "Open Sans" and "open-sans" both give "open-sans" and
// share a cache file, while the memory map keeps them apart.
std::string family_slug(std::string_view family) {
  std::string slug(family);
  for (char& c : slug) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '-';
  }
  return slug;
}

std::string font_css_url(const std::string& css_origin, std::string_view family) {
  std::string name(family);
  for (char& c : name) {
    if (c == ' ') c = '+';
  }
  return css_origin + "/css2?family=" + name + ":ital,wght@0,400;0,700;1,400;1,700&display=swap";
}

Result<std::string> inline_font_files(std::string_view css, std::string_view prefix, const FontFileFetch& fetch) {
  std::string out;
  std::size_t files = 0;
  std::size_t inlined = 0;
  std::string_view rest = css;
  for (;;) {
    auto at = rest.find("url(");
    if (at == std::string_view::npos) {
      out.append(rest);
      break;
    }
    out.append(rest.substr(0, at));
    std::string_view tail = rest.substr(at);
    auto close = tail.find(')');
    if (close == std::string_view::npos) {
      out.append(tail);
      break;
    }
    // tail begins with "url(", hence the 4: in "url('a')" close is 7, and the three characters
    // from 4 are 'a' with its quotes.
    std::string url(strip_quotes(tail.substr(4, close - 4)));
    if (url.compare(0, prefix.size(), prefix) == 0) {
      // Counted before the fetch, so file 65 fails without a download. A URL that occurs twice
      // counts, and is fetched, twice.
      if (++files > kMaxFontFiles) return fail("too many font files");
      auto body = fetch(url);
      if (!body) return fail(body.error());
      // Counts raw bytes; Base64 makes the text about a third longer.
      inlined += body->size();
      if (inlined > kMaxInlinedFontBytes) return fail("font files too large in total");
      out += "url(data:";
      out += font_type(url);
      out += ";base64,";
      out += base64_encode(body.value());
      out += ")";
    } else {
      out += "url(" + url + ")";
    }
    rest = tail.substr(close + 1);
  }
  // A sheet without font data is an error, so font_css never caches it.
  if (out.find("data:font") == std::string::npos) return fail("no font files were inlined");
  return out;
}

Result<std::string> fetch_font_css(const FontService& fonts, const std::string& family) {
  // One client serves the sheet and its files, so css_deadline spans them all; a client per file
  // would restart it.
  auto client = FontHttpClient::make(fonts.timeout, fonts.css_deadline);
  if (!client) return fail(client.error());
  auto sheet = client->get(font_css_url(fonts.css_origin, family), kMaxStylesheetBytes);
  if (!sheet) return fail(sheet.error());
  // Checked before the size, so an oversized error page is still reported by its status.
  if (sheet->status >= 400 && sheet->status <= 599) return fail(http_status_error(*sheet));
  if (sheet->too_large) return fail("font stylesheet too large");
  std::string css = font_faces_only(sheet->body, family, fonts.file_prefix);
  sheet->body.clear();
  return inline_font_files(css, fonts.file_prefix, [&](const std::string& url) -> Result<std::string> {
    // The limit is checked as the body arrives, so an oversized file is never held whole.
    auto file = client->get(url, kMaxFontFileBytes);
    if (!file) return fail(file.error());
    // An error page is no font: fail as for the stylesheet rather than inline it.
    if (file->status >= 400 && file->status <= 599) return fail(http_status_error(*file));
    if (file->too_large) return fail("font file too large");
    return std::move(file->body);
  });
}

Result<Json> font_css(FontService& fonts, const std::string& family) {
  if (!valid_family_name(family)) return fail("bad family");
  if (auto hit = memory_lookup(fonts, family)) return Json(std::move(*hit));

  auto dir = font_cache_dir(fonts);
  std::optional<std::string> path;
  if (dir) path = *dir + "/" + family_slug(family) + ".css";
  if (path) {
    auto text = read_own_file(*path, kMaxCachedCssBytes);
    // A file of an earlier run is held to the same rules as a fresh answer.
    std::string css = text ? font_faces_only(*text, family, fonts.file_prefix) : std::string();
    // An unreadable or fontless file counts as a miss, and a successful fetch then replaces it.
    if (css.find("data:font") != std::string::npos) {
      memory_store(fonts, family, css);
      return Json(std::move(css));
    }
  }

  auto css = fetch_font_css(fonts, family);
  // Failures are not remembered: the next call tries the service again.
  if (!css) return fail(css.error());
  if (path) (void)replace_file(*path, css.value(), false);  // a failed cache write changes nothing
  memory_store(fonts, family, css.value());
  return Json(std::move(css).value());
}

}  // namespace mirel
