/*
 * Tests the font code from its parts up to its commands: the catalogue file's writer and reader,
 * the clean-up of a downloaded catalogue, the cache folder, the style sheet filter and rewriter,
 * and then font_catalogue and font_css. The command tests share a FontService with a fake clock, a
 * temporary cache folder and addresses where nothing answers, so a success must come from memory,
 * from a file or from a loopback server that the test starts. Cached files are written by hand
 * before a command runs, and some are removed again to show where an answer came from.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fonts/catalogue_file.hpp"
#include "fonts/internal.hpp"
#include "loopback_http.hpp"

namespace fs = std::filesystem;
using mirel::CachedCatalogue;
using mirel::FontFamily;
using mirel::Json;

namespace {

const std::string kExample =
    R"({"fetched_at":123,"families":[{"family":"Inter","category":"sans-serif"},{"family":"Lora","category":"serif"}]})";

TEST(CatalogueFile, WritesTheExactBytes) {
  CachedCatalogue cat{123, {{"Inter", "sans-serif"}, {"Lora", "serif"}}};
  std::string text = mirel::catalogue_file_text(cat);
  EXPECT_EQ(text, kExample);
  // The sizes fit together: 29 bytes up to and including the colon after "families", 81 for the
  // list and 1 for the closing brace make 111.
  EXPECT_EQ(text.size(), 111u);
  std::string answer;
  mirel::write_font_families(answer, cat.families);
  EXPECT_EQ(answer.size(), 81u);
  // The list inside the file and the answer to the page come from the same writer, so the answer
  // must equal bytes 29 to 109 of the example.
  EXPECT_EQ(answer, kExample.substr(29, 81));

  EXPECT_EQ(mirel::catalogue_file_text({0, {}}), R"({"fetched_at":0,"families":[]})");
  std::string empty;
  mirel::write_font_families(empty, {});
  EXPECT_EQ(empty, "[]");
  // The largest 64-bit value must be written out in full, without a sign, an exponent or rounding.
  EXPECT_EQ(mirel::catalogue_file_text({18446744073709551615u, {}}),
            R"({"fetched_at":18446744073709551615,"families":[]})");
}

TEST(CatalogueFile, EscapesOnlyWhatJsonNeeds) {
  std::string out;
  mirel::write_font_families(out, {{"q\"b\\t\tu\x1f/s\xc3\xa9\x7f", "\b\f\n\r\x01\x1b"}});
  EXPECT_EQ(out, "[{\"family\":\"q\\\"b\\\\t\\tu\\u001f/s\xc3\xa9\x7f\",\"category\":\"\\b\\f\\n\\r\\u0001\\u001b\"}]");
}

TEST(CatalogueFile, ReadsBackWhatItWrites) {
  std::string all_controls;
  // The loop starts at 0, so the text begins with a zero byte; code that stopped at a terminator
  // would lose everything after it.
  for (int c = 0; c < 0x20; ++c) all_controls.push_back(static_cast<char>(c));
  // Empty names and repeated families are legal, and the list must come back in the same order
  // with both copies of Dup.
  CachedCatalogue cat{
      18446744073709551615u,
      {{"", ""}, {all_controls, "\"\\/"}, {"\xf0\x9f\x98\x80 Emoji", "display"}, {"Dup", "serif"}, {"Dup", "serif"}}};
  auto back = mirel::read_cached_catalogue(mirel::catalogue_file_text(cat));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->fetched_at, cat.fetched_at);
  EXPECT_EQ(back->families, cat.families);
}

TEST(CatalogueFile, ReaderAccepts) {
  struct Case {
    std::string text;
    std::uint64_t at;
    std::vector<FontFamily> families;
  } cases[] = {
      {kExample, 123, {{"Inter", "sans-serif"}, {"Lora", "serif"}}},
      {R"({"families":[],"fetched_at":7})", 7, {}},
      {" \t\r\n{ \"fetched_at\" : 0 ,\n\"families\" : [ ] } \n", 0, {}},
      {R"({"x":{"a":[1,{"b":null}],"c":"\u00e9\ud83d\ude00"},"fetched_at":1,"x":-1.5e+3,"families":[{"category":"c","z":[[]],"family":"f"}],"y":true})",
       1,
       {{"f", "c"}}},
      {R"([5,[["A","a"],{"family":"B","category":"b"}]])", 5, {{"A", "a"}, {"B", "b"}}},
      {R"({"fetched\u005fat":2,"families":[["\ud83d\ude00","\u00E9\n"]]})", 2, {{"\xf0\x9f\x98\x80", "\xc3\xa9\n"}}},
      {R"({"fetched_at":18446744073709551615,"families":[]})", 18446744073709551615u, {}},
      {R"({"Fetched_at":"x","fetched_at":3,"families":[]})", 3, {}},
  };
  for (const auto& c : cases) {
    auto r = mirel::read_cached_catalogue(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(r->fetched_at, c.at) << c.text;
    EXPECT_EQ(r->families, c.families) << c.text;
  }
}

// Unlike unknown members, a known one may appear only once. fetched_at must be a plain whole
// number: 1.0, 1e9, -0 and 01 are refused, and so is 18446744073709551616, one more than 64 bits
// hold. Half a surrogate pair is refused even inside a value or name that would be skipped.
TEST(CatalogueFile, ReaderRejects) {
  struct Case {
    std::string text;
    std::string words;  // what the description must name, when anything
  } cases[] = {
      {"", ""},
      {"  \n", ""},
      {"\xef\xbb\xbf" + kExample, ""},
      {"null", "struct CachedCatalogue"},
      {"\"x\"", "struct CachedCatalogue"},
      {"12", "struct CachedCatalogue"},
      {"[]", "struct CachedCatalogue with 2 elements"},
      {"[1]", "struct CachedCatalogue with 2 elements"},
      {"[1,[],3]", ""},
      {R"({"fetched_at":"123","families":[]})", ""},
      {R"({"fetched_at":1.0,"families":[]})", ""},
      {R"({"fetched_at":1e9,"families":[]})", ""},
      {R"({"fetched_at":-1,"families":[]})", ""},
      {R"({"fetched_at":-0,"families":[]})", ""},
      {R"({"fetched_at":01,"families":[]})", ""},
      {R"({"fetched_at":18446744073709551616,"families":[]})", ""},
      {R"({"fetched_at":null,"families":[]})", ""},
      {R"({"fetched_at":1,"fetched_at":1,"families":[]})", "fetched_at"},
      {R"({"fetched_at":1,"families":[],"families":[]})", "families"},
      {R"({"fetched_at":1})", "families"},
      {R"({"fetched_at":1,"families":null})", ""},
      {R"({"Fetched_at":1,"families":[]})", "fetched_at"},
      {R"({})", "fetched_at"},
      {R"({"fetched_at":1,"families":[null]})", "struct FontFamily"},
      {R"({"fetched_at":1,"families":["Inter"]})", "struct FontFamily"},
      {R"({"fetched_at":1,"families":[["Inter"]]})", "struct FontFamily with 2 elements"},
      {R"({"fetched_at":1,"families":[["a","b","c"]]})", ""},
      {R"({"fetched_at":1,"families":[["a",1]]})", ""},
      {R"({"fetched_at":1,"families":[{"family":"a","category":1}]})", ""},
      {R"({"fetched_at":1,"families":[{"family":"a","category":null}]})", ""},
      {R"({"fetched_at":1,"families":[{"family":"a"}]})", "category"},
      {R"({"fetched_at":1,"families":[{"category":"a"}]})", "family"},
      {R"({"fetched_at":1,"families":[{"family":"a","family":"b","category":"c"}]})", "family"},
      {R"({"fetched_at":1,"families":[],})", ""},
      {R"({"fetched_at":1,"families":[["a","b"],]})", ""},
      {R"({"fetched_at":1,"x":[1,],"families":[]})", ""},
      {R"({"fetched_at":1,"x":{"a":1,},"families":[]})", ""},
      {R"({"fetched_at":1,"families":[]} x)", ""},
      {R"({"fetched_at":1,"families":[]}{})", ""},
      {R"({"fetched_at":1,"families":[]/*c*/})", ""},
      {R"({'fetched_at':1,"families":[]})", ""},
      {R"({"fetched_at":1,"x":undefined,"families":[]})", ""},
      {"{\"fetched_at\":1,\"families\":[[\"a\tb\",\"c\"]]}", ""},
      {R"({"fetched_at":1,"families":[["a\x","c"]]})", ""},
      {R"({"fetched_at":1,"families":[["a\u12","c"]]})", ""},
      {R"({"fetched_at":1,"families":[["\ud800","c"]]})", ""},
      {R"({"fetched_at":1,"families":[["\udc00x","c"]]})", ""},
      {R"({"fetched\ud800":1,"fetched_at":1,"families":[]})", ""},
      {R"({"x":"\ud800","fetched_at":1,"families":[]})", ""},
      {kExample.substr(0, 60), ""},
  };
  for (const auto& c : cases) {
    auto r = mirel::read_cached_catalogue(c.text);
    // PrintToString shows control characters and odd bytes in escaped form, so that a failing case
    // can be told from its neighbours.
    ASSERT_FALSE(r) << testing::PrintToString(c.text);
    if (!c.words.empty()) {
      EXPECT_NE(r.error().find(c.words), std::string::npos) << c.text << ": " << r.error();
    }
  }
}

