#pragma once
// The application's built-in configuration: identity, the one window, the
// page's content-security policy, the window icon and the capability table.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mirel::config {

inline constexpr std::string_view kProductName = "Mirel";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "app.mirel.desktop";
inline constexpr std::string_view kPackageName = "mirel";

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; script-src 'self'; object-src 'none'; frame-src 'none'; base-uri 'none'; "
    "form-action 'none'";

// The scheme and host the embedded page is served from: "mirel://app/...".
inline constexpr std::string_view kAssetScheme = "mirel";
inline constexpr std::string_view kAssetHost = "app";

struct WindowConfig {
  std::string_view label;
  std::string_view title;
  std::string_view content;  // the asset key the window shows
  double width;              // restored size, logical pixels
  double height;
  bool maximized;
  // The framework's own drag-and-drop handling. Off: drops reach the page as
  // DOM events; a dropped file the page leaves alone would navigate the view,
  // which the view's navigation policy refuses.
  bool drag_drop_handler;
};

struct Icon {
  int width;
  int height;
  std::span<const std::uint8_t> rgba;  // rows top to bottom, not premultiplied
};

// Framework commands the page of a window may call.
struct Capability {
  std::string_view window;
  std::span<const std::string_view> commands;
};

struct AppContext {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::vector<WindowConfig> windows;
  std::string_view content_security_policy;
  Icon icon;
  // Images that belong to the program's packaging; only the list is built in.
  std::span<const std::string_view> packaging_icons;
  std::span<const Capability> capabilities;
};

Icon window_icon();
std::span<const Capability> capabilities();
bool window_may_call(const AppContext& context, std::string_view window, std::string_view command);

AppContext app_context();

}  // namespace mirel::config
