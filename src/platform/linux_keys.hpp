#pragma once
#include <cstdint>

namespace mirel::platform {

struct KeyPress {
  std::uint32_t keyval;  // X keysym, letters in lower case
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

// True for the combinations the web view would act on as a browser (reload,
// zoom, find, print, history, inspector); editing and caret keys are false.
bool is_browser_shortcut(const KeyPress& key);

}  // namespace mirel::platform
