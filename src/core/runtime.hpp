#pragma once
// The asynchronous runtime: worker threads made on first use, for the
// socket tasks and timers. Blocking transfers get threads of their own.
#include <boost/asio/thread_pool.hpp>

#include <functional>

namespace mirel {

boost::asio::thread_pool& runtime();
// Runs a blocking job (an HTTP transfer, a dialog wait) on a thread of its own.
void run_blocking(std::function<void()> job);

}  // namespace mirel
