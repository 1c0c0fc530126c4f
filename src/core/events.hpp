#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace mirel {

// App events from the shell to the page ("sync:open", "sync:message", ...).
// `payload_json` is the payload as JSON text. Callable from any thread;
// false when the event could not be handed to the page.
class AppEvents {
 public:
  virtual ~AppEvents() = default;
  virtual bool emit(std::string_view event, const std::string& payload_json) = 0;
  // As emit; `taken` runs, on any thread, once the page has taken the event
  // (or at once when it cannot be handed over), so that a sender can wait
  // for the page instead of piling events up.
  virtual bool emit_tracked(std::string_view event, const std::string& payload_json, std::function<void()> taken) {
    bool handed = emit(event, payload_json);
    taken();
    return handed;
  }
};

}  // namespace mirel
