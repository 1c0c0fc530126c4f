/*
 * Sends commands with JSON arguments through invoke_handler and dispatch and compares the answer
 * text with the one expected. Answers hands out a reply callback that stores what a call sends
 * back, under a lock because task commands may answer from another thread. Tests of those commands
 * block in wait_for, while tests of commands that answer before returning look at now() at once.
 * The fixture supplies an App with an in-memory credential store and a temporary folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "main/dispatch.hpp"
#include "platform/test_doubles.hpp"

namespace {

using mirel::Json;

// Collects every answer a call gets, from whichever thread gives it.
class Answers {
 public:
  mirel::Reply reply() {
    // The callback keeps a plain pointer to this object, so the object must outlive any call that
    // has yet to answer.
    return [this](mirel::Result<mirel::JsonText> r) {
      std::lock_guard<std::mutex> l(mutex_);
      // A success is kept as its raw JSON text and a failure gets the prefix "error: ", so both
      // fit in one list and a test can compare them as strings.
      got_.push_back(r ? r.value().text : "error: " + r.error());
      cv_.notify_all();
    };
  }
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock<std::mutex> l(mutex_);
    // Answers that are already there end the wait at once, because the condition is tested first.
    // After 20 seconds it gives up and the list is returned as it stands, so callers must check
    // its size or compare the whole of it.
    cv_.wait_for(l, std::chrono::seconds(20), [&] { return got_.size() >= n; });
    return got_;
  }
  std::vector<std::string> now() {
    std::lock_guard<std::mutex> l(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> got_;
};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mirel-dispatch-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("TMPDIR", dir_.c_str(), 1);
    app_.credentials = &store_;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Declared before app_, which points to it through credentials, so that it is destroyed after
  // app_.
  mirel::platform::MemoryCredentialStore store_;
  mirel::App app_;
  std::string dir_;
};

std::string rejected(const char* key, const char* command, const char* why) {
  return std::string("error: invalid args `") + key + "` for command `" + command + "`: " + why;
}
constexpr const char* kMissing = "missing required key";
constexpr const char* kText = "expected a string";
constexpr const char* kWhole = "expected a whole number from 0 to 18446744073709551615";

TEST_F(DispatchTest, ArgumentsAreReadInOrderAndTheFirstBadOneRejects) {
  struct Case {
    const char* cmd;
    Json args;
    std::string answer;
  };
  // Null counts as a value of the wrong type, not as a missing key. A generation may be written
  // 3.0 but not 2.5, and 18446744073709551616.0 is 2^64, one above the limit. When both arguments
  // are bad, as with the two fives for sign_envelope, the first one read is named.
  const Case cases[] = {
      {"sign_envelope", {{"session_id", "s"}, {"payload", "p"}}, rejected("sessionId", "sign_envelope", kMissing)},
      {"sign_envelope", {{"sessionId", "s"}}, rejected("payload", "sign_envelope", kMissing)},
      {"sign_envelope", {{"sessionId", 5}, {"payload", 5}}, rejected("sessionId", "sign_envelope", kText)},
      {"sign_envelope", {{"sessionId", "s"}, {"payload", "p"}}, "error: no signing key for that document session"},
      {"doc_send", {{"generation", 1}}, rejected("text", "doc_send", kMissing)},
      {"doc_send", {{"text", "x"}, {"generation", "1"}}, rejected("generation", "doc_send", kWhole)},
      {"doc_send", {{"text", "x"}, {"generation", -1}}, rejected("generation", "doc_send", kWhole)},
      {"doc_send", {{"text", "x"}, {"generation", 2.5}}, rejected("generation", "doc_send", kWhole)},
      {"doc_send", {{"text", "x"}, {"generation", 18446744073709551616.0}}, rejected("generation", "doc_send", kWhole)},
      {"doc_send", {{"text", "x"}, {"generation", nullptr}}, rejected("generation", "doc_send", kWhole)},
      {"doc_disconnect", Json::object(), rejected("generation", "doc_disconnect", kMissing)},
      {"doc_disconnect", {{"generation", 18446744073709551615ull}}, "null"},
      {"doc_disconnect", {{"generation", 0}}, "null"},
      {"doc_disconnect", {{"generation", 3.0}}, "null"},
      {"log_line", {{"line", nullptr}}, rejected("line", "log_line", kText)},
      {"log_line", Json::array({"x"}), rejected("line", "log_line", kMissing)},
      {"log_line", {{"line", ""}}, "null"},
      {"set_base_url", {{"URL", "https://a.example"}}, rejected("url", "set_base_url", kMissing)},
      {"clear_session", {{"anything", 1}}, "null"},
      {"clear_session", Json(), "null"},
      {"store_refresh_token", {{"account", "a"}}, rejected("token", "store_refresh_token", kMissing)},
      {"store_refresh_token", {{"account", "a"}, {"token", 1}}, rejected("token", "store_refresh_token", kText)},
      {"load_refresh_token", {{"account", true}}, rejected("account", "load_refresh_token", kText)},
      {"load_refresh_token", {{"account", "a"}}, "null"},
      {"clear_refresh_token", Json::object(), rejected("account", "clear_refresh_token", kMissing)},
      // The task commands read their arguments inside their task.
      {"api_call", {{"path", "/me"}}, rejected("method", "api_call", kMissing)},
      {"api_call", {{"method", "GET"}, {"path", 3}}, rejected("path", "api_call", kText)},
      {"api_call", {{"method", "put"}, {"path", "/me"}}, "error: unsupported method PUT"},
      {"api_call", {{"method", "put"}, {"path", "/me"}, {"body", nullptr}}, "error: unsupported method PUT"},
      {"save_export", {{"filename", "a.docx"}}, rejected("data", "save_export", kMissing)},
      {"font_css", {{"Family", "Inter"}}, rejected("family", "font_css", kMissing)},
      {"doc_connect", {{"url", 1}}, rejected("url", "doc_connect", kText)},
  };
  for (const Case& c : cases) {
    Answers answers;
    ASSERT_TRUE(mirel::invoke_handler(app_, c.cmd, c.args, answers.reply())) << c.cmd;
    auto got = answers.wait_for(1);
    // A wait that timed out shows up here as size 0, before got[0] is read.
    ASSERT_EQ(got.size(), 1u) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(got[0], c.answer) << c.cmd << " " << c.args.dump();
  }
}

TEST_F(DispatchTest, NamesMatchExactly) {
  for (const char* name : {"API_CALL", "api_call ", " api_call", "apicall", "Api_Call", "api_cal", "", "unknown"}) {
    Answers answers;
    // For an unknown name invoke_handler returns false and leaves the reply uncalled, which the
    // last check of the loop confirms; dispatch is what turns this into a "not found" answer.
    EXPECT_FALSE(mirel::invoke_handler(app_, name, Json::object(), answers.reply())) << name;
    Answers via_bridge;
    mirel::dispatch(app_, name, Json::object(), via_bridge.reply());
    EXPECT_EQ(via_bridge.now(), std::vector<std::string>{"error: command " + std::string(name) + " not found"});
    EXPECT_TRUE(answers.now().empty());
  }
}

TEST_F(DispatchTest, SynchronousCommandsAnswerBeforeReturning) {
  // This answer is thrown away; the call is here to put a token into the store for the next one to
  // load.
  ASSERT_TRUE(mirel::invoke_handler(app_, "store_refresh_token", {{"account", "a"}, {"token", "t"}},
                                    [](mirel::Result<mirel::JsonText>) {}));
  Answers answers;
  ASSERT_TRUE(mirel::invoke_handler(app_, "load_refresh_token", {{"account", "a"}}, answers.reply()));
  // The answer is JSON text, so the token t arrives with its quotes.
  EXPECT_EQ(answers.now(), std::vector<std::string>{"\"t\""});
}

TEST_F(DispatchTest, SigningThroughTheDispatcher) {
  // A session id and key are enough for a capture; no tokens are needed to sign.
  ASSERT_TRUE(mirel::net::capture_credentials(app_.session, Json{{"sessionId", "s1"}, {"sessionKey", "Jefe"}},
                                              app_.session.epoch.load()));
  Answers answers;
  ASSERT_TRUE(mirel::invoke_handler(
      app_, "sign_envelope", {{"sessionId", "s1"}, {"payload", "what do ya want for nothing?"}}, answers.reply()));
  EXPECT_EQ(answers.now(),
            std::vector<std::string>{"\"5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843\""});
}

TEST_F(DispatchTest, TaskCommandsAnswerOnceEach) {
  Answers answers;
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(mirel::invoke_handler(app_, "api_call", {{"method", "nope"}, {"path", "/"}}, answers.reply()));
  // Eight calls share one collector. Their answers are equal, so the order in which the tasks
  // finish does not matter.
  auto got = answers.wait_for(8);
  // The method is put in capitals before it is judged, so nope is reported as NOPE.
  EXPECT_EQ(got, std::vector<std::string>(8, "error: unsupported method NOPE"));
}

}  // namespace
