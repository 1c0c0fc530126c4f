#pragma once
// The web view of the main window: serves the embedded page over the
// `mirel` scheme, carries the page's commands to the command hook and the
// shell's app events back, and keeps the view on the app's own origin.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "config/app_config.hpp"
#include "core/events.hpp"
#include "core/result.hpp"
#include "main/command_hook.hpp"

namespace mirel::platform {

struct WebViewOptions {
  bool automation = false;   // let WebKitWebDriver drive the view (test builds)
  bool report_load = false;  // print the page's DOMContentLoaded time (benchmarks)
  std::string api_origin;    // handed to the page in place of its own copy (test builds)
};

class AppWebView {
 public:
  virtual ~AppWebView() = default;
  virtual WebKitWebView* view() = 0;
  virtual AppEvents& events() = 0;
  // The window to close when automation closes the view.
  virtual void set_window(GtkWidget* window) = 0;
  virtual void load_page() = 0;
};

// Whether the machine offers a GPU render node (without one the view paints
// without compositing).
bool has_gpu_render_node();

// The page's commands go to `commands`.
Result<std::unique_ptr<AppWebView>> make_app_web_view(CommandHook commands, const config::AppContext& context,
                                                      const WebViewOptions& options);

}  // namespace mirel::platform
