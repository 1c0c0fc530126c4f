#include "fonts/catalogue_file.hpp"

#include <optional>

#include "core/codec.hpp"

namespace mirel {
namespace {

void write_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex_encode(std::string_view(&ch, 1));
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// One pass over the text. Records have a fixed depth; values that are skipped
// are walked with an explicit stack, so no input can exhaust the call stack.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  Result<CachedCatalogue> read() {
    CachedCatalogue cat;
    bool ok = record(cat);
    if (ok) {
      skip_ws();
      if (pos_ != s_.size()) ok = reject("trailing characters");
    }
    if (!ok) return fail(error_ + " at offset " + std::to_string(pos_));
    return cat;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;

  bool reject(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  bool at_end() const { return pos_ >= s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[pos_]; }
  void skip_ws() {
    while (!at_end() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool expect(char c) {
    skip_ws();
    if (peek() != c) return reject(std::string("expected '") + c + "'");
    ++pos_;
    return true;
  }

  // What kind of value starts here, for the "invalid type" descriptions.
  std::string kind_here() {
    switch (peek()) {
      case '{': return "map";
      case '[': return "sequence";
      case '"': return "string";
      case 't': case 'f': return "boolean";
      case 'n': return "null";
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return "number";
        return "";
    }
  }
  bool wrong_type(const std::string& expected) {
    std::string kind = kind_here();
    if (kind.empty()) return reject(at_end() ? "EOF while parsing a value" : "expected value");
    return reject("invalid type: " + kind + ", expected " + expected);
  }

  bool hex4(std::uint32_t& v) {
    if (pos_ + 4 > s_.size()) return reject("EOF while parsing a string");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return reject("invalid escape");
    }
    return true;
  }

  // A string at the current position. With `out`, its escapes are resolved
  // and unpaired surrogates rejected; without, it is only checked.
  bool string(std::string* out) {
    skip_ws();
    if (peek() != '"') return reject("expected string");
    ++pos_;
    for (;;) {
      if (at_end()) return reject("EOF while parsing a string");
      auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return reject("control character found while parsing a string");
      if (c != '\\') {
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\\' &&
               static_cast<unsigned char>(s_[pos_]) >= 0x20)
          ++pos_;
        if (out) out->append(s_.substr(start, pos_ - start));
        continue;
      }
      ++pos_;
      if (at_end()) return reject("EOF while parsing a string");
      char e = s_[pos_++];
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: return reject("invalid escape");
      }
      if (e != 'u') {
        if (out) out->push_back(plain);
        continue;
      }
      std::uint32_t cp;
      if (!hex4(cp)) return false;
      if (cp >= 0xdc00 && cp <= 0xdfff) {
        if (out) return reject("lone leading surrogate in hex escape");
        continue;
      }
      if (cp >= 0xd800 && cp <= 0xdbff) {
        if (pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
          pos_ += 2;
          std::uint32_t low;
          if (!hex4(low)) return false;
          if (low >= 0xdc00 && low <= 0xdfff) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          } else if (out) {
            return reject("lone leading surrogate in hex escape");
          } else {
            // The second escape stands on its own; it was checked above.
            continue;
          }
        } else if (out) {
          return reject("lone leading surrogate in hex escape");
        } else {
          continue;
        }
      }
      if (out) append_utf8(*out, cp);
    }
  }

  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return reject("expected value");
    pos_ += word.size();
    return true;
  }

  bool number() {
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9') ++pos_;
    } else {
      return reject("invalid number");
    }
    if (peek() == '.') {
      ++pos_;
      if (!(peek() >= '0' && peek() <= '9')) return reject("invalid number");
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!(peek() >= '0' && peek() <= '9')) return reject("invalid number");
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    return true;
  }

  // Any well-formed value, discarded.
  bool skip_value() {
    std::vector<char> open;  // '{' or '['
    for (;;) {
      skip_ws();
      char c = peek();
      bool scalar_done = true;
      if (c == '{' || c == '[') {
        ++pos_;
        skip_ws();
        if (peek() == (c == '{' ? '}' : ']')) {
          ++pos_;
        } else {
          open.push_back(c);
          if (c == '{' && !(string(nullptr) && expect(':'))) return false;
          scalar_done = false;
        }
      } else if (c == '"') {
        if (!string(nullptr)) return false;
      } else if (c == 't') {
        if (!literal("true")) return false;
      } else if (c == 'f') {
        if (!literal("false")) return false;
      } else if (c == 'n') {
        if (!literal("null")) return false;
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        if (!number()) return false;
      } else {
        return reject(at_end() ? "EOF while parsing a value" : "expected value");
      }
      if (!scalar_done) continue;
      // A value has ended: close containers or move on to the next element.
      for (;;) {
        if (open.empty()) return true;
        skip_ws();
        char close = open.back() == '{' ? '}' : ']';
        if (peek() == close) {
          ++pos_;
          open.pop_back();
          continue;
        }
        if (peek() != ',') return reject("expected ',' or '" + std::string(1, close) + "'");
        ++pos_;
        if (open.back() == '{' && !(string(nullptr) && expect(':'))) return false;
        break;
      }
    }
  }

  bool time(std::uint64_t& out) {
    skip_ws();
    char c = peek();
    if (!(c >= '0' && c <= '9')) {
      if (c == '-') return reject("invalid value: negative number, expected u64");
      return wrong_type("u64");
    }
    std::uint64_t v = 0;
    if (c == '0') {
      ++pos_;
      if (peek() >= '0' && peek() <= '9') return reject("invalid number: leading zero");
    } else {
      while (peek() >= '0' && peek() <= '9') {
        auto d = static_cast<std::uint64_t>(peek() - '0');
        if (v > (UINT64_MAX - d) / 10) return reject("number out of range for u64");
        v = v * 10 + d;
        ++pos_;
      }
    }
    if (peek() == '.' || peek() == 'e' || peek() == 'E') return reject("invalid type: floating point, expected u64");
    out = v;
    return true;
  }

  // Reads "," or the closing character after an element; `more` says which.
  bool next(char close, bool& more) {
    skip_ws();
    if (peek() == ',') {
      ++pos_;
      more = true;
      return true;
    }
    if (peek() == close) {
      ++pos_;
      more = false;
      return true;
    }
    return reject(std::string("expected ',' or '") + close + "'");
  }

  bool text_field(std::string& out) {
    skip_ws();
    if (peek() != '"') return wrong_type("a string");
    return string(&out);
  }

  // A record of two fields: an object whose members are found by name (others
  // skipped), or an array of exactly the two values in order.
  template <class ReadFirst, class ReadSecond>
  bool two_fields(const std::string& what, const char* first, const char* second, ReadFirst read_first,
                  ReadSecond read_second) {
    skip_ws();
    if (peek() == '[') {
      ++pos_;
      skip_ws();
      if (peek() == ']') return reject("invalid length 0, expected " + what + " with 2 elements");
      if (!read_first()) return false;
      skip_ws();
      if (peek() == ']') return reject("invalid length 1, expected " + what + " with 2 elements");
      if (!expect(',') || !read_second()) return false;
      skip_ws();
      if (peek() != ']') return reject("trailing characters: expected " + what + " with 2 elements");
      ++pos_;
      return true;
    }
    if (peek() != '{') return wrong_type(what);
    ++pos_;
    bool have_first = false, have_second = false;
    skip_ws();
    if (peek() == '}') {
      ++pos_;
    } else {
      for (bool more = true; more;) {
        std::string name;
        if (!string(&name) || !expect(':')) return false;
        bool is_first = name == first;
        if (is_first || name == second) {
          bool& seen = is_first ? have_first : have_second;
          if (seen) return reject("duplicate field `" + name + "`");
          seen = true;
          if (!(is_first ? read_first() : read_second())) return false;
        } else if (!skip_value()) {
          return false;
        }
        if (!next('}', more)) return false;
      }
    }
    if (!have_first) return reject(std::string("missing field `") + first + "`");
    if (!have_second) return reject(std::string("missing field `") + second + "`");
    return true;
  }

  bool family(FontFamily& f) {
    return two_fields("struct FontFamily", "family", "category", [&] { return text_field(f.family); },
                      [&] { return text_field(f.category); });
  }

  bool families(std::vector<FontFamily>& out) {
    skip_ws();
    if (peek() != '[') return wrong_type("a sequence");
    ++pos_;
    skip_ws();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    for (bool more = true; more;) {
      FontFamily f;
      if (!family(f)) return false;
      out.push_back(std::move(f));
      if (!next(']', more)) return false;
    }
    return true;
  }

  bool record(CachedCatalogue& cat) {
    return two_fields("struct CachedCatalogue", "fetched_at", "families", [&] { return time(cat.fetched_at); },
                      [&] { return families(cat.families); });
  }
};

}  // namespace

void write_font_families(std::string& out, const std::vector<FontFamily>& families) {
  out.push_back('[');
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (i) out.push_back(',');
    out += "{\"family\":";
    write_json_string(out, families[i].family);
    out += ",\"category\":";
    write_json_string(out, families[i].category);
    out.push_back('}');
  }
  out.push_back(']');
}

std::string catalogue_file_text(const CachedCatalogue& catalogue) {
  std::string out;
  out.reserve(128);
  out += "{\"fetched_at\":";
  out += std::to_string(catalogue.fetched_at);
  out += ",\"families\":";
  write_font_families(out, catalogue.families);
  out.push_back('}');
  return out;
}

Result<CachedCatalogue> read_cached_catalogue(std::string_view text) { return Reader(text).read(); }

}  // namespace mirel
