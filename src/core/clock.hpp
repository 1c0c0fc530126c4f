#pragma once
#include <cstdint>

namespace mirel {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t unix_seconds() = 0;
};

// The system clock.
Clock& system_clock();

}  // namespace mirel