TEST(CatalogueFile, DeepNestingInSkippedValuesNeedsNoRecursion) {
  // A reader that called itself once per bracket would need a million nested calls here and could
  // run out of stack.
  const std::size_t depth = 1000000;
  std::string deep =
      R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"fetched_at":9,"families":[]})";
  auto ok = mirel::read_cached_catalogue(deep);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->fetched_at, 9u);
  // After an opening brace only a member name or a closing brace may follow, so this text is wrong
  // from the second brace of the run on. It must give an error, however long the run is.
  std::string unclosed = R"({"x":)" + std::string(depth, '{');
  EXPECT_FALSE(mirel::read_cached_catalogue(unclosed));
}

TEST(CatalogueDocument, GuardsAndLeadingWhiteSpaceAreRemoved) {
  EXPECT_EQ(mirel::strip_catalogue_guard(")]}'\n{}"), "{}");
  // The guard is removed as often as it is repeated.
  EXPECT_EQ(mirel::strip_catalogue_guard(")]}')]}'{}"), "{}");
  EXPECT_EQ(mirel::strip_catalogue_guard("{}"), "{}");
  // The bytes after the guard are a no-break space, an ideographic space and a line separator,
  // then a tab and a space: Unicode white space goes as well as ASCII.
  EXPECT_EQ(mirel::strip_catalogue_guard(")]}'\xc2\xa0\xe3\x80\x80\xe2\x80\xa8\t {}"), "{}");
  // white space before the guard keeps the guard
  EXPECT_EQ(mirel::strip_catalogue_guard(" )]}'{}"), ")]}'{}");
  // A byte order mark in front has the same effect as white space there: the text does not begin
  // with the guard, so nothing is removed.
  EXPECT_EQ(mirel::strip_catalogue_guard("\xef\xbb\xbf)]}'{}"), "\xef\xbb\xbf)]}'{}");
}

