/*
 * Senders and the receiver share one state behind a mutex: the queued messages, a count of live
 * senders, an open flag and at most one stored wake-up. A send, the last sender's release or the
 * receiver's close moves the wake-up out under the lock and calls it after unlocking, so it may
 * call take() or wait() without deadlocking. One wait() gives one wake-up, so the receiver has to
 * wait again after it has fired.
 */
#include "sync/outgoing.hpp"

#include <utility>

namespace mirel {

OutgoingSender::OutgoingSender(std::shared_ptr<detail::OutgoingState> state) : state_(std::move(state)) {
  std::lock_guard<std::mutex> l(state_->mutex);
  ++state_->senders;
}

OutgoingSender::OutgoingSender(const OutgoingSender& other) : state_(other.state_) {
  if (!state_) return;
  std::lock_guard<std::mutex> l(state_->mutex);
  ++state_->senders;
}

OutgoingSender& OutgoingSender::operator=(const OutgoingSender& other) {
  if (this != &other) {
    // The copy is counted before the old state is released, so assigning between two senders of
    // one queue never brings the count to zero on the way.
    OutgoingSender copy(other);
    *this = std::move(copy);
  }
  return *this;
}

OutgoingSender& OutgoingSender::operator=(OutgoingSender&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

OutgoingSender::~OutgoingSender() { release(); }

void OutgoingSender::release() {
  if (!state_) return;
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> l(state_->mutex);
    // The last sender gone ends the queue for a waiting receiver.
    if (--state_->senders == 0) {
      wake = std::move(state_->waiter);
      state_->waiter = nullptr;
    }
  }
  state_.reset();
  if (wake) wake();
}

bool OutgoingSender::send(OutgoingMessage message) const {
  if (!state_) return false;
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> l(state_->mutex);
    if (!state_->receiver_open) return false;
    state_->items.push_back(std::move(message));
    wake = std::move(state_->waiter);
    state_->waiter = nullptr;
  }
  if (wake) wake();
  return true;
}

OutgoingReceiver::~OutgoingReceiver() {
  if (state_) close();
}

void OutgoingReceiver::wait(std::function<void()> ready) {
  {
    std::lock_guard<std::mutex> l(state_->mutex);
    // Checking and storing happen in one holding of the lock; otherwise a send in between would
    // find no waiter and the receiver would sleep on.
    if (state_->items.empty() && state_->senders > 0 && state_->receiver_open) {
      state_->waiter = std::move(ready);
      return;
    }
  }
  ready();
}

std::optional<OutgoingMessage> OutgoingReceiver::take() {
  std::lock_guard<std::mutex> l(state_->mutex);
  if (!state_->receiver_open || state_->items.empty()) return std::nullopt;
  OutgoingMessage m = std::move(state_->items.front());
  state_->items.pop_front();
  return m;
}

void OutgoingReceiver::close() {
  std::function<void()> wake;
  // Outlives the locked block, so dropped messages are destroyed after the mutex is free.
  std::deque<OutgoingMessage> dropped;
  {
    std::lock_guard<std::mutex> l(state_->mutex);
    state_->receiver_open = false;
    dropped.swap(state_->items);
    wake = std::move(state_->waiter);
    state_->waiter = nullptr;
  }
  if (wake) wake();
}

std::pair<OutgoingSender, OutgoingReceiver> make_outgoing_queue() {
  auto state = std::make_shared<detail::OutgoingState>();
  return {OutgoingSender(state), OutgoingReceiver(state)};
}

}  // namespace mirel
