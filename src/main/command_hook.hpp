#pragma once
// How the platform layer hands the page's commands to the shell, without
// knowing the commands themselves, and the rule that each call answers once.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/json.hpp"
#include "core/result.hpp"

namespace mirel {

// The answer channel of one page call: called exactly once, from any thread,
// with the answer as JSON text or the error text.
using CommandReply = std::function<void(Result<JsonText>)>;
// Runs one command of the page (name and arguments) and answers it.
using CommandHook = std::function<void(const std::string& name, const Json& args, CommandReply reply)>;

// A reply that answers once, whichever of its copies answers first, on any
// thread; later answers are dropped. Given `unanswered`, the last copy let go
// without an answer answers with that error text.
class ReplyOnce {
 public:
  explicit ReplyOnce(CommandReply reply, std::optional<std::string> unanswered = std::nullopt)
      : state_(std::make_shared<State>(std::move(reply), std::move(unanswered))) {}

  void operator()(Result<JsonText> r) const { state_->answer(std::move(r)); }
  void operator()(Error e) const { (*this)(Result<JsonText>(std::move(e))); }
  void operator()(Result<Json> r) const {
    if (r) (*this)(Result<JsonText>(JsonText{write_json(r.value())}));
    else (*this)(Result<JsonText>(fail(r.error())));
  }

 private:
  struct State {
    State(CommandReply r, std::optional<std::string> u) : reply(std::move(r)), unanswered(std::move(u)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
      if (unanswered) answer(Result<JsonText>(fail(std::move(*unanswered))));
    }
    void answer(Result<JsonText> r) {
      if (used.exchange(true)) return;
      auto taken = std::move(reply);
      taken(std::move(r));
    }
    std::atomic<bool> used{false};
    CommandReply reply;
    std::optional<std::string> unanswered;
  };
  std::shared_ptr<State> state_;
};

}  // namespace mirel
