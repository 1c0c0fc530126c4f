#include <array>
#include <vector>

#include "fonts/internal.hpp"

namespace mirel {
namespace {

constexpr std::size_t npos = std::string_view::npos;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool only(std::string_view s, std::string_view allowed) {
  for (char c : s) {
    bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit && allowed.find(c) == npos) return false;
  }
  return true;
}

// Past the quoted string that starts at s[i], or npos when it does not end.
std::size_t after_string(std::string_view s, std::size_t i) {
  const char quote = s[i];
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == quote) return i + 1;
    else if (s[i] == '\n') return npos;
  }
  return npos;
}

// Past the comment that starts at s[i] ("/*"), or npos.
std::size_t after_comment(std::string_view s, std::size_t i) {
  auto end = s.find("*/", i + 2);
  return end == npos ? npos : end + 2;
}

// Past the string or comment that starts at s[i]: i itself when none starts
// there, npos when it breaks off.
std::size_t past_quoted(std::string_view s, std::size_t i) {
  if (s[i] == '"' || s[i] == '\'') return after_string(s, i);
  if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') return after_comment(s, i);
  return i;
}

// The next of `stops` in `s` from `i` outside strings, comments and
// parentheses; npos when there is none or the text breaks off first.
std::size_t find_outside(std::string_view s, std::size_t i, std::string_view stops) {
  int parens = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (const std::size_t past = past_quoted(s, i); past != i) {
      if ((i = past) == npos) return npos;
      continue;
    }
    if (parens == 0 && stops.find(c) != npos) return i;
    if (c == '(') ++parens;
    else if (c == ')' && parens > 0) --parens;
    ++i;
  }
  return npos;
}