TEST(CatalogueDocument, EntriesBecomeFamilies) {
  Json list = Json::parse(R"([
    {"family":"A","category":"serif","x":1},
    {"family":"B"},
    {"family":"C","category":null},
    {"family":"D","category":5},
    {"family":"E","category":""},
    {"family":7,"category":"serif"},
    "F", ["G"], null,
    {"family":"","category":"c"},
    {"family":"A","category":"serif"}
  ])");
  // Seven of the eleven entries remain. An entry needs a text as its family, though an empty one
  // will do. A category that is missing, null or not a text becomes sans-serif, while an empty
  // text stays empty. Order and duplicates are kept.
  std::vector<FontFamily> want{{"A", "serif"}, {"B", "sans-serif"}, {"C", "sans-serif"}, {"D", "sans-serif"},
                               {"E", ""},      {"", "c"},           {"A", "serif"}};
  EXPECT_EQ(mirel::font_families_from_json(list), want);
}

TEST(FontGroundwork, UnixSecondsNeverGoBelowZero) {
  struct FixedClock : mirel::Clock {
    std::int64_t v;
    std::int64_t unix_seconds() override { return v; }
  } clock;
  mirel::FontService fonts;
  fonts.clock = &clock;
  // Turned straight into an unsigned number, -5 would become 18446744073709551611, a time far in
  // the future, so it has to be raised to 0 first. Only the first pair spells out its type; the
  // others take it from there.
  for (auto [in, out] : {std::pair<std::int64_t, std::uint64_t>{-5, 0}, {0, 0}, {1, 1}, {1700000000, 1700000000}}) {
    clock.v = in;
    EXPECT_EQ(mirel::unix_now_secs(fonts), out);
  }
}

