/*
 * Compares the table of embedded assets with the web page built under the binary folder. The first
 * test starts at index.html and follows its stylesheets and scripts to work out the exact set of
 * keys the table must hold. The other tests check contents, recorded sizes, content types, the
 * form of keys and the refusal of damaged data. The helpers turn each reference into a
 * root-relative key, the form the table uses, so both sides compare as plain sets. The first two
 * tests read the built files, so the web build has to come before them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/assets.hpp"

namespace {

// Binary mode keeps the bytes as built, also where text mode would translate line ends. A file
// that cannot be opened gives an empty string, which the first test rejects.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const std::filesystem::path kWeb = std::filesystem::path(MIREL_BINARY_DIR) / "web";

// Root-relative addresses in src="..." and href="..." of the page.
std::set<std::string> page_references(const std::string& html) {
  std::set<std::string> keys;
  // Group 1 is the address without its quotes. One that starts with a scheme or lacks the leading
  // slash does not match.
  static const std::regex attr(R"re(\b(?:src|href)\s*=\s*"(/[^"]*)")re");
  for (std::sregex_iterator it(html.begin(), html.end(), attr), end; it != end; ++it) keys.insert((*it)[1]);
  return keys;
}

// Keys the stylesheet's font-face rules point at (relative to /assets/).
std::set<std::string> font_face_references(const std::string& css, const std::string& sheet_key) {
  std::set<std::string> keys;
  // Keeps the folder with its final slash: `/assets/index.css` gives `/assets/`.
  std::string dir = sheet_key.substr(0, sheet_key.rfind('/') + 1);
  static const std::regex face(R"re(@font-face\s*\{[^}]*\})re");
  static const std::regex url(R"re(url\(\s*['"]?([^'")]+)['"]?\s*\))re");
  for (std::sregex_iterator f(css.begin(), css.end(), face), end; f != end; ++f) {
    std::string rule = (*f)[0];
    for (std::sregex_iterator u(rule.begin(), rule.end(), url); u != end; ++u) {
      std::string ref = (*u)[1];
      // A data URL carries the font inline, so it has no entry of its own in the table.
      if (ref.starts_with("data:")) continue;
      if (ref.starts_with("./")) ref = ref.substr(2);
      // With the folder `/assets/`, both `./a.woff2` and `a.woff2` become `/assets/a.woff2`; a
      // root-relative reference stays as it is.
      keys.insert(ref.starts_with("/") ? ref : dir + ref);
    }
  }
  return keys;
}

// Keys of the scripts a script imports, statically or once its page asks (relative to its folder).
std::set<std::string> script_imports(const std::string& js, const std::string& script_key) {
  std::set<std::string> keys;
  std::string dir = script_key.substr(0, script_key.rfind('/') + 1);
  // Covers `from"./x.js"` and `import("./x.js")`, with or without spaces. The name may hold no
  // slash, so only scripts in the same folder match.
  static const std::regex spec(R"re((?:\bfrom\s*|\bimport\s*\(\s*)"\./([^"/]+\.js)")re");
  for (std::sregex_iterator it(js.begin(), js.end(), spec), end; it != end; ++it)
    keys.insert(dir + std::string((*it)[1]));
  return keys;
}

// Duplicate keys collapse in the set, which is how the uniqueness test finds them: the set would
// be smaller than the table.
std::set<std::string> table_keys() {
  std::set<std::string> keys;
  for (const auto& a : mirel::all_assets()) keys.insert(std::string(a.key));
  return keys;
}

// The entry the view serves for a key: the one whose key is exactly it.
const mirel::Asset* served(std::string_view key) {
  for (const auto& a : mirel::all_assets())
    if (a.key == key) return &a;
  return nullptr;
}

TEST(AssetTable, HoldsExactlyWhatThePageItsScriptsAndFontFacesReference) {
  std::string html = read_file(kWeb / "index.html");
  ASSERT_FALSE(html.empty()) << "no built page in " << kWeb;
  std::set<std::string> expected = page_references(html);
  // The page is where the search starts, so its own key is added by hand.
  expected.insert("/index.html");
  std::size_t faces = 0;
  std::vector<std::string> scripts;
  for (const std::string& key : page_references(html)) {
    if (key.ends_with(".js")) scripts.push_back(key);
    if (!key.ends_with(".css")) continue;
    // The leading slash is cut off because joining a path that begins with one would replace the
    // folders of kWeb instead of extending them.
    std::string css = read_file(kWeb / key.substr(1));
    ASSERT_FALSE(css.empty()) << key;
    auto fonts = font_face_references(css, key);
    faces += fonts.size();
    expected.insert(fonts.begin(), fonts.end());
  }
  // whatever the page's script imports, were it ever split
  std::size_t chunks = 0;
  // A stack of scripts still to be read, filled with the page's own at first and then with what
  // they import.
  while (!scripts.empty()) {
    std::string key = scripts.back();
    scripts.pop_back();
    std::string js = read_file(kWeb / key.substr(1));
    ASSERT_FALSE(js.empty()) << key;
    for (const std::string& imported : script_imports(js, key))
      if (expected.insert(imported).second) {
        // Only a key that was new to the set is pushed, so scripts that import each other do not
        // keep the loop running.
        scripts.push_back(imported);
        ++chunks;
      }
  }
  EXPECT_EQ(chunks, 0u) << "the page is one script";
  EXPECT_EQ(table_keys(), expected);
  // Page, script, stylesheet, icon and 90 font files.
  if (faces > 0) {
    // 4 + 90 = 94. A build whose stylesheets name no font files skips this count but still has to
    // match the set above.
    EXPECT_EQ(mirel::all_assets().size(), 94u);
  }
  for (const auto& asset : mirel::all_assets()) {
    if (std::string_view(asset.key).ends_with(".js")) {
      EXPECT_EQ(asset.content_type, "text/javascript; charset=utf-8") << asset.key;
    }
  }
}

TEST(AssetTable, TheEmbeddedPageIsTheBuiltOne) {
  const mirel::Asset* page = served("/index.html");
  ASSERT_NE(page, nullptr);
  auto data = mirel::decompress(*page);
  ASSERT_TRUE(data) << data.error();
  // Compares every byte, so a table made from an older build of the page fails here.
  EXPECT_EQ(*data, read_file(kWeb / "index.html"));
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
}

TEST(AssetTable, EveryEntryDecompressesToItsRecordedSize) {
  for (const auto& asset : mirel::all_assets()) {
    auto data = mirel::decompress(asset);
    ASSERT_TRUE(data) << asset.key << ": " << data.error();
    EXPECT_EQ(data->size(), asset.size) << asset.key;
    EXPECT_FALSE(asset.content_type.empty()) << asset.key;
    EXPECT_NE(asset.content_type, "application/octet-stream") << asset.key;
  }
}

// The view serves a request path by exact key, so each key is one plain
// root-relative path, and a near miss is no key at all.
TEST(AssetTable, KeysAreUniquePlainPaths) {
  EXPECT_EQ(table_keys().size(), mirel::all_assets().size());
  for (const auto& asset : mirel::all_assets()) {
    const std::string key(asset.key);
    EXPECT_TRUE(key.starts_with("/") && !key.ends_with("/")) << key;
    EXPECT_EQ(key.find("//"), std::string::npos) << key;
    EXPECT_EQ(key.find("/./"), std::string::npos) << key;
    EXPECT_EQ(key.find("/../"), std::string::npos) << key;
    // Compares addresses, not contents: the lookup has to end at this very entry and not at an
    // earlier one with the same key.
    EXPECT_EQ(served(asset.key), &asset);
  }
  // Each of these differs from a real key by a missing slash, an extra one, letter case or a
  // parent step, and none may be normalised into a match.
  for (const char* key : {"", "/", "index.html", "/index.html/", "/INDEX.HTML", "/assets/", "/../index.html"})
    EXPECT_EQ(served(key), nullptr) << key;
}

TEST(AssetTable, CorruptDataIsAnErrorNotAShortFile) {
  const mirel::Asset* page = served("/index.html");
  ASSERT_NE(page, nullptr);
  mirel::Asset truncated = *page;
  // Only the copy's view of the data is halved; the table's entry keeps its full length for the
  // other tests.
  truncated.compressed = truncated.compressed.first(truncated.compressed.size() / 2);
  EXPECT_FALSE(mirel::decompress(truncated));
  mirel::Asset wrong_size = *page;
  // The data is whole here and only the recorded size is one too large, so decompressing has to
  // compare the length it got with the length expected.
  wrong_size.size += 1;
  EXPECT_FALSE(mirel::decompress(wrong_size));
}

}  // namespace
