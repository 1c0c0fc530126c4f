/*
 * Checks that an answer handed to a group of copies reaches the wrapped callback once, whichever
 * copy or thread sends it. Each test keeps the wrapper in an inner block and checks after it,
 * because an unanswered group sends its fallback text when the last copy is destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "main/command_hook.hpp"

namespace {

using mirel::Json;
using mirel::JsonText;
using mirel::ReplyOnce;
using mirel::Result;

struct Got {
  std::vector<std::string> answers;
  mirel::CommandReply reply() {
    return [this](Result<JsonText> r) { answers.push_back(r ? r.value().text : "error: " + r.error()); };
  }
};

TEST(ReplyOnce, TheFirstAnswerOfAnyCopyIsTheOnlyOne) {
  Got got;
  {
    ReplyOnce once(got.reply(), "unanswered");
    ReplyOnce copy = once;
    // The object arrives as its JSON text, {"a":1}. The error and the text "2" that follow are
    // dropped, and so is the fallback at the end of the block.
    copy(Result<Json>(Json{{"a", 1}}));
    once(mirel::fail("late"));
    copy(Result<JsonText>(JsonText{"2"}));
  }
  EXPECT_EQ(got.answers, std::vector<std::string>{R"({"a":1})"});
}

TEST(ReplyOnce, LetGoUnansweredItAnswersWithItsTextOrNothing) {
  Got with_text, without;
  {
    ReplyOnce once(with_text.reply(), "the command ended without an answer");
    ReplyOnce copy = once;  // the answer waits for the last copy
  }
  { ReplyOnce once(without.reply()); }
  EXPECT_EQ(with_text.answers, std::vector<std::string>{"error: the command ended without an answer"});
  EXPECT_TRUE(without.answers.empty());
}

TEST(ReplyOnce, ThreadsRacingToAnswerGiveOneAnswer) {
  std::atomic<int> calls{0};
  {
    ReplyOnce once([&](Result<JsonText>) { calls++; }, "unanswered");
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([once, i] { once(Result<JsonText>(JsonText{std::to_string(i)})); });
    for (auto& t : threads) t.join();
  }
  // By now the copies held by the threads are gone too, so a fallback sent after an answer would
  // make this 2.
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
