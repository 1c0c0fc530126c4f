#pragma once
// GLib and WebKit call us from C: an exception that reached them would end
// the program, so every callback runs its body through one of these.
#include <cstdio>
#include <exception>
#include <type_traits>
#include <utility>

#include "core/log.hpp"

namespace mirel::platform {

inline void note_callback_failure(const char* where, const char* what) noexcept {
  std::fprintf(stderr, "[mirel] %s failed: %s\n", where, what);
  try {
    append_log_line(std::string("[shell] ") + where + " failed: " + what);
  } catch (...) {
    // the line is dropped; stderr has it
  }
}

// Runs `body`; anything it throws is noted and `fallback` returned instead.
template <class R, class F>
R guarded(const char* where, R fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception& e) {
    note_callback_failure(where, e.what());
  } catch (...) {
    note_callback_failure(where, "unknown exception");
  }
  return fallback;
}

template <class F>
void guarded(const char* where, F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (const std::exception& e) {
    note_callback_failure(where, e.what());
  } catch (...) {
    note_callback_failure(where, "unknown exception");
  }
}

}  // namespace mirel::platform
