#pragma once
// Runs jobs on the GTK main thread in the order they were posted, from any
// thread. Command answers and app events share it, so the page hears them
// in the order the shell produced them.
#include <functional>

namespace mirel::platform {

class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void post(std::function<void()> job) = 0;
  // On the main thread with nothing waiting ahead, the job runs at once
  // (a command answered on the spot reaches the page without a turn of the
  // main loop); otherwise it takes its place in the queue.
  virtual void run_or_post(std::function<void()> job) = 0;
};

// Lives for the process: worker threads may still post after the window is gone.
MainQueue& main_queue();

}  // namespace mirel::platform
