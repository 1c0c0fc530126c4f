#include "platform/test_trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sync/connection.hpp"

namespace mirel::platform {
namespace {

// The file named by MIREL_TEST_SEND_TRACE, opened once, or -1. A file and not
// standard output: a line written there wakes no reader while keys are typed.
int send_trace_fd() {
  static const int fd = [] {
    const char* file = std::getenv("MIREL_TEST_SEND_TRACE");
    if (file == nullptr || *file == '\0') return -1;
    int opened = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (opened < 0) std::fprintf(stderr, "[mirel] cannot write the send trace to %s\n", file);
    return opened;
  }();
  return fd;
}

bool send_trace_on() { return send_trace_fd() >= 0; }

// `ago_ms` dates the step that long before now.
void send_trace(std::string_view step, double ago_ms = 0) {
  int fd = send_trace_fd();
  if (fd < 0) return;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  double ms = std::chrono::duration<double, std::milli>(now).count() - ago_ms;
  char line[128];
  int n = std::snprintf(line, sizeof line, "send-trace %.*s %.3f\n",
                        static_cast<int>(std::min<std::size_t>(step.size(), 64)), step.data(), ms);
  // One write a line, appended: the lines of two threads stay apart.
  if (n > 0) (void)!::write(fd, line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)));
}

// Whether a frame text is an envelope of editing steps.
bool is_ops_frame(std::string_view text) { return text.starts_with(R"({"t":"ops")"); }

}  // namespace

CommandHook traced_commands(CommandHook commands) {
  if (!send_trace_on()) return commands;
  set_text_write_hook(+[](const std::string& text) {
    if (is_ops_frame(text)) send_trace("ops-written");
  });
  return [commands = std::move(commands)](const std::string& name, const Json& args, CommandReply reply) {
    const bool traced = name == "sign_envelope" ||
                        (name == "doc_send" && args.is_object() && args.contains("text") && args["text"].is_string() &&
                         is_ops_frame(args["text"].get_ref<const std::string&>()));
    if (!traced) return commands(name, args, std::move(reply));
    send_trace(name + "-received");
    commands(name, args, [name, reply = std::move(reply)](Result<JsonText> result) {
      send_trace(name + "-answered");
      reply(std::move(result));
    });
  };
}

void trace_view(WebKitWebView* view) {
  if (!send_trace_on()) return;
  g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                           send_trace("view-drawn");
                           return FALSE;
                         }),
                         nullptr);
  // The key press's event time is in milliseconds of the monotonic clock, as the X server stamps it.
  g_signal_connect(view, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent* event, gpointer) -> gboolean {
                     const auto stamped = static_cast<std::uint32_t>(gdk_event_get_time(event));
                     const double now = static_cast<double>(g_get_monotonic_time()) / 1000.0;
                     // whole milliseconds since the stamp, wrapping as the server's time does;
                     // the stamp stands for the middle of its millisecond
                     const std::uint32_t whole = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now)) - stamped;
                     const double ago = whole + (now - std::floor(now)) - 0.5;
                     if (stamped != GDK_CURRENT_TIME && whole < 10000) send_trace("key-stamped", ago);
                     send_trace("key-received");
                     return FALSE;
                   }),
                   nullptr);
}

}  // namespace mirel::platform
