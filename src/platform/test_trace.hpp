#pragma once
// Test builds only: with MIREL_TEST_SEND_TRACE naming a file, one line
// "send-trace <step> <unix ms>" is appended to it for each step of a key and
// of its envelope through the shell, so the typing benchmark can time them.
// Nothing is written otherwise; release builds have none of this.
#include <webkit2/webkit2.h>

#include "main/command_hook.hpp"

namespace mirel::platform {

// The page's commands, marking the envelope's calls (signing, and sending an
// ops frame) as they arrive and as they are answered; also marks each text
// frame of editing steps as the socket starts writing it.
CommandHook traced_commands(CommandHook commands);
// Marks when the window shows what the page last painted, and when the
// display server took each key press and the window got it.
void trace_view(WebKitWebView* view);

}  // namespace mirel::platform