// Owns a fresh folder for each test and removes it with its contents afterwards. Fixtures that
// build on it must call its SetUp before they use dir_.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mirel-fonts-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A file that cannot be opened reads as empty text.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // code under test sees the whole file. It makes no folders: the parent must exist already.
  static void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string dir_;
};

using FontCacheDir = TempDir;

TEST_F(FontCacheDir, UnderTheLocalDataFolder) {
  // Neither data nor the folder below it exists yet, so the call has to make the parents too.
  auto dir = mirel::font_cache_dir_in(dir_ + "/data/app.mirel.desktop", dir_ + "/tmp");
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, dir_ + "/data/app.mirel.desktop/fonts");
  EXPECT_TRUE(fs::is_directory(*dir));
  // a file in the way is answered all the same
  fs::create_directories(dir_ + "/other");
  write(dir_ + "/other/fonts", "x");
  EXPECT_EQ(mirel::font_cache_dir_in(dir_ + "/other", dir_), dir_ + "/other/fonts");
}

TEST_F(FontCacheDir, FallbackIsPrivateToTheUser) {
  // The user id is part of the name, so users who share one temporary folder do not get in each
  // other's way.
  std::string base = dir_ + "/app.mirel.desktop-" + std::to_string(getuid());
  auto dir = mirel::font_cache_dir_in(std::nullopt, dir_);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, base + "/fonts");
  struct stat st {};
  ASSERT_EQ(stat(base.c_str(), &st), 0);
  // st_mode also carries the file type; the mask leaves the permission bits alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // a folder opened to others is closed again
  chmod(base.c_str(), 0777);
  EXPECT_TRUE(mirel::font_cache_dir_in(std::nullopt, dir_));
  ASSERT_EQ(stat(base.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // a link planted in its place is refused
  fs::remove_all(base);
  fs::create_directory(dir_ + "/elsewhere");
  // The link leads to a real folder of the same user, so a check that followed it would find
  // nothing to object to; the link itself has to be noticed.
  fs::create_directory_symlink(dir_ + "/elsewhere", base);
  EXPECT_FALSE(mirel::font_cache_dir_in(std::nullopt, dir_));
}

TEST_F(FontCacheDir, FallbackOwnedBySomeoneElseIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  // Past the skip the user id is 0, which gives the folder name its ending.
  std::string base = dir_ + "/app.mirel.desktop-0";
  fs::create_directory(base);
  // The mode is already the wanted one, so the owner alone can cause the refusal.
  chmod(base.c_str(), 0700);
  ASSERT_EQ(chown(base.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(mirel::font_cache_dir_in(std::nullopt, dir_));
}

struct FakeClock : mirel::Clock {
  // A fixed time lets the tests set the age of a file to the second and know the stamp of a new
  // one.
  std::int64_t now = 1700000000;
  std::int64_t unix_seconds() override { return now; }
};

class FontCommands : public TempDir {
 protected:
  void SetUp() override {
    // The base class has to run first, because the cache folder below is built from dir_.
    TempDir::SetUp();
    fonts_.clock = &clock_;
    fonts_.cache_folder = dir_ + "/fonts";
    // a port with nothing behind it: every fetch fails at once
    fonts_.catalogue_url = "http://127.0.0.1:1/metadata/fonts";
    // The origin has no closing slash because font_css_url adds "/css2" and the rest to it. The
    // prefix has one because it is compared with the start of a file's address.
    fonts_.css_origin = "http://127.0.0.1:1";
    fonts_.file_prefix = "http://127.0.0.1:1/";
  }
  FakeClock clock_;
  mirel::FontService fonts_;
};

TEST_F(FontCommands, CatalogueFreshForJustUnderSevenDays) {
  // The body starts with the guard, so the command must strip it before the JSON can be read.
  LoopbackHttp server([](const std::string&) {
    return std::pair{200, std::string(R"()]}'{"familyMetadataList":[{"family":"New","category":"serif"}]})")};
  });
  fonts_.catalogue_url = server.origin() + "/metadata/fonts";
  std::string file = dir_ + "/fonts/catalogue.json";
  // write does not make folders, and the first file is placed before font_catalogue has run.
  fs::create_directories(dir_ + "/fonts");
  struct Case {
    std::int64_t age;
    bool fetches;
  } cases[] = {{604799, false}, {-100, false}, {604800, true}};
  // Seven days are 604800 seconds. One second less is still fresh, and exactly seven days is
  // stale. An age of -100 puts the stamp 100 seconds ahead of the clock, which also counts as
  // fresh.
  for (const auto& c : cases) {
    CachedCatalogue old{static_cast<std::uint64_t>(clock_.now - c.age), {{"Old", "serif"}}};
    write(file, mirel::catalogue_file_text(old));
    // The server counts across all the cases, so each one looks at the difference.
    int before = server.requests();
    auto r = mirel::font_catalogue(fonts_);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(server.requests() - before, c.fetches ? 1 : 0) << "age " << c.age;
    std::string want = c.fetches ? "New" : "Old";
    // Exactly the cache file's text: family, then category.
    EXPECT_EQ(r.value().text, R"([{"family":")" + want + R"(","category":"serif"}])") << "age " << c.age;
    if (c.fetches) {
      // After a fetch the file holds the new list, stamped with the fake clock's time.
      EXPECT_EQ(read(file), R"({"fetched_at":1700000000,"families":[{"family":"New","category":"serif"}]})");
    } else {
      // A fresh file is left alone, its old stamp included; renewing the stamp on reading would
      // keep a list from ever going stale.
      EXPECT_EQ(read(file), mirel::catalogue_file_text(old));
    }
  }
}

TEST_F(FontCommands, CatalogueFallsBackToAStaleFileOrFails) {
  std::string file = dir_ + "/fonts/catalogue.json";
  auto r = mirel::font_catalogue(fonts_);
  ASSERT_FALSE(r);
  // The error names the address that could not be reached.
  EXPECT_NE(r.error().find("127.0.0.1:1"), std::string::npos) << r.error();
  EXPECT_FALSE(fs::exists(file));

  // Nothing in this test makes the folder, so this write relies on the failed call above having
  // done so. The stamp 1 makes the list decades old, yet when the fetch fails it is still better
  // than no answer.
  write(file, mirel::catalogue_file_text({1, {{"Ancient", "serif"}}}));
  r = mirel::font_catalogue(fonts_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().text, R"([{"family":"Ancient","category":"serif"}])");

  // a file that is not UTF-8 counts as missing
  write(file, "{\"fetched_at\":1,\"families\":[[\"\xff\",\"x\"]]}");
  // The byte 0xff occurs in no UTF-8 text. The failure also shows that the Ancient list of the
  // call before was not kept in memory.
  EXPECT_FALSE(mirel::font_catalogue(fonts_));
}

// A cached answer as font_css writes it.
std::string cached_face(const std::string& family) {
  // Layout and order match what font_faces_only produces, so this text passes the filter
  // unchanged. QUI= is the two bytes AB in base64.
  return "@font-face {\n  font-family: '" + family +
         "';\n  src: url(data:font/woff2;base64,QUI=) format('woff2');\n}\n";
}

TEST_F(FontCommands, CssIsAnsweredFromMemoryThenFile) {
  fs::create_directories(dir_ + "/fonts");
  // The file is named after the slug of the family, which for Open Sans is open-sans.
  write(dir_ + "/fonts/open-sans.css", cached_face("Open Sans"));
  auto r = mirel::font_css(fonts_, "Open Sans");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), Json(cached_face("Open Sans")));
  // With the file gone and no server to ask, the next answer can come only from memory, which the
  // first call filled.
  fs::remove(dir_ + "/fonts/open-sans.css");
  r = mirel::font_css(fonts_, "Open Sans");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), Json(cached_face("Open Sans")));
  // another spelling is another memory entry: the file is gone, so it fetches and fails
  EXPECT_FALSE(mirel::font_css(fonts_, "open sans"));
}

