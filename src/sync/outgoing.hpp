#pragma once
// The outgoing queue of one document socket: unbounded, many senders, one
// receiver (the socket's writer). Queueing never blocks.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace mirel {

struct OutgoingMessage {
  enum class Kind { Text, Ping, Close };
  Kind kind;
  std::string text;  // Text only

  static OutgoingMessage make_text(std::string t) { return {Kind::Text, std::move(t)}; }
  static OutgoingMessage ping() { return {Kind::Ping, {}}; }
  static OutgoingMessage close() { return {Kind::Close, {}}; }
};

namespace detail {
struct OutgoingState {
  std::mutex mutex;
  std::deque<OutgoingMessage> items;
  std::size_t senders = 0;
  bool receiver_open = true;
  std::function<void()> waiter;  // the receiver's wake-up, while it waits
};
}  // namespace detail

class OutgoingSender {
 public:
  OutgoingSender(const OutgoingSender& other);
  OutgoingSender& operator=(const OutgoingSender& other);
  OutgoingSender(OutgoingSender&& other) noexcept = default;
  OutgoingSender& operator=(OutgoingSender&& other) noexcept;
  ~OutgoingSender();

  // False when the receiver has gone: the message is dropped.
  bool send(OutgoingMessage message) const;

 private:
  friend class OutgoingReceiver;
  friend std::pair<OutgoingSender, class OutgoingReceiver> make_outgoing_queue();
  explicit OutgoingSender(std::shared_ptr<detail::OutgoingState> state);
  void release();
  std::shared_ptr<detail::OutgoingState> state_;
};

class OutgoingReceiver {
 public:
  OutgoingReceiver(OutgoingReceiver&&) noexcept = default;
  OutgoingReceiver& operator=(OutgoingReceiver&&) noexcept = default;
  ~OutgoingReceiver();

  // Calls `ready` once, from any thread, as soon as take() has something to
  // say: a message, the end of the queue, or the receiver closed.
  void wait(std::function<void()> ready);
  // The next message; nothing when the queue has ended or was closed.
  std::optional<OutgoingMessage> take();
  // From now on queueing fails; what is still queued is dropped.
  void close();

 private:
  friend std::pair<OutgoingSender, OutgoingReceiver> make_outgoing_queue();
  explicit OutgoingReceiver(std::shared_ptr<detail::OutgoingState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::OutgoingState> state_;
};

std::pair<OutgoingSender, OutgoingReceiver> make_outgoing_queue();

}  // namespace mirel