// The block's end: the "}" that closes the "{" at s[open], or npos.
std::size_t block_end(std::string_view s, std::size_t open, bool& nested) {
  int depth = 0;
  nested = false;
  for (std::size_t i = open; i < s.size();) {
    const char c = s[i];
    if (const std::size_t past = past_quoted(s, i); past != i) {
      if ((i = past) == npos) return npos;
      continue;
    }
    if (c == '{') {
      if (++depth > 1) nested = true;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
    ++i;
  }
  return npos;
}

// The argument of a CSS function as a plain text: unquoted, or quoted without
// escapes or the other quote; nothing when it is anything else.
std::optional<std::string_view> plain_argument(std::string_view arg) {
  arg = trim(arg);
  if (arg.size() >= 2 && (arg.front() == '\'' || arg.front() == '"') && arg.back() == arg.front()) {
    std::string_view inner = arg.substr(1, arg.size() - 2);
    if (inner.find_first_of("'\"\\") != npos) return std::nullopt;
    return inner;
  }
  if (arg.find_first_of("'\"\\() \t\r\n\f") != npos) return std::nullopt;
  return arg;
}

bool is_base64(std::string_view s) { return only(s, "+/="); }

// A font file's address: under the service's file prefix, or already inlined.
bool acceptable_font_url(std::string_view url, std::string_view file_prefix) {
  if (url.starts_with("data:font/")) {
    auto comma = url.find(";base64,");
    return comma != npos && only(url.substr(10, comma - 10), "-.+") && is_base64(url.substr(comma + 8));
  }
  return !file_prefix.empty() && url.starts_with(file_prefix) && only(url, "-._~:/?#[]@!$&*+,;=%");
}

// One entry of `src`, rebuilt from its parts: url(…) and its format(…) and
// tech(…) hints. Nothing when it holds anything else, or no usable url.
std::optional<std::string> source_entry(std::string_view item, std::string_view file_prefix) {
  std::string url;
  std::string hints;
  std::size_t i = 0;
  item = trim(item);
  while (i < item.size()) {
    while (i < item.size() && space(item[i])) ++i;
    if (i >= item.size()) break;
    auto open = item.find('(', i);
    if (open == npos) return std::nullopt;
    std::string name(item.substr(i, open - i));
    for (char& c : name) c = lower(c);
    auto close = find_outside(item, open + 1, ")");
    if (close == npos) return std::nullopt;
    auto arg = plain_argument(item.substr(open + 1, close - open - 1));
    if (!arg) return std::nullopt;
    if (name == "url") {
      if (!url.empty() || !acceptable_font_url(*arg, file_prefix)) return std::nullopt;
      url = *arg;
    } else if (name == "format" || name == "tech") {
      if (arg->empty() || !only(*arg, "-_")) return std::nullopt;
      hints += " " + name + "('" + std::string(*arg) + "')";
    } else {
      return std::nullopt;
    }
    i = close + 1;
  }
  if (url.empty()) return std::nullopt;
  return "url(" + url + ")" + hints;
}

std::optional<std::string> sources(std::string_view value, std::string_view file_prefix) {
  std::string out;
  for (std::size_t i = 0; i <= value.size();) {
    auto comma = find_outside(value, i, ",");
    std::string_view item = value.substr(i, comma == npos ? npos : comma - i);
    if (auto entry = source_entry(item, file_prefix)) out += (out.empty() ? "" : ", ") + *entry;
    if (comma == npos) break;
    i = comma + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The family a face declares, as a plain name.
std::optional<std::string> declared_family(std::string_view value) {
  auto name = plain_argument(value);
  if (name) return std::string(*name);
  // unquoted names of several words
  if (!only(value, " -_")) return std::nullopt;
  std::string collapsed;
  for (char c : value) {
    if (space(c) && (collapsed.empty() || collapsed.back() == ' ')) continue;
    collapsed += space(c) ? ' ' : c;
  }
  return std::string(trim(collapsed));
}

// The descriptors a face needs, other than its family and sources, and the
// characters their values are written with.
constexpr std::array<std::string_view, 5> kPlainDescriptors = {"font-style", "font-weight", "font-stretch",
                                                               "font-display", "unicode-range"};

std::optional<std::string> face(std::string_view body, std::string_view family, std::string_view file_prefix) {
  bool has_family = false;
  std::string family_name;
  std::optional<std::string> src;
  std::vector<std::pair<std::string, std::string>> plain;
  for (std::size_t i = 0; i <= body.size();) {
    auto semicolon = find_outside(body, i, ";");
    std::string_view declaration = body.substr(i, semicolon == npos ? npos : semicolon - i);
    auto colon = declaration.find(':');
    if (colon != npos && declaration.find("/*") == npos) {
      std::string name(trim(declaration.substr(0, colon)));
      for (char& c : name) c = lower(c);
      std::string_view value = trim(declaration.substr(colon + 1));
      if (name == "font-family") {
        auto declared = declared_family(value);
        // A face for another family could restyle the app's own text; the
        // family's spellings share one cache file, so they share faces too.
        if (!declared || !valid_family_name(*declared) || family_slug(*declared) != family_slug(family))
          return std::nullopt;
        if (!has_family) family_name = *declared;
        has_family = true;
      } else if (name == "src") {
        if (!src) src = sources(value, file_prefix);
      } else {
        for (auto known : kPlainDescriptors) {
          bool seen = false;
          for (const auto& p : plain) seen = seen || p.first == known;
          if (name == known && !seen && !value.empty() && only(value, " ,.%+-?")) plain.emplace_back(name, value);
        }
      }
    }
    if (semicolon == npos) break;
    i = semicolon + 1;
  }
  if (!has_family || !src) return std::nullopt;
  std::string out = "@font-face {\n  font-family: '" + family_name + "';\n";
  for (const auto& [name, value] : plain) out += "  " + name + ": " + value + ";\n";
  out += "  src: " + *src + ";\n}\n";
  return out;
}

}  // namespace

std::string font_faces_only(std::string_view css, std::string_view family, std::string_view file_prefix) {
  std::string out;
  std::size_t i = 0;
  while (i < css.size()) {
    auto stop = find_outside(css, i, "{;}");
    if (stop == npos) break;
    if (css[stop] != '{') {  // a statement such as @import, or a stray "}": dropped
      i = stop + 1;
      continue;
    }
    bool nested = false;
    auto close = block_end(css, stop, nested);
    if (close == npos) break;  // a block that never ends is dropped with the rest
    std::string_view prelude = css.substr(i, stop - i);
    // comments and white space may come first
    for (;;) {
      prelude = trim(prelude);
      if (!prelude.starts_with("/*")) break;
      auto end = after_comment(prelude, 0);
      prelude = end == npos ? std::string_view() : prelude.substr(end);
    }
    if (!nested && same_ignoring_case(prelude, "@font-face"))
      if (auto kept = face(css.substr(stop + 1, close - stop - 1), family, file_prefix)) out += *kept;
    i = close + 1;
  }
  return out;
}

}  // namespace mirel