TEST_F(FontCommands, APoisonedMemoryCacheIsBypassed) {
  // With this cache poisoned, font_css must neither fail nor use it, and fall back to the file.
  fonts_.css_memory.poison_for_test();
  fs::create_directories(dir_ + "/fonts");
  write(dir_ + "/fonts/lora.css", cached_face("Lora"));
  auto r = mirel::font_css(fonts_, "Lora");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), Json(cached_face("Lora")));
  fs::remove(dir_ + "/fonts/lora.css");
  // The call before could not put its answer into memory, so once the file is gone nothing is left
  // to answer from.
  EXPECT_FALSE(mirel::font_css(fonts_, "Lora"));
}

TEST_F(FontCommands, ACachedFileIsHeldToTheRulesOfAFreshAnswer) {
  fs::create_directories(dir_ + "/fonts");
  // written by an earlier run that passed every rule on
  write(dir_ + "/fonts/lora.css", "body::after{content:'x';position:fixed}\n" + cached_face("Lora") +
                                      "@font-face{font-family:'Inter';src:url(data:font/woff2;base64,QUI=)}");
  auto r = mirel::font_css(fonts_, "Lora");
  ASSERT_TRUE(r) << r.error();
  // Of the three rules in the file only the face for Lora comes out: the page rule goes, and so
  // does the face that names Inter.
  EXPECT_EQ(r.value(), Json(cached_face("Lora")));
  // a file with no face left counts as missing: fetched again, here failing
  write(dir_ + "/fonts/inter.css", "body{display:none}");
  EXPECT_FALSE(mirel::font_css(fonts_, "Inter"));
}

