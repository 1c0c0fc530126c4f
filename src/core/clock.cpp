/*
 * Answers the Clock interface with whole seconds since the Unix epoch, through one shared object
 * built on first use.
 */
#include <chrono>

#include "core/clock.hpp"

namespace mirel {
namespace {
class SystemClock final : public Clock {
 public:
  std::int64_t unix_seconds() override {
    using namespace std::chrono;
    return duration_cast<seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
};
}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace mirel
