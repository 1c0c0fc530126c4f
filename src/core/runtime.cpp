#include "core/runtime.hpp"

#include <algorithm>
#include <thread>

namespace mirel {

boost::asio::thread_pool& runtime() {
  static boost::asio::thread_pool pool(std::max(2u, std::thread::hardware_concurrency()));
  return pool;
}

void run_blocking(std::function<void()> job) { std::thread(std::move(job)).detach(); }

}  // namespace mirel