TEST(FontCss, FamilyNames) {
  // A name has 1 to 100 characters; the checks stand on both sides of each limit.
  EXPECT_FALSE(mirel::valid_family_name(""));
  EXPECT_FALSE(mirel::valid_family_name(std::string(101, 'a')));
  EXPECT_TRUE(mirel::valid_family_name(std::string(100, 'a')));
  for (std::string bad : {"A+B", "O'Neil", "a.b", "Caf\xc3\xa9", "a/b", "a\tb"})
    EXPECT_FALSE(mirel::valid_family_name(bad)) << bad;
  EXPECT_TRUE(mirel::valid_family_name(" Mixed_Case-9 name "));
  // Capitals become small letters, and each space or underscore becomes one hyphen. Runs are not
  // merged and the ends are not trimmed, so two spaces give two hyphens.
  EXPECT_EQ(mirel::family_slug(" Mixed_Case-9  name "), "-mixed-case-9--name-");
  EXPECT_EQ(mirel::family_slug("Open Sans"), "open-sans");
  // The space becomes a plus sign. The pairs ask for upright and italic, each in weights 400 and
  // 700.
  EXPECT_EQ(mirel::font_css_url("https://css.example", "Open Sans"),
            "https://css.example/css2?family=Open+Sans:ital,wght@0,400;0,700;1,400;1,700&display=swap");
}

TEST(FontCss, BadFamilyTouchesNothing) {
  mirel::FontService fonts;
  // If this folder turned up, the name would have been checked too late, after the cache had been
  // set up.
  fonts.cache_folder = "/nonexistent/mirel-should-not-be-made";
  for (std::string bad : {std::string(), std::string("a+b"), std::string(101, 'x')}) {
    auto r = mirel::font_css(fonts, bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "bad family");
  }
  EXPECT_FALSE(fs::exists("/nonexistent/mirel-should-not-be-made"));
}

