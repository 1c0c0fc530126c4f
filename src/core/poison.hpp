#pragma once
// A mutex-guarded value that stays poisoned once an operation fails while
// holding it: later takers are told so instead of seeing half-done state.
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace mirel {

template <class T>
class PoisonLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Guard(const Guard&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class PoisonLock;
    explicit Guard(PoisonLock* owner) : owner_(owner), lock_(owner->mutex_), exceptions_(std::uncaught_exceptions()) {}
    PoisonLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  PoisonLock() = default;
  explicit PoisonLock(T value) : value_(std::move(value)) {}

  // The guarded value, or nothing when the lock is poisoned.
  std::optional<Guard> lock() {
    Guard g(this);
    if (poisoned_) return std::nullopt;
    return std::optional<Guard>(std::move(g));
  }

  bool poisoned() {
    std::lock_guard<std::mutex> l(mutex_);
    return poisoned_;
  }

#ifdef MIREL_TEST_BUILD
  // Fault injection: behave as if an operation had failed under the lock.
  void poison_for_test() {
    std::lock_guard<std::mutex> l(mutex_);
    poisoned_ = true;
  }
#endif

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace mirel
