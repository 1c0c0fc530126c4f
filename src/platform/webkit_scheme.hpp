#pragma once
// The `mirel` scheme: serves the embedded page and its assets to the web view.
#include <webkit2/webkit2.h>

#include "config/app_config.hpp"

namespace mirel::platform {

// Registers the app's scheme on `web_context`, secure and CORS-enabled, and
// starts unpacking the page's first assets. `context` outlives the web context.
void register_app_scheme(WebKitWebContext* web_context, const config::AppContext& context);

}  // namespace mirel::platform
