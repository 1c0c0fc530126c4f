#include "fonts/catalogue_file.hpp"

#include <optional>

#include "core/codec.hpp"
#include "core/json.hpp"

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

// Reads the record from nlohmann's events, building nothing it does not keep:
// a skipped member is only counted through, so no depth of nesting costs
// memory or stack.
class CatalogueReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  Result<CachedCatalogue> read(std::string_view text) {
    // nlohmann passes over a byte order mark; the file never has one.
    if (text.starts_with("\xef\xbb\xbf")) return fail("expected value at offset 0");
    bool ok = Json::sax_parse(text.begin(), text.end(), this);
    if (!ok || !done_) return fail(error_.empty() ? std::string("EOF while parsing a value") : error_);
    return std::move(catalogue_);
  }

  bool null() { return scalar("null"); }
  bool boolean(bool) { return scalar("boolean"); }
  bool number_integer(number_integer_t) {
    if (skipping()) return true;
    if (slot() == Slot::FetchedAt) return reject("invalid value: negative number, expected u64");
    return scalar("number");
  }
  bool number_unsigned(number_unsigned_t v) {
    if (skipping()) return true;
    if (slot() != Slot::FetchedAt) return scalar("number");
    catalogue_.fetched_at = v;
    return filled();
  }
  bool number_float(number_float_t, const string_t&) {
    if (skipping()) return true;
    if (slot() == Slot::FetchedAt) return reject("invalid type: floating point, expected u64");
    return scalar("number");
  }
  bool string(string_t& v) {
    if (skipping()) return true;
    Slot at = slot();
    if (at != Slot::Family && at != Slot::Category) return scalar("string");
    FontFamily& f = catalogue_.families.back();
    (at == Slot::Family ? f.family : f.category) = std::move(v);
    return filled();
  }
  bool binary(binary_t&) { return reject("expected value"); }

  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    if (skipping()) return true;
    Level& top = levels_.back();
    const char* const* names = top.kind == Kind::Catalogue ? kCatalogueFields : kFamilyFields;
    top.field = name == names[0] ? 0 : name == names[1] ? 1 : -1;
    if (top.field < 0) return true;
    if (top.have[top.field]) return reject("duplicate field `" + name + "`");
    top.have[top.field] = true;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    return reject(std::string(e.what()) + " at offset " + std::to_string(position > 0 ? position - 1 : 0));
  }

 private:
  enum class Kind { Catalogue, Families, Family };
  // What the next value fills.
  enum class Slot { Catalogue, FetchedAt, Families, FamilyRecord, Family, Category, Skipped, TooMany };
  struct Level {
    Kind kind;
    bool array = false;  // a record in its two-element array form
    int count = 0;       // values read, in the array form
    int field = -1;      // the member whose value comes next, in the object form; -1 for one skipped
    bool have[2] = {false, false};
  };
  static constexpr const char* kCatalogueFields[] = {"fetched_at", "families"};
  static constexpr const char* kFamilyFields[] = {"family", "category"};

  static const char* record_name(Kind kind) {
    return kind == Kind::Catalogue ? "struct CachedCatalogue" : "struct FontFamily";
  }

  bool skipping() const { return skip_ > 0; }

  Slot slot() const {
    if (levels_.empty()) return Slot::Catalogue;
    const Level& top = levels_.back();
    if (top.kind == Kind::Families) return Slot::FamilyRecord;
    int field = top.array ? top.count : top.field;
    if (top.array && field > 1) return Slot::TooMany;
    if (field < 0) return Slot::Skipped;
    if (top.kind == Kind::Catalogue) return field == 0 ? Slot::FetchedAt : Slot::Families;
    return field == 0 ? Slot::Family : Slot::Category;
  }

  bool wrong_type(Slot at, const char* kind) {
    switch (at) {
      case Slot::Catalogue: return reject(std::string("invalid type: ") + kind + ", expected struct CachedCatalogue");
      case Slot::FamilyRecord: return reject(std::string("invalid type: ") + kind + ", expected struct FontFamily");
      case Slot::FetchedAt: return reject(std::string("invalid type: ") + kind + ", expected u64");
      case Slot::Families: return reject(std::string("invalid type: ") + kind + ", expected a sequence");
      default: return reject(std::string("invalid type: ") + kind + ", expected a string");
    }
  }
  bool too_many() {
    return reject(std::string("trailing characters: expected ") + record_name(levels_.back().kind) +
                  " with 2 elements");
  }

  bool scalar(const char* kind) {
    if (skipping()) return true;
    Slot at = slot();
    if (at == Slot::Skipped) return filled();
    if (at == Slot::TooMany) return too_many();
    return wrong_type(at, kind);
  }

  bool open(bool array) {
    if (skipping()) {
      ++skip_;
      return true;
    }
    Slot at = slot();
    switch (at) {
      case Slot::Skipped: skip_ = 1; return true;
      case Slot::TooMany: return too_many();
      case Slot::Catalogue: levels_.push_back({Kind::Catalogue, array}); return true;
      case Slot::FamilyRecord:
        catalogue_.families.emplace_back();
        levels_.push_back({Kind::Family, array});
        return true;
      case Slot::Families:
        if (!array) return wrong_type(at, "map");
        levels_.push_back({Kind::Families});
        return true;
      default: return wrong_type(at, array ? "sequence" : "map");
    }
  }

  bool close() {
    if (skipping()) return --skip_ > 0 || filled();
    const Level top = levels_.back();
    if (top.kind != Kind::Families) {
      const char* const* names = top.kind == Kind::Catalogue ? kCatalogueFields : kFamilyFields;
      if (top.array && top.count < 2)
        return reject("invalid length " + std::to_string(top.count) + ", expected " + record_name(top.kind) +
                      " with 2 elements");
      if (!top.array && !top.have[0]) return reject(std::string("missing field `") + names[0] + "`");
      if (!top.array && !top.have[1]) return reject(std::string("missing field `") + names[1] + "`");
    }
    levels_.pop_back();
    if (levels_.empty()) {
      done_ = true;
      return true;
    }
    return filled();
  }

  // The value for the innermost level is complete.
  bool filled() {
    if (levels_.empty()) return true;
    Level& top = levels_.back();
    if (top.array) ++top.count;
    return true;
  }

  bool reject(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  CachedCatalogue catalogue_;
  std::vector<Level> levels_;  // at most three deep: the record, its families, one family
  std::size_t skip_ = 0;       // depth inside a skipped value
  bool done_ = false;
  std::string error_;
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

Result<CachedCatalogue> read_cached_catalogue(std::string_view text) { return CatalogueReader().read(text); }

}  // namespace mirel
