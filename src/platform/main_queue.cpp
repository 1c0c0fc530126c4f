/*
 * Collects jobs from several threads in one mutex-guarded deque and runs them in batches from a
 * GLib source on the default main context. Posting adds a source only when none is pending, so
 * three quick posts make one batch of three. The batch is swapped out under the lock and run
 * without it, which lets a job post again.
 */
#include "platform/main_queue.hpp"

#include <glib.h>

#include <deque>
#include <mutex>

#include "platform/callback_guard.hpp"

namespace mirel::platform {
namespace {

class GlibMainQueue final : public MainQueue {
 public:
  void post(std::function<void()> job) override {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (scheduled_) return;
    scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &GlibMainQueue::drain, this, nullptr);
  }

  void run_or_post(std::function<void()> job) override {
    if (g_main_context_is_owner(g_main_context_default())) {
      std::unique_lock<std::mutex> lock(mutex_);
      // While a batch runs, the deque can be empty and scheduled_ false, yet later jobs of that
      // batch still wait; without draining_ this job would overtake them.
      if (jobs_.empty() && !scheduled_ && !draining_) {
        lock.unlock();
        job();
        return;
      }
    }
    post(std::move(job));
  }

 private:
  static gboolean drain(gpointer data) {
    auto* self = static_cast<GlibMainQueue*>(data);
    std::deque<std::function<void()>> jobs;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      jobs.swap(self->jobs_);
      self->scheduled_ = false;
      self->draining_ = true;
    }
    // One failing job neither ends the program nor holds back the others.
    for (auto& job : jobs) guarded("a main-thread job", job);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->draining_ = false;
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool scheduled_ = false;
  bool draining_ = false;  // jobs taken from the queue are still running on the main thread
};

}  // namespace

MainQueue& main_queue() {
  static MainQueue* queue = new GlibMainQueue;
  return *queue;
}

}  // namespace mirel::platform
