/*
 * Holds the application's settings as compile-time constants and hands them out bundled in an
 * AppContext. The context is built anew on each call, but its spans and string views point at
 * static data, so they stay valid for the whole run. window_may_call() reads the table in the
 * context it is given, not the built-in one.
 */
#include "app_config.hpp"

#include <algorithm>

namespace mirel::config {
namespace {

constexpr std::uint8_t kIconRgba[] = {
#include "window_icon.inc"
};
// 16 rows of 16 pixels, four bytes each: 1024 bytes, the size window_icon() states.
static_assert(sizeof kIconRgba == 16 * 16 * 4);

constexpr WindowConfig kMainWindow{
    .label = "main",
    .title = "Mirel",
    .content = "/index.html",
    .width = 1440.0,
    .height = 900.0,
    .maximized = true,
    .drag_drop_handler = false,
};

constexpr std::string_view kPackagingIcons[] = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                "icons/icon.ico"};

// The page only listens for the shell's app events.
constexpr std::string_view kMainCommands[] = {"event|listen", "event|unlisten"};
constexpr Capability kCapabilities[] = {{"main", kMainCommands}};

}  // namespace

Icon window_icon() { return Icon{16, 16, kIconRgba}; }

std::span<const Capability> capabilities() { return kCapabilities; }

bool window_may_call(const AppContext& context, std::string_view window, std::string_view command) {
  return std::any_of(context.capabilities.begin(), context.capabilities.end(), [&](const Capability& c) {
    // Both names must match exactly; an unlisted window gets false for every command.
    return c.window == window && std::find(c.commands.begin(), c.commands.end(), command) != c.commands.end();
  });
}

AppContext app_context() {
  return AppContext{
      .product_name = kProductName,
      .version = kVersion,
      .identifier = kIdentifier,
      .windows = {kMainWindow},
      .content_security_policy = kContentSecurityPolicy,
      .icon = window_icon(),
      .packaging_icons = kPackagingIcons,
      .capabilities = kCapabilities,
  };
}

}  // namespace mirel::config
