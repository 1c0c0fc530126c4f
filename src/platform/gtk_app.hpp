#pragma once
// The desktop side of the app: the window "main" with its web view, its
// set-up step and the event loop. Free of GTK types so start-up can use it.
#include <memory>
#include <string>

#include "config/app_config.hpp"
#include "core/events.hpp"
#include "core/result.hpp"
#include "main/command_hook.hpp"

typedef struct _GtkWindow GtkWindow;

namespace mirel::platform {

struct GuiOptions {
  bool automation = false;
  bool report_load = false;
  std::string api_origin;  // test builds: the account API the page talks to, when given
};

class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;
  virtual GtkWindow* window() = 0;
  virtual AppEvents& events() = 0;
  // The set-up step: the empty application menu and the web view's browser
  // accelerator keys switched off. An error stops the program.
  virtual Result<void> setup_app() = 0;
  // Shows the window and runs the event loop until it is closed.
  virtual void run() = 0;
};

// Connects to the display; an error when there is none.
Result<void> init_gui();
Result<std::unique_ptr<DesktopWindow>> make_main_window(CommandHook commands, const config::AppContext& context,
                                                        const GuiOptions& options);

}  // namespace mirel::platform
