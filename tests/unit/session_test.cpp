/*
 * Checks how a session picks up credentials from server answers and drops them again. Base URL,
 * access token, refresh token and signing keys are separate fields, and a failure under one
 * field's lock poisons that field alone. Capturing and clearing both go through access token,
 * refresh token and keys in that order and stop at the first poisoned field, without undoing
 * earlier steps. The fixture gives each test a log folder of its own, so the log lines can be
 * counted.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/log.hpp"
#include "net/session.hpp"

namespace {

using mirel::Json;
using mirel::Session;
namespace net = mirel::net;

// Each test logs into a folder of its own.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mirel-session-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::vector<std::string> log_messages() {
    std::ifstream in(mirel::log_file_path());
    std::vector<std::string> out;
    // Cuts each line after its first space, so the tests compare only what follows it. A line
    // without a space stays whole, because npos + 1 wraps around to 0.
    for (std::string l; std::getline(in, l);) out.push_back(l.substr(l.find(' ') + 1));
    return out;
  }
  // These helpers dereference the result unchecked, so they are for healthy fields only. Tests of
  // a poisoned field call copy_field and look at the result.
  static std::optional<std::string> access(Session& s) { return *net::copy_field(s.access_token); }
  static std::optional<std::string> refresh(Session& s) { return *net::copy_field(s.refresh_token); }
  static net::SigningKeys keys(Session& s) { return *net::copy_field(s.signing_keys); }
  static Json key_answer(const std::string& id, const std::string& key) {
    return Json{{"sessionId", id}, {"sessionKey", key}};
  }

  std::string dir_;
};

TEST_F(SessionTest, StartsEmptyAtTheBuiltInOrigin) {
  Session s;
  EXPECT_EQ(*net::copy_field(s.base_url), MIREL_API_ORIGIN);
  // No token is an empty optional, which is not the same as a token of empty text.
  EXPECT_EQ(access(s), std::nullopt);
  EXPECT_EQ(refresh(s), std::nullopt);
  EXPECT_TRUE(keys(s).empty());
}

// A capture that finds nothing to store still succeeds. Only text at the top level of an object
// counts, so an array holding such an object and the bare string "accessToken" are passed over.
TEST_F(SessionTest, CapturesTopLevelTextTokensOnly) {
  Session s;
  ASSERT_TRUE(net::capture_credentials(s, Json{{"accessToken", "a1"}, {"refreshToken", "r1"}}, s.epoch.load()));
  EXPECT_EQ(access(s), "a1");
  EXPECT_EQ(refresh(s), "r1");
  // Null, numbers, objects and nested tokens leave the held ones alone.
  for (const Json& answer : {Json{{"accessToken", nullptr}}, Json{{"accessToken", 5}, {"refreshToken", Json::object()}},
                             Json{{"user", {{"accessToken", "nested"}}}}, Json::array({{{"accessToken", "x"}}}),
                             Json("accessToken"), Json(), Json::object()}) {
    ASSERT_TRUE(net::capture_credentials(s, answer, s.epoch.load())) << answer.dump();
    EXPECT_EQ(access(s), "a1") << answer.dump();
    EXPECT_EQ(refresh(s), "r1") << answer.dump();
  }
  // Empty text is still text, so it replaces "a1". The refresh token is missing from this answer
  // and stays as it was.
  ASSERT_TRUE(net::capture_credentials(s, Json{{"accessToken", ""}}, s.epoch.load()));
  EXPECT_EQ(access(s), "");
  EXPECT_EQ(refresh(s), "r1");
  EXPECT_TRUE(log_messages().empty()) << "tokens are never logged";
}

// Id and key are stored together or not at all, and a number such as 7 is not turned into text. An
// incomplete pair is skipped without an error or a log line.
TEST_F(SessionTest, StoresAKeyOnlyForTextIdAndKey) {
  Session s;
  for (const Json& answer : {Json{{"sessionKey", "k"}}, Json{{"sessionKey", "k"}, {"sessionId", 7}},
                             Json{{"sessionKey", nullptr}, {"sessionId", "s"}}, Json{{"sessionId", "s"}}}) {
    ASSERT_TRUE(net::capture_credentials(s, answer, s.epoch.load()));
    EXPECT_TRUE(keys(s).empty()) << answer.dump();
  }
  EXPECT_TRUE(log_messages().empty());
  ASSERT_TRUE(net::capture_credentials(s, key_answer("doc-1", "secret-key"), s.epoch.load()));
  EXPECT_EQ(keys(s), (net::SigningKeys{{"doc-1", "secret-key"}}));
  auto lines = log_messages();
  ASSERT_EQ(lines.size(), 1u);
  // The id is a credential too: the log hides it, and never shows the key.
  EXPECT_EQ(lines[0], "[net] captured a signing key for session \xE2\x80\xA6");
}

TEST_F(SessionTest, HoldsAtMostSixteenKeys) {
  Session s;
  for (int i = 0; i < 17; ++i)
    ASSERT_TRUE(net::capture_credentials(s, key_answer("id" + std::to_string(i), "k"), s.epoch.load()));
  auto held = keys(s);
  EXPECT_EQ(held.size(), 16u);
  EXPECT_EQ(held.count("id16"), 1u);
  int first_sixteen = 0;
  for (int i = 0; i < 16; ++i) first_sixteen += static_cast<int>(held.count("id" + std::to_string(i)));
  // The seventeenth key pushes out one of the first sixteen. Which one depends on the map's order,
  // so the test counts the 15 survivors and does not name the lost id.
  EXPECT_EQ(first_sixteen, 15);
  EXPECT_EQ(log_messages().size(), 17u);
}

// A full map drops its first entry before storing, without checking whether the id is already
// held. Storing another held id leaves 16 - 1 = 15 entries, since the store only overwrites.
// Storing the first id removes it and puts it back, so 16 remain.
TEST_F(SessionTest, ReplacingAKeyInAFullMapStillEvictsFirst) {
  Session s;
  for (int i = 0; i < 16; ++i)
    ASSERT_TRUE(net::capture_credentials(s, key_answer("id" + std::to_string(i), "old"), s.epoch.load()));
  // The id whose entry the map yields first loses nothing else; any other id
  // costs one neighbour.
  std::string first = keys(s).begin()->first;
  std::string other = first == "id0" ? "id1" : "id0";
  ASSERT_TRUE(net::capture_credentials(s, key_answer(other, "new"), s.epoch.load()));
  auto held = keys(s);
  EXPECT_EQ(held.size(), 15u);
  EXPECT_EQ(held.at(other), "new");
  EXPECT_EQ(held.count(first), 0u);

  Session t;
  for (int i = 0; i < 16; ++i)
    ASSERT_TRUE(net::capture_credentials(t, key_answer("id" + std::to_string(i), "old"), t.epoch.load()));
  first = keys(t).begin()->first;
  ASSERT_TRUE(net::capture_credentials(t, key_answer(first, "new"), t.epoch.load()));
  held = keys(t);
  EXPECT_EQ(held.size(), 16u);
  EXPECT_EQ(held.at(first), "new");
}

// The access token comes first, so its failure keeps the refresh token and the key of the same
// answer from being stored.
TEST_F(SessionTest, PoisonedAccessTokenStopsTheCaptureThere) {
  Session s;
  s.access_token.poison_for_test();
  Json full{{"accessToken", "a"}, {"refreshToken", "r"}, {"sessionId", "s"}, {"sessionKey", "k"}};
  auto r = net::capture_credentials(s, full, s.epoch.load());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "session state poisoned");
  EXPECT_EQ(refresh(s), std::nullopt);
  EXPECT_TRUE(keys(s).empty());
  // An answer without an access token never takes that lock.
  ASSERT_TRUE(net::capture_credentials(s, Json{{"refreshToken", "r"}, {"sessionId", "s"}, {"sessionKey", "k"}},
                                       s.epoch.load()));
  EXPECT_EQ(refresh(s), "r");
  EXPECT_EQ(keys(s).size(), 1u);
}

// The keys come last, so both tokens are already in place when the error is returned, and they
// stay. A caller cannot take an error to mean that nothing changed.
TEST_F(SessionTest, PoisonedKeysFailAfterTheTokensAreStored) {
  Session s;
  s.signing_keys.poison_for_test();
  auto r = net::capture_credentials(
      s, Json{{"accessToken", "a"}, {"refreshToken", "r"}, {"sessionId", "s"}, {"sessionKey", "k"}}, s.epoch.load());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "session state poisoned");
  EXPECT_EQ(access(s), "a");
  EXPECT_EQ(refresh(s), "r");
  // Looking up a key reports the poisoned field as an error too, and not as a missing key.
  auto lookup = net::signing_key_for(s, "s");
  ASSERT_FALSE(lookup);
  EXPECT_EQ(lookup.error(), "session state poisoned");
}

TEST_F(SessionTest, AFailureUnderTheLockPoisonsThatFieldOnly) {
  Session s;
  try {
    // The guard is destroyed while the exception unwinds the block, and that is what poisons the
    // field. The partly changed token can then no longer be read through copy_field.
    auto guard = net::lock_session(s.refresh_token);
    ASSERT_TRUE(guard);
    **guard = "half-written";
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  auto r = net::copy_field(s.refresh_token);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "session state poisoned");
  ASSERT_TRUE(net::capture_credentials(s, Json{{"accessToken", "a"}}, s.epoch.load()));
  EXPECT_EQ(access(s), "a");
}

TEST_F(SessionTest, ClearingEmptiesTokensAndKeysInOrderAndKeepsTheBaseUrl) {
  Session s("https://api.example.com");
  Json full{{"accessToken", "a"}, {"refreshToken", "r"}, {"sessionId", "s"}, {"sessionKey", "k"}};
  ASSERT_TRUE(net::capture_credentials(s, full, s.epoch.load()));
  ASSERT_TRUE(net::clear_credentials(s));
  EXPECT_EQ(access(s), std::nullopt);
  EXPECT_EQ(refresh(s), std::nullopt);
  EXPECT_TRUE(keys(s).empty());
  EXPECT_EQ(*net::copy_field(s.base_url), "https://api.example.com");

  // A poisoned middle field: the steps before it stay done, those after it do not run.
  ASSERT_TRUE(net::capture_credentials(s, full, s.epoch.load()));
  // Clearing empties the access token, fails at the refresh token and never reaches the keys, so
  // the one captured key is still held.
  s.refresh_token.poison_for_test();
  auto r = net::clear_credentials(s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "session state poisoned");
  EXPECT_EQ(access(s), std::nullopt);
  EXPECT_EQ(keys(s).size(), 1u);
}

}  // namespace