TEST(FontFaces, OnlyTheFamilysFacesWithTheDescriptorsAFaceNeeds) {
  const std::string p = "https://f.example/";
  // The form in which the filter writes a face: single quotes round the family, one descriptor to
  // a line, src last. Many cases below expect exactly this text.
  const std::string face =
      "@font-face {\n  font-family: 'Lora';\n  font-style: italic;\n  font-weight: 400;\n"
      "  font-display: swap;\n  unicode-range: U+0000-00FF, U+0131;\n  src: url(" +
      p + "l.woff2) format('woff2');\n}\n";
  // The filter rebuilds faces from the parts it accepts. Sources are judged one by one, so of the
  // six in one case only ok.woff2 remains. A face left without family or source goes entirely.
  // Families are compared by slug: LORA gives lora and matches, while Lo-ra gives lo-ra and does
  // not.
  struct Case {
    std::string name, in, out;
  } cases[] = {
      {"the service's own shape is kept as it is", face, face},
      {"what the faces hold is rebuilt",
       "/* latin */\n@FONT-FACE{font-family:Lora;FONT-STYLE:italic;font-weight:400;font-display:swap;"
       "unicode-range:U+0000-00FF, U+0131;src:url('" +
           p + "l.woff2') format(\"woff2\")}",
       face},
      {"a rule for the page is dropped, the face kept",
       "body::after{content:'x';position:fixed;inset:0}\n" + face + "html{display:none}", face},
      {"at-rules other than faces go, with what they hold",
       "@import url(https://evil.example/x.css);\n@media all{" + face + "}\n@charset \"utf-8\";\n" + face, face},
      {"descriptors a face does not need are dropped",
       "@font-face{font-family:'Lora';size-adjust:900%;ascent-override:5000%;font-feature-settings:'x';"
       "color:red;src:url(" +
           p + "a.woff2)}",
       "@font-face {\n  font-family: 'Lora';\n  src: url(" + p + "a.woff2);\n}\n"},
      {"values with anything else are dropped",
       "@font-face{font-family:'Lora';font-style:italic}body{x:y;font-weight:400</*x*/style>;"
       "font-display:swap\\;;src:url(" +
           p + "a.woff2)}",
       ""},
      {"a value that would end the rule is dropped",
       "@font-face{font-family:'Lora';font-weight:400}*{color:red;src:url(" + p + "a.woff2)}", ""},
      {"sources elsewhere, local ones and other functions are dropped",
       "@font-face{font-family:'Lora';src:local('Arial'), url(https://evil.example/a.woff2), "
       "url(" +
           p + "ok.woff2) format('woff2'), url(" + p +
           "b.woff2) expression(alert(1)), "
           "url(javascript:x), url(" +
           p + "a\\b.woff2)}",
       "@font-face {\n  font-family: 'Lora';\n  src: url(" + p + "ok.woff2) format('woff2');\n}\n"},
      {"a face for another family could restyle the app: dropped",
       "@font-face{font-family:'Inter';src:url(" + p + "i.woff2)}" + face, face},
      {"the family is one of the spellings that share its cache file",
       "@font-face{font-family:\"LORA\";src:url(" + p + "a.woff2)}@font-face{font-family:'Lo-ra';src:url(" + p +
           "b.woff2)}",
       "@font-face {\n  font-family: 'LORA';\n  src: url(" + p + "a.woff2);\n}\n"},
      {"a family name the shell would refuse is no face", "@font-face{font-family:'Lora\\'';src:url(" + p + "a.woff2)}",
       ""},
      {"a face without family or sources is dropped",
       "@font-face{src:url(" + p + "a.woff2)}@font-face{font-family:'Lora'}", ""},
      {"nested blocks are not faces", "@font-face{font-family:'Lora';x{src:url(" + p + "a.woff2)}}", ""},
      {"a block that never ends is dropped", face + "@font-face{font-family:'Lora';src:url(" + p + "x.woff2)", face},
      {"inlined files are kept", "@font-face{font-family:'Lora';src:url(data:font/woff2;base64,QUI=) format('woff2')}",
       "@font-face {\n  font-family: 'Lora';\n  src: url(data:font/woff2;base64,QUI=) format('woff2');\n}\n"},
      {"a data URL of another type is not", "@font-face{font-family:'Lora';src:url(data:text/css;base64,QUI=)}", ""},
      {"a quote that never ends takes the rest with it",
       face + "@font-face{font-family:'Lora;src:url(" + p + "a.woff2)}", face},
      {"nothing at all", "", ""},
  };
  for (const auto& c : cases) {
    // The expected output goes through the filter a second time because a cached file is filtered
    // again when it is read; a result that changed on the way would differ between the first
    // answer and later ones.
    EXPECT_EQ(mirel::font_faces_only(c.in, "Lora", p), c.out) << c.name;
    // what it keeps it keeps again unchanged
    EXPECT_EQ(mirel::font_faces_only(c.out, "Lora", p), c.out) << c.name;
  }
}

