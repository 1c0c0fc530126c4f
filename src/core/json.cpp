/*
 * Parses JSON text under a nesting limit and writes JSON values back as compact text. read_json()
 * first rewrites surrogate escapes that lack a partner, then feeds the parser's events to
 * DepthLimitedBuilder, which counts depth and passes them on to the library's tree builder.
 * write_json() walks the tree with a stack of its own, so deep nesting costs heap and not call
 * stack.
 */
#include "core/json.hpp"

#include <vector>

namespace mirel {
namespace {

// The library's tree builder with a depth count in front of it.
class DepthLimitedBuilder {
 public:
  DepthLimitedBuilder(Json& root, std::size_t max_depth) : dom_(root, false), max_depth_(max_depth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return deeper() && dom_.start_object(n); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return deeper() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    error_ = e.what();
    return false;
  }

  bool too_deep() const { return too_deep_; }
  const std::string& error() const { return error_; }

 private:
  // Returning false stops the parser without a parse_error call, so the flag is what tells the two
  // failures apart. With a limit of 1, [1] passes and [[1]] does not; a bare scalar has depth 0.
  bool deeper() {
    if (++depth_ <= max_depth_) return true;
    too_deep_ = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
  std::string error_;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a `\uXXXX` escape starting at `at`, or -1.
long escape_at(std::string_view s, std::size_t at) {
  // Six characters must remain, so a caller may probe at or past the end and simply gets -1.
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int d = hex_digit(s[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

void write_leaf(std::string& out, const Json& leaf) {
  // Invalid UTF-8 in a string is replaced; the library's default handler would throw.
  out += leaf.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Returns nothing when no escape needed replacing, so unchanged text is not copied.
std::optional<std::string> replace_lone_surrogates(std::string_view s) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // s[0, copied) is in `out` already
  bool in_string = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\') continue;
    long unit = escape_at(s, i);
    if (unit < 0) {
      ++i;  // a two-character escape, or one the parser will refuse
      continue;
    }
    std::size_t length = 6;
    bool lone = false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      long next = escape_at(s, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) length = 12;
      else lone = true;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      lone = true;
    }
    if (lone) {
      if (!out) out.emplace().reserve(s.size());
      out->append(s.substr(copied, i - copied));
      out->append("\\ufffd");
      copied = i + 6;
    }
    i += length - 1;
  }
  if (out) out->append(s.substr(copied));
  return out;
}

JsonRead read_json(std::string_view text, std::size_t max_depth) {
  std::optional<std::string> mended = replace_lone_surrogates(text);
  // input may view mended, which therefore has to live until the parse ends.
  std::string_view input = mended ? std::string_view(*mended) : text;
  JsonRead read;
  Json root;
  DepthLimitedBuilder builder(root, max_depth);
  bool ok = Json::sax_parse(input.begin(), input.end(), &builder);
  if (ok) {
    read.value = std::move(root);
  } else if (builder.too_deep()) {
    read.too_deep = true;
    read.error = "JSON nested deeper than " + std::to_string(max_depth) + " levels";
  } else {
    read.error = builder.error().empty() ? "not JSON" : builder.error();
  }
  return read;
}

std::string write_json(const Json& value) {
  struct Open {
    const Json* node;
    Json::const_iterator next;
    bool first;
  };
  std::string out;
  std::vector<Open> stack;
  auto begin = [&](const Json& v) {
    if (v.is_object() || v.is_array()) {
      out.push_back(v.is_object() ? '{' : '[');
      stack.push_back(Open{&v, v.cbegin(), true});
    } else {
      write_leaf(out, v);
    }
  };
  begin(value);
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next == top.node->cend()) {
      out.push_back(top.node->is_object() ? '}' : ']');
      stack.pop_back();
      continue;
    }
    if (!top.first) out.push_back(',');
    top.first = false;
    // The iterator moves on before begin() can push: for {"a":[1,2]} the object already stands at
    // its end while the array is written, and closes once the array is popped.
    auto at = top.next++;
    if (top.node->is_object()) {
      // Through the leaf writer, so that the key is quoted and escaped like any string.
      write_leaf(out, Json(at.key()));
      out.push_back(':');
    }
    begin(*at);  // may grow the stack: `top` is not used after this
  }
  return out;
}

}  // namespace mirel
