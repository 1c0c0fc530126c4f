#pragma once
#include <string>
#include <string_view>

namespace mirel::platform {

// App events from the shell to the page ("sync:open", "sync:message", ...).
// `payload_json` is the payload as JSON text. Callable from any thread;
// false when the event could not be handed to the page.
class AppEvents {
 public:
  virtual ~AppEvents() = default;
  virtual bool emit(std::string_view event, const std::string& payload_json) = 0;
};

}  // namespace mirel::platform
