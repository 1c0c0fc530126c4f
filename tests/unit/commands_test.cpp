/*
 * Checks signing, session clearing, base URL changes and refresh token storage against a Session
 * or an in-memory credential store. The HMAC tests compare with known vectors and with a second
 * computation built here from plain SHA-256. The session tests first capture credentials through
 * sign_in, then run a command and read the fields back with copy_field. Poisoning a field comes
 * after the ordinary checks on it, since commands that need the field fail from then on.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <stdlib.h>

#include <filesystem>

#include "main/commands.hpp"
#include "net/session.hpp"
#include "platform/test_doubles.hpp"

namespace {

using mirel::Json;
using mirel::Session;
namespace net = mirel::net;

std::string bytes(std::size_t n, unsigned char c) { return std::string(n, static_cast<char>(c)); }

std::string sha256(const std::string& s) {
  unsigned char d[32];
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d);
  return std::string(reinterpret_cast<char*>(d), 32);
}

std::string hex(const std::string& s) {
  static const char k[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    // The loop variable is unsigned so that 0xb0 shifts to 11 and picks 'b'; a negative char would
    // index before the table.
    out += k[c >> 4];
    out += k[c & 15];
  }
  return out;
}

// HMAC written out step by step, as the signature is defined.
std::string reference_hmac(std::string key, const std::string& message) {
  if (key.size() > 64) key = sha256(key);
  // Short keys and the 32-byte hash of a long one are both filled up to the block size with zero
  // bytes; "Jefe" gets 60 of them.
  key.resize(64, '\0');
  std::string inner, outer;
  for (char c : key) inner += static_cast<char>(c ^ 0x36), outer += static_cast<char>(c ^ 0x5C);
  // The inner digest enters the outer hash as 32 raw bytes; turning it into hex first would give
  // another result.
  return hex(sha256(outer + sha256(inner + message)));
}

TEST(SignEnvelope, MatchesTheRfc4231Vectors) {
  std::string key4;
  for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
  struct Case {
    std::string key, data, mac;
  };
  const Case cases[] = {
      {bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {bytes(20, 0xaa), bytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {key4, bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {bytes(131, 0xaa),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) EXPECT_EQ(mirel::hmac_sha256_hex(c.key, c.data), c.mac) << c.data;
  // The fifth case is defined on the first 128 bits only.
  EXPECT_EQ(mirel::hmac_sha256_hex(bytes(20, 0x0c), "Test With Truncation").substr(0, 32),
            "a3b6167473100ee06e0c796c2955552b");
}

TEST(SignEnvelope, KeysAroundTheBlockSize) {
  for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 200u}) {
    std::string key = bytes(n, 'k');
    EXPECT_EQ(mirel::hmac_sha256_hex(key, "payload"), reference_hmac(key, "payload")) << n;
  }
  // Exactly 64 bytes is used as it is; 65 is hashed first.
  EXPECT_NE(mirel::hmac_sha256_hex(bytes(64, 'k'), "p"), mirel::hmac_sha256_hex(sha256(bytes(64, 'k')), "p"));
  EXPECT_EQ(mirel::hmac_sha256_hex(bytes(65, 'k'), "p"), mirel::hmac_sha256_hex(sha256(bytes(65, 'k')), "p"));
  // Non-ASCII keys count their UTF-8 bytes: 33 two-byte letters exceed the block.
  std::string wide;
  for (int i = 0; i < 33; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(mirel::hmac_sha256_hex(wide, "p"), reference_hmac(wide, "p"));
  EXPECT_EQ(mirel::hmac_sha256_hex(wide, "p"), mirel::hmac_sha256_hex(sha256(wide), "p"));
}

// Gives each test its own temporary folder and points TMPDIR at it, so what is written there goes
// away with the test.
class SessionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/mirel-commands-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void sign_in(Session& s, const std::string& id = "doc-1", const std::string& key = "Jefe") {
    // A failed ASSERT here ends only sign_in, not the test that called it. The epoch is read at
    // the call, so the credentials are offered for the session's current epoch.
    ASSERT_TRUE(net::capture_credentials(
        s, Json{{"accessToken", "a"}, {"refreshToken", "r"}, {"sessionId", id}, {"sessionKey", key}}, s.epoch.load()));
  }
  std::string dir_;
};

TEST_F(SessionCommands, SignsWithTheCapturedKey) {
  Session s;
  sign_in(s);
  auto sig = mirel::sign_envelope(s, "doc-1", "what do ya want for nothing?");
  ASSERT_TRUE(sig) << sig.error();
  // Key and text are those of the second vector above, so the signature is known in advance.
  EXPECT_EQ(*sig, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  auto empty = mirel::sign_envelope(s, "doc-1", "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, reference_hmac("Jefe", ""));
  EXPECT_EQ(*mirel::sign_envelope(s, "doc-1", ""), *empty);
}

TEST_F(SessionCommands, SigningFailures) {
  Session s;
  auto none = mirel::sign_envelope(s, "doc-1", "p");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no signing key for that document session");
  sign_in(s, "Doc-A");
  // Session ids are compared with their case: a key captured for Doc-A does not sign for doc-a.
  EXPECT_EQ(mirel::sign_envelope(s, "doc-a", "p").error(), "no signing key for that document session");
  ASSERT_TRUE(mirel::clear_session(s));
  EXPECT_EQ(mirel::sign_envelope(s, "Doc-A", "p").error(), "no signing key for that document session");
  s.signing_keys.poison_for_test();
  // Poisoned keys are reported as such, even though this id has no key either and gave the other
  // error just before.
  EXPECT_EQ(mirel::sign_envelope(s, "Doc-A", "p").error(), "session state poisoned");
}

TEST_F(SessionCommands, ClearSessionTwiceAndPoisoned) {
  Session s;
  sign_in(s);
  for (int i = 0; i < 2; ++i) {
    auto r = mirel::clear_session(s);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->is_null());
  }
  // copy_field wraps the optional token in a Result; the star takes off the Result, and nullopt
  // then means that no token is held.
  EXPECT_EQ(*net::copy_field(s.access_token), std::nullopt);
  s.access_token.poison_for_test();
  EXPECT_EQ(mirel::clear_session(s).error(), "session state poisoned");
}

TEST(BaseUrl, OnlyHttpsOriginsOrLoopbackHttp) {
  struct Case {
    const char* url;
    bool ok;
  };
  // An address is refused once it holds more than scheme, host and port, be it a lone closing
  // slash or a space at either end. Plain http needs a loopback host, and 127.0.0.1.example.com is
  // a name, not such an address.
  const Case cases[] = {
      {"https://api.example.com", true},
      {"https://API.Example.com:8443", true},
      {"https://[2001:db8::1]:443", true},
      {"http://127.0.0.1:8787", true},
      {"http://127.5.6.7", true},
      {"http://localhost:3000", true},
      {"http://LOCALHOST", true},
      {"http://[::1]:8080", true},
      {"http://example.com", false},
      {"http://127.0.0.1.example.com", false},
      {"http://128.0.0.1", false},
      {"http://10.0.0.1:80", false},
      {"https://api.example.com/", false},
      {"https://api.example.com/v1", false},
      {"https://api.example.com?x=1", false},
      {"https://api.example.com#top", false},
      {"https://user@api.example.com", false},
      {"https://user:pw@api.example.com", false},
      {"", false},
      {"api.example.com", false},
      {"//api.example.com", false},
      {"ftp://api.example.com", false},
      {"wss://api.example.com", false},
      {" https://api.example.com", false},
      {"https://api.example.com ", false},
  };
  for (const Case& c : cases) {
    Session s;
    auto r = mirel::set_base_url(s, c.url);
    EXPECT_EQ(r.ok(), c.ok) << '"' << c.url << '"' << (r ? "" : " " + r.error());
    // A refused address leaves the built-in origin in place; an accepted one is stored letter for
    // letter, so API.Example.com keeps its capitals.
    EXPECT_EQ(*net::copy_field(s.base_url), c.ok ? std::string(c.url) : std::string(MIREL_API_ORIGIN)) << c.url;
    if (!r) {
      // rfind starting at position 0 can match only at the very beginning, which makes this a
      // prefix test.
      EXPECT_EQ(r.error().rfind("invalid base URL: ", 0), 0u) << r.error();
    }
  }
}

TEST_F(SessionCommands, ChangingTheOriginDropsTheCredentials) {
  struct Case {
    const char* from;
    const char* to;
    bool kept;
  };
  const Case cases[] = {
      {"https://api.example.com", "https://api.example.com", true},
      {"https://api.example.com", "https://API.example.com:443", true},
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787", true},
      {"https://api.example.com", "https://api.example.com:8443", false},
      {"https://api.example.com", "https://other.example.com", false},
      {"http://127.0.0.1:8787", "https://127.0.0.1:8787", false},
      {"http://127.0.0.1:8787", "http://localhost:8787", false},
  };
  for (const Case& c : cases) {
    Session s(c.from);
    sign_in(s);
    ASSERT_TRUE(mirel::set_base_url(s, c.to)) << c.to;
    // The new spelling replaces the old one even where both name the same origin.
    EXPECT_EQ(*net::copy_field(s.base_url), c.to);
    EXPECT_EQ(net::copy_field(s.access_token)->has_value(), c.kept) << c.from << " -> " << c.to;
    EXPECT_EQ(net::copy_field(s.refresh_token)->has_value(), c.kept) << c.from << " -> " << c.to;
    EXPECT_EQ(net::copy_field(s.signing_keys)->size(), c.kept ? 1u : 0u) << c.from << " -> " << c.to;
  }
}

TEST_F(SessionCommands, PoisonedBaseUrlKeepsItsValueAndTheTokens) {
  Session s("https://api.example.com");
  sign_in(s);
  s.base_url.poison_for_test();
  EXPECT_EQ(mirel::set_base_url(s, "https://other.example.com").error(), "session state poisoned");
  EXPECT_EQ(*net::copy_field(s.access_token), "a");
}

TEST(RefreshTokens, ThroughTheCredentialStore) {
  mirel::platform::MemoryCredentialStore store;
  // A token that was never stored is a success with JSON null, which keeps it apart from the empty
  // string stored for bob.
  EXPECT_TRUE(mirel::load_refresh_token(&store, "ann")->is_null());
  EXPECT_TRUE(mirel::clear_refresh_token(&store, "never-stored")->is_null());
  ASSERT_TRUE(mirel::store_refresh_token(&store, "ann", "tok"));
  ASSERT_TRUE(mirel::store_refresh_token(&store, "bob", ""));
  EXPECT_EQ(*mirel::load_refresh_token(&store, "ann"), "tok");
  EXPECT_EQ(*mirel::load_refresh_token(&store, "bob"), "");
  // Reads around the commands to pin where they file the token: under app.mirel.desktop, with the
  // account name as given.
  EXPECT_EQ(*store.get("app.mirel.desktop", "ann"), std::optional<std::string>("tok"));
  ASSERT_TRUE(mirel::clear_refresh_token(&store, "ann"));
  EXPECT_TRUE(mirel::load_refresh_token(&store, "ann")->is_null());
  EXPECT_EQ(*mirel::load_refresh_token(&store, "bob"), "");
  // A null store is a failure, not the null answer that means no token.
  EXPECT_FALSE(mirel::load_refresh_token(nullptr, "ann"));
}

}  // namespace
