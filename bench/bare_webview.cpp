// The baseline for the benchmarks: a bare WebKitGTK window. With no argument
// it shows a page of one input field and reports its DOMContentLoaded and its first
// drawn frame the way the app does; given an address it shows that page
// (a baseline editor on a loopback server) and prints what it posts to "bench".
// With --app-rendering first it renders the way the app does (no compositing
// without a GPU render node), to tell that choice apart from the rest.
#include <fcntl.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  if (jsc_value_is_number(value)) {
    std::printf("dom-content-loaded %.3f\n", jsc_value_to_double(value));
  } else {
    g_autofree char* text = jsc_value_to_string(value);
    std::printf("%s\n", text);
  }
  std::fflush(stdout);
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// The first frame is reported from a message posted in the frame callback,
// which runs once that frame has been drawn.
constexpr const char* kReportScript =
    "(() => {"
    "  const post = (m) => window.webkit.messageHandlers.bench.postMessage(m);"
    "  const now = () => performance.timeOrigin + performance.now();"
    "  document.addEventListener('DOMContentLoaded', () => {"
    "    post(now());"
    "    requestAnimationFrame(() => {"
    "      const channel = new MessageChannel();"
    "      channel.port1.onmessage = () => post('screen-painted ' + now().toFixed(3) + ' bare');"
    "      channel.port2.postMessage(null);"
    "    });"
    "  }, { once: true });"
    "  new PerformanceObserver((list, observer) => {"
    "    for (const e of list.getEntries()) {"
    "      if (e.name !== 'first-contentful-paint') continue;"
    "      observer.disconnect();"
    "      post('screen-painted ' + (performance.timeOrigin + e.startTime).toFixed(3) + ' first-contentful-paint');"
    "    }"
    "  }).observe({ type: 'paint', buffered: true });"
    "})();";

// The app's rule: without a GPU render node, no compositing.
bool has_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    g_autofree char* path = g_build_filename("/dev/dri", name, nullptr);
    if (g_str_has_prefix(name, "renderD") && g_access(path, R_OK | W_OK) == 0) found = true;
  }
  g_dir_close(dir);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  bool app_rendering = argc > 1 && std::string_view(argv[1]) == "--app-rendering";
  if (app_rendering) {
    --argc;
    ++argv;
  }
  // looked up once, as the app does
  const bool software = app_rendering && !has_render_node();
  if (software) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  // the app's classic scrollbars where it paints without compositing
  if (software) g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bench", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::bench", G_CALLBACK(on_message), nullptr);
  WebKitUserScript* script = webkit_user_script_new(kReportScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_window_maximize(GTK_WINDOW(window));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
  if (software)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  // when the window shows what the page last painted, as the app's test builds say it: to the
  // file MIREL_TEST_SEND_TRACE names, as they do, where a line wakes no reader
  static int trace = [] {
    const char* file = g_getenv("MIREL_TEST_SEND_TRACE");
    if (!file || !*file) return STDOUT_FILENO;
    int fd = g_open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) std::fprintf(stderr, "cannot write the draws to %s\n", file);
    return fd;
  }();
  g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                           char line[64];
                           int n = std::snprintf(line, sizeof line, "send-trace view-drawn %.3f\n",
                                                 g_get_real_time() / 1000.0);
                           if (trace >= 0 && n > 0) (void)!write(trace, line, static_cast<size_t>(n));
                           return FALSE;
                         }),
                         nullptr);
  if (argc > 1) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  } else {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><label>Name <input autofocus></label>", nullptr);
  }
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);
  gtk_main();
  return 0;
}
