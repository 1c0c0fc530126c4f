#pragma once
// The bridge between the page and the shell: the page's script
// (bridge.js, embedded at build time), its commands carried to the command
// hook and answered once, and the shell's app events carried back.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "config/app_config.hpp"
#include "core/events.hpp"
#include "core/result.hpp"
#include "main/command_hook.hpp"

namespace mirel::platform {

struct BridgeOptions {
  bool report_load = false;  // print the page's load and paint marks (benchmarks)
  std::string api_origin;    // handed to the page in place of its own copy (test builds)
};

class PageBridge {
 public:
  virtual ~PageBridge() = default;
  // Holds the bridge's script and message handler; for the view to be made with.
  virtual WebKitUserContentManager* content_manager() = 0;
  virtual AppEvents& events() = 0;
  // Commands are taken from, and events delivered to, the app's page in `view`.
  virtual void attach(WebKitWebView* view) = 0;
  // The view is gone: events are refused and commands answered as not from the page.
  virtual void detach() = 0;
};

Result<std::unique_ptr<PageBridge>> make_page_bridge(CommandHook commands, const config::AppContext& context,
                                                     const BridgeOptions& options);

}  // namespace mirel::platform