TEST(FontCssRewrite, ReferencesUnderThePrefixAreInlined) {
  const std::string p = "https://f.example/";
  // Records the addresses asked for, in order, so the checks at the end can tell what was fetched
  // and what was not.
  std::vector<std::string> fetched;
  auto fetch = [&](const std::string& url) -> mirel::Result<std::string> {
    fetched.push_back(url);
    // An empty file is no failure: it becomes a data URL with nothing after the comma.
    if (url.find("empty") != std::string::npos) return std::string();
    return std::string("AB");
  };
  // The type follows the end of the address: .woff2 and .woff have their own, and the rest is
  // font/ttf, which is why x.woff2?v=1 becomes that. The search is for the plain letters url(, so
  // it also finds them in a comment and in mixurl(, but not in URL(. Quotes are taken off even
  // where the reference stays, unless a space stands before them.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"src: url(" + p + "a.woff2) format('woff2');", "src: url(data:font/woff2;base64,QUI=) format('woff2');"},
      {"a{src:url('" + p + "b.woff')}/*c*/ b{src:url(\"" + p + "c.ttf\")}",
       "a{src:url(data:font/woff;base64,QUI=)}/*c*/ b{src:url(data:font/ttf;base64,QUI=)}"},
      {"url(\"'\"" + p + "x.woff2?v=1\"'')", "url(data:font/ttf;base64,QUI=)"},
      {"/* url(" + p + "d.woff2) */ x", "/* url(data:font/woff2;base64,QUI=) */ x"},
      {"mixurl(" + p + "e.woff2)URL(" + p + "f.woff2)", "mixurl(data:font/woff2;base64,QUI=)URL(" + p + "f.woff2)"},
      {"url(" + p + "empty.woff2) url('local.ttf') url( 'x.woff2' ) url('') url(\"\"'')",
       "url(data:font/woff2;base64,) url(local.ttf) url( 'x.woff2' ) url() url()"},
      {"url(" + p + "g.woff2) url('data:font/woff2;base64,AA==') url(https://other/h.woff2) url(" + p + "i.woff",
       "url(data:font/woff2;base64,QUI=) url(data:font/woff2;base64,AA==) url(https://other/h.woff2) url(" + p +
           "i.woff"},
      {"data:font already", "data:font already"},
  };
  for (const auto& c : cases) {
    auto r = mirel::inline_font_files(c.in, p, fetch);
    ASSERT_TRUE(r) << c.in << ": " << r.error();
    EXPECT_EQ(r.value(), c.out);
  }
  EXPECT_EQ(fetched.front(), p + "a.woff2");
  // The reference to i.woff has no closing bracket, so it is copied as it stands and never
  // fetched.
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), p + "i.woff"), 0);
}

TEST(FontCssRewrite, FailuresEndTheWholeRewrite) {
  // Stands in for a download that fails each time it is asked.
  auto never = [](const std::string&) -> mirel::Result<std::string> { return mirel::fail("boom"); };
  // The first two texts hold nothing under the prefix, so the fetch is not reached and the rewrite
  // reports that nothing was inlined. The third does reach it, and the error of the fetch comes
  // back word for word.
  struct Case {
    std::string in, error;
  } cases[] = {
      {"", "no font files were inlined"},
      {"src: url('local.ttf');", "no font files were inlined"},
      {"src: url(https://f.example/a.woff2);", "boom"},
  };
  for (const auto& c : cases) {
    auto r = mirel::inline_font_files(c.in, "https://f.example/", never);
    ASSERT_FALSE(r) << c.in;
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
