/*
 * Pins the settings the desktop shell starts with and the yes-or-no rules it applies to page
 * commands, key presses and addresses. The rules are called as plain functions on tables of
 * inputs, so no window or browser view is opened. The tables pair accepted inputs with near
 * misses, which shows where each rule draws its line.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "config/app_config.hpp"
#include "platform/linux_keys.hpp"
#include "platform/linux_origin.hpp"

namespace {

using mirel::platform::is_browser_shortcut;
using mirel::platform::KeyPress;

TEST(AppConfig, IdentityWindowAndPolicy) {
  auto context = mirel::config::app_context();
  EXPECT_EQ(context.product_name, "Mirel");
  EXPECT_EQ(context.version, "0.1.0");
  EXPECT_EQ(context.identifier, "app.mirel.desktop");
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& w = context.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Mirel");
  EXPECT_EQ(w.content, "/index.html");
  EXPECT_EQ(w.width, 1440.0);
  EXPECT_EQ(w.height, 900.0);
  EXPECT_TRUE(w.maximized);
  EXPECT_FALSE(w.drag_drop_handler);
  // The policy is compared as one exact string, so even a change of order or spacing must be made
  // here too. It keeps the page from opening connections with fetch or sockets and runs scripts
  // only from its own origin, while inline styles are allowed.
  EXPECT_EQ(context.content_security_policy,
            "default-src 'self'; connect-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; script-src 'self'; object-src 'none'; frame-src 'none'; base-uri 'none'; "
            "form-action 'none'");
}

// Permission depends on the window label as well as the command: "event|listen" is granted to
// "main" and refused to "other". The page may receive events but not emit them, and an empty
// command name is refused.
TEST(AppConfig, ThePageMayOnlyListenForAppEvents) {
  auto context = mirel::config::app_context();
  EXPECT_TRUE(mirel::config::window_may_call(context, "main", "event|listen"));
  EXPECT_TRUE(mirel::config::window_may_call(context, "main", "event|unlisten"));
  for (const char* command : {"event|emit", "window|close", "path|resolve", "menu|new", "tray|new", ""})
    EXPECT_FALSE(mirel::config::window_may_call(context, "main", command)) << command;
  EXPECT_FALSE(mirel::config::window_may_call(context, "other", "event|listen"));
}

TEST(AppConfig, WindowIconIsTheInkTileWithALimeLetter) {
  auto icon = mirel::config::window_icon();
  ASSERT_EQ(icon.width, 16);
  ASSERT_EQ(icon.height, 16);
  // 16 * 16 pixels of four bytes each make 1024. These are ASSERTs because the pixel lookups below
  // would read outside a smaller buffer.
  ASSERT_EQ(icon.rgba.size(), 1024u);
  // Rows follow one another from the top, four bytes to a pixel: px(3, 8) starts at (8 * 16 + 3) *
  // 4 = 524. Index 3 of a pixel is its alpha.
  auto px = [&](int x, int y) { return icon.rgba.subspan(static_cast<std::size_t>((y * 16 + x) * 4), 4); };
  // The corners only have to be mostly transparent, below 64 of 255, which leaves room for
  // smoothed round edges.
  for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}}) EXPECT_LT(px(x, y)[3], 64) << x << "," << y;
  // An edge pixel of the tile is ink; the letter's stems are lime.
  auto edge = px(1, 8);
  EXPECT_EQ(edge[0], 0x1f);
  EXPECT_EQ(edge[1], 0x24);
  EXPECT_EQ(edge[2], 0x0f);
  EXPECT_EQ(edge[3], 0xff);
  auto stem = px(3, 8);
  EXPECT_EQ(stem[0], 0x94);
  EXPECT_EQ(stem[1], 0xda);
  EXPECT_EQ(stem[2], 0x1b);
  EXPECT_EQ(stem[3], 0xff);
}

struct KeyCase {
  const char* name;
  // The values are the key code, then Ctrl, Shift and Alt, as the case names show: {0xff51, false,
  // false, true} is Alt+Left. Cases leave out the trailing ones that are not pressed.
  KeyPress key;
  bool swallowed;
};

// X11 key codes of these printable characters equal their character codes, so "r" is 0x72. Keys
// without a character, such as F5, are written as hex codes.
constexpr std::uint32_t key(char c) { return static_cast<std::uint32_t>(c); }

TEST(BrowserKeys, BrowserShortcutsAreSwallowedEditingKeysPass) {
  const KeyCase cases[] = {
      {"F5", {0xffc2}, true},
      {"Shift+F5", {0xffc2, false, true}, true},
      {"Ctrl+R", {key('r'), true}, true},
      {"Ctrl+Shift+R", {key('r'), true, true}, true},
      {"Ctrl+plus", {key('+'), true, true}, true},
      {"Ctrl+=", {key('='), true}, true},
      {"Ctrl+minus", {key('-'), true}, true},
      {"Ctrl+0", {key('0'), true}, true},
      {"Ctrl+keypad plus", {0xffab, true}, true},
      {"Ctrl+F", {key('f'), true}, true},
      {"Ctrl+G", {key('g'), true}, true},
      {"Ctrl+Shift+G", {key('g'), true, true}, true},
      {"Ctrl+P", {key('p'), true}, true},
      {"Alt+Left", {0xff51, false, false, true}, true},
      {"Alt+Right", {0xff53, false, false, true}, true},
      {"Back key", {0x1008ff26}, true},
      {"Forward key", {0x1008ff27}, true},
      {"Reload key", {0x1008ff73}, true},
      {"Ctrl+Shift+I", {key('i'), true, true}, true},
      {"Ctrl+Shift+J", {key('j'), true, true}, true},
      {"Ctrl+Shift+C", {key('c'), true, true}, true},
      {"F12", {0xffc9}, true},
      // Editing, formatting and caret keys reach the page.
      {"Ctrl+C", {key('c'), true}, false},
      {"Ctrl+V", {key('v'), true}, false},
      {"Ctrl+Shift+V", {key('v'), true, true}, false},
      {"Ctrl+X", {key('x'), true}, false},
      {"Ctrl+Z", {key('z'), true}, false},
      {"Ctrl+Shift+Z", {key('z'), true, true}, false},
      {"Ctrl+Y", {key('y'), true}, false},
      {"Ctrl+A", {key('a'), true}, false},
      {"Ctrl+B", {key('b'), true}, false},
      {"Ctrl+I", {key('i'), true}, false},
      {"Ctrl+U", {key('u'), true}, false},
      {"Ctrl+K", {key('k'), true}, false},
      {"Left", {0xff51}, false},
      {"Shift+Right", {0xff53, false, true}, false},
      {"Ctrl+Left", {0xff51, true}, false},
      {"Ctrl+Shift+Right", {0xff53, true, true}, false},
      {"Backspace", {0xff08}, false},
      {"r", {key('r')}, false},
      {"0", {key('0')}, false},
      {"Ctrl+Alt+R (AltGr layouts)", {key('r'), true, false, true}, false},
      {"F2", {0xffbf}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_browser_shortcut(c.key), c.swallowed) << c.name;
}

// The match is exact and case-sensitive, and the host must end right after "app", at a slash or at
// the end of the text. That rules out "app.evil", which merely begins the same, as well as a port,
// a user name or an escaped slash. Null and empty text are answered with false.
TEST(AppOrigin, OnlyTheAppsOwnOriginCounts) {
  const std::pair<const char*, bool> cases[] = {
      {"mirel://app/index.html", true},
      {"mirel://app/", true},
      {"mirel://app/assets/main-x.js?v=1#top", true},
      {"mirel://app", true},
      {"MIREL://APP/index.html", false},
      {"mirel://APP/index.html", false},
      {"mirel://App/", false},
      {"MIREL://app/index.html", false},
      {"mirel://app%2f/index.html", false},
      {"mirel://app.evil/index.html", false},
      {"mirel://other/index.html", false},
      {"mirel://app:8080/index.html", false},
      {"mirel://user@app/index.html", false},
      {"mirel:app/index.html", false},
      {"http://app/index.html", false},
      {"about:blank", false},
      {"", false},
      {nullptr, false},
  };
  // A null char pointer must not be streamed, so the message substitutes a word for it.
  for (auto [uri, expected] : cases) EXPECT_EQ(mirel::platform::is_app_uri(uri), expected) << (uri ? uri : "null");
}

// Here the scheme may be in capitals, unlike the app's own origin. An address needs both a scheme
// and something after it: "//example.com/x" lacks the first and "https:" the second. The app's own
// pages do not count as web links.
TEST(AppOrigin, WebLinksAreAbsoluteHttpOrHttps) {
  const std::pair<const char*, bool> cases[] = {
      {"https://mirel.app/share/x", true},
      {"HTTP://example.com", true},
      {"http://127.0.0.1:8080/a?b#c", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"mailto:someone@example.com", false},
      {"data:text/html,hi", false},
      {"mirel://app/index.html", false},
      {"//example.com/x", false},
      {"/relative", false},
      {"https:", false},
      {nullptr, false},
  };
  for (auto [uri, expected] : cases) EXPECT_EQ(mirel::platform::is_web_link(uri), expected) << (uri ? uri : "null");
}

}  // namespace
