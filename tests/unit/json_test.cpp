// Reading JSON from outside (nesting limit, lone surrogates) and writing it
// back without recursion.
#include <gtest/gtest.h>

#include <string>

#include "core/json.hpp"
#include "sync/connection.hpp"

namespace {

using mirel::Json;

// Depth counts the brackets on each side: nested(2) gives "[[]]" and nested(0) an empty string.
std::string nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(ReadJson, NestingPastTheLimitIsAnErrorAtAnyDepth) {
  // The limit is tried from both sides, and an object counts as a level just as an array does: the
  // last case wraps arrays already at the limit in one object and so lands one past it.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {nested(mirel::kMaxJsonDepth), true},
      {nested(mirel::kMaxJsonDepth + 1), false},
      {nested(1000000), false},  // would exhaust the call stack of a recursive reader or writer
      {std::string(300000, '['), false},
      {"{\"a\":" + nested(mirel::kMaxJsonDepth) + "}", false},
  };
  for (const auto& c : cases) {
    auto read = mirel::read_json(c.text);
    EXPECT_EQ(read.value.has_value(), c.ok) << c.text.size();
    // Each refused case must be refused for its depth. The 300000 opening brackets are malformed
    // as well, since none is closed, and the depth must still be what is reported. On failure the
    // size is printed because the text can be two million characters long.
    EXPECT_EQ(read.too_deep, !c.ok) << c.text.size();
    if (!c.ok) {
      EXPECT_EQ(read.error, "JSON nested deeper than 5000 levels");
    }
  }
  // The second argument sets the limit for this call: two arrays deep is one too many for a limit
  // of 1.
  auto shallow = mirel::read_json("[[1]]", 1);
  EXPECT_TRUE(shallow.too_deep);
}

TEST(ReadJson, NotJsonIsAnErrorThatIsNotTooDeep) {
  // In order: no text, a bare word, an object cut off, a trailing comma, two values in a row, and
  // a string holding the byte 0xFF, which never occurs in UTF-8.
  for (const char* text : {"", "nope", "{\"a\":", "[1,]", "{} {}", "\"\xff\""}) {
    auto read = mirel::read_json(text);
    EXPECT_FALSE(read.value) << text;
    EXPECT_FALSE(read.too_deep) << text;
    EXPECT_FALSE(read.error.empty()) << text;
  }
}

TEST(ReadJson, LoneSurrogatesReadAsReplacementCharacters) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string text, value;
  } cases[] = {
      {R"("a\ud800b")", "a" + fffd + "b"},
      {R"("\udc00")", fffd},
      {R"("\ud800")", fffd},
      {R"("\ud800\u0041")", fffd + "A"},
      {R"("\ud800\ud800\udc00")", fffd + "\xf0\x90\x80\x80"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {R"("\\ud800")", "\\ud800"},  // an escaped backslash, not an escape
      {R"("\"\ud800")", "\"" + fffd},
  };
  for (const auto& c : cases) {
    auto read = mirel::read_json(c.text);
    ASSERT_TRUE(read.value) << c.text << ": " << read.error;
    EXPECT_EQ(*read.value, c.value) << c.text;
  }
  // Keys too, and text outside strings is never touched.
  auto read = mirel::read_json(R"({"k\udfff":[1,"\ud800"]})");
  ASSERT_TRUE(read.value);
  EXPECT_EQ(read.value->dump(), "{\"k" + fffd + "\":[1,\"" + fffd + "\"]}");
  // A valid pair and an escaped backslash leave nothing to replace, and the result then tests
  // false.
  EXPECT_FALSE(mirel::replace_lone_surrogates(R"({"a":"\ud83d\ude00","b":"\\ud800"})"));
}

TEST(WriteJson, GivesWhatDumpGives) {
  for (const char* text : {R"({"b":[1,2.5,-3,true,null,{}],"a":{"z":"x\ny\u0001","é":[]}})", "[]", "\"\"", "0",
                           R"([[[{"a":[[{}]]}]]])", "1e300", "18446744073709551615"}) {
    Json v = Json::parse(text);
    EXPECT_EQ(mirel::write_json(v), v.dump(-1, ' ', false, Json::error_handler_t::replace)) << text;
  }
  // Invalid UTF-8 is replaced, as by dump.
  Json bad = Json::object({{"k\xff", "v\xfe"}});
  EXPECT_EQ(mirel::write_json(bad), bad.dump(-1, ' ', false, Json::error_handler_t::replace));
}

TEST(WriteJson, WritesTheDeepestReadableValueBackUnchanged) {
  // The object takes one level and the arrays the rest, 1 + 4999 for a limit of 5000, so the text
  // sits exactly on the limit. It has no spaces, which lets the compact output be compared with it
  // directly.
  std::string text = "{\"a\":" + nested(mirel::kMaxJsonDepth - 1, '[', ']') + "}";
  auto read = mirel::read_json(text);
  ASSERT_TRUE(read.value);
  EXPECT_EQ(mirel::write_json(*read.value), text);
}

TEST(SocketAddress, OnlyTheAccountApisOriginWithoutAUserPart) {
  struct Case {
    const char* url;
    const char* base;
    bool ok;
  } cases[] = {
      {"ws://127.0.0.1:8787/s?session=x", "http://127.0.0.1:8787", true},
      {"wss://api.mirel.app/s", "https://api.mirel.app", true},
      {"wss://API.Mirel.app:443/s", "https://api.mirel.app", true},  // the default port written out
      {"wss://api.mirel.app/s", "https://api.mirel.app:443", true},
      {"ws://[::1]:8787/s", "http://[::1]:8787", true},
      {"ws://localhost:8787/s", "http://localhost:8787", true},
      // another port of the same host is another service
      {"ws://127.0.0.1:9404/sync?session=x", "http://127.0.0.1:9401", false},
      {"wss://api.mirel.app:444/s", "https://api.mirel.app", false},
      {"ws://127.0.0.1/s", "http://127.0.0.1:8787", false},
      // the scheme follows the base URL's: ws for http, wss for https
      {"ws://api.mirel.app/s", "https://api.mirel.app", false},
      {"ws://api.mirel.app:443/s", "https://api.mirel.app", false},
      {"wss://127.0.0.1:8787/s", "http://127.0.0.1:8787", false},
      {"ws://127.0.0.1:8787/s", "https://127.0.0.1:8787", false},
      // a user part carries credentials to the log and the server
      {"ws://user:pass@127.0.0.1:8787/s", "http://127.0.0.1:8787", false},
      {"ws://user@127.0.0.1:8787/s", "http://127.0.0.1:8787", false},
      {"wss://user@api.mirel.app/s", "https://api.mirel.app", false},
      {"wss://;auth=x@api.mirel.app/s", "https://api.mirel.app", false},
      {"wss://evil.example/s", "https://api.mirel.app", false},
      {"wss://api.mirel.app.evil.example/s", "https://api.mirel.app", false},
      {"ws://localhost:8787/s", "http://127.0.0.1:8787", false},
      {"ws://127.0.0.2:8787/s", "http://127.0.0.1:8787", false},
      {"http://127.0.0.1:8787/s", "http://127.0.0.1:8787", false},
      {"ws://127.0.0.1:8787/s", "not a base", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mirel::check_socket_address(c.url, c.base).ok(), c.ok) << c.url;
}

}  // namespace
