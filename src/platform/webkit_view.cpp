#include "platform/webkit_view.hpp"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "core/log.hpp"
#include "main/bridge_message.hpp"
#include "platform/callback_guard.hpp"
#include "platform/folders.hpp"
#include "platform/linux_origin.hpp"

namespace mirel::platform {
namespace {

// Runs jobs on the GTK main thread in the order they were posted, from any
// thread. Command answers and app events share it, so the page hears them
// in the order the shell produced them.
class MainQueue {
 public:
  void post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (scheduled_) return;
    scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
  }

  // On the main thread with nothing waiting ahead, the job runs at once
  // (a command answered on the spot reaches the page without a turn of the
  // main loop); otherwise it takes its place in the queue.
  void run_or_post(std::function<void()> job) {
    if (g_main_context_is_owner(g_main_context_default())) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (jobs_.empty() && !scheduled_ && !draining_) {
        lock.unlock();
        job();
        return;
      }
    }
    post(std::move(job));
  }

 private:
  static gboolean drain(gpointer data) {
    auto* self = static_cast<MainQueue*>(data);
    std::deque<std::function<void()>> jobs;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      jobs.swap(self->jobs_);
      self->scheduled_ = false;
      self->draining_ = true;
    }
    // One failing job neither ends the program nor holds back the others.
    for (auto& job : jobs) guarded("a main-thread job", job);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->draining_ = false;
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool scheduled_ = false;
  bool draining_ = false;  // jobs taken from the queue are still running on the main thread
};

// Lives for the process: worker threads may still post after the window is gone.
MainQueue& main_queue() {
  static MainQueue* queue = new MainQueue;
  return *queue;
}

// Decompressed assets, kept for the process: each file is unpacked once, by
// the warm-up thread or the first request, and every answer shares its bytes.
class AssetCache {
 public:
  // A new reference to the asset's bytes, or its error text.
  Result<GBytes*> get(const Asset& asset) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = bytes_.find(&asset); it != bytes_.end()) return g_bytes_ref(it->second);
    auto data = decompress(asset);
    if (!data) return fail(data.error());
    auto* owned = new std::string(std::move(data.value()));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    bytes_.emplace(&asset, bytes);
    return g_bytes_ref(bytes);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const Asset*, GBytes*> bytes_;
};

AssetCache& asset_cache() {
  static AssetCache* cache = new AssetCache;
  return *cache;
}

// Unpacks the page, its script and stylesheet while the web process starts,
// so the first requests find them ready.
void warm_page_assets(std::span<const Asset> assets) {
  std::thread([assets] {
    for (const Asset& a : assets) {
      const std::string_view type = a.content_type;
      if (type.starts_with("text/html") || type.starts_with("text/javascript") || type.starts_with("text/css")) {
        GBytes* bytes = nullptr;
        if (auto got = asset_cache().get(a)) bytes = got.value();
        if (bytes) g_bytes_unref(bytes);
      }
    }
  }).detach();
}

// The page's side of the bridge (src/platform/bridge.js), embedded at build time.
extern "C" const char mirel_bridge_script_start[];
extern "C" const char mirel_bridge_script_end[];

std::string_view bridge_script() {
  return {mirel_bridge_script_start, static_cast<std::size_t>(mirel_bridge_script_end - mirel_bridge_script_start)};
}

// Delivers one app event; the payload travels as an argument, never as script.
constexpr const char* kEmitBody =
    "const emit = window.__MIREL_EMIT__;"
    "if (typeof emit !== 'function') return false;"
    "emit(event, payload);"
    "return true;";

std::string random_hex(std::size_t bytes) {
  std::random_device rd;
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes; ++i) {
    auto b = static_cast<unsigned>(rd() & 0xff);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
  return s;
}

void open_in_browser(const char* uri) {
  g_app_info_launch_default_for_uri_async(
      uri, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        g_autoptr(GError) error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error))
          std::fprintf(stderr, "[mirel] could not open the link in the browser: %s\n", error->message);
      },
      nullptr);
}

// One page call: answered exactly once on the main thread, with an error
// if the command lets go of its reply without answering.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!answered_.exchange(true)) finish(Result<JsonText>(fail("the command ended without an answer")));
    else release();
  }

  void answer(Result<JsonText> result) {
    if (answered_.exchange(true)) return;
    finish(std::move(result));
  }
  void answer(Error error) { answer(Result<JsonText>(std::move(error))); }
  void answer(Result<Json> result) {
    if (result) answer(Result<JsonText>(JsonText{write_json(result.value())}));
    else answer(Result<JsonText>(fail(result.error())));
  }

 private:
  void finish(Result<JsonText> result) {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    reply_ = nullptr;
    context_ = nullptr;
    std::string text = result ? std::move(result.value().text) : result.error();
    bool ok = result.ok();
    main_queue().run_or_post([reply, context, ok, text = std::move(text)] {
      if (ok) {
        // The text as a string, parsed by the bridge script in the page.
        GBytes* bytes = g_bytes_new_static(text.data(), text.size());
        JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, text.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  void release() {
    if (!reply_) return;
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    main_queue().post([reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

class WebKitEvents final : public AppEvents {
 public:
  bool emit(std::string_view event, const std::string& payload_json) override {
    return emit_tracked(event, payload_json, [] {});
  }

  bool emit_tracked(std::string_view event, const std::string& payload_json, std::function<void()> taken) override {
    if (!open_.load()) {
      taken();
      return false;
    }
    main_queue().post([this, name = std::string(event), payload = payload_json, taken = std::move(taken)]() mutable {
      if (!view_) return taken();
      GVariantBuilder args;
      g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(name.c_str()));
      g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
      // The page has taken the event once its handlers have run.
      auto* done = new std::function<void()>(std::move(taken));
      webkit_web_view_call_async_javascript_function(
          view_, kEmitBody, -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> taken(static_cast<std::function<void()>*>(data));
            g_autoptr(GError) error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value) g_object_unref(value);
            guarded("an event's delivery", *taken);
          },
          done);
    });
    return true;
  }

  void attach(WebKitWebView* view) {
    view_ = view;
    open_ = true;
  }
  void detach() {
    open_ = false;
    view_ = nullptr;
  }

 private:
  std::atomic<bool> open_{false};
  WebKitWebView* view_ = nullptr;  // main thread only
};

class WebView final : public AppWebView {
 public:
  WebView(CommandHook commands, const config::AppContext& context, const WebViewOptions& options)
      : commands_(std::move(commands)), context_(context), options_(options), nonce_(random_hex(16)) {}

  ~WebView() override {
    events_.detach();
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    if (ucm_) {
      g_signal_handlers_disconnect_by_data(ucm_, this);
      g_object_unref(ucm_);
    }
  }

  Result<void> build();
  WebKitWebView* view() override { return view_; }
  AppEvents& events() override { return events_; }
  void set_window(GtkWidget* window) override { window_ = window; }
  void load_page() override {
    std::string uri = std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost);
    uri += context_.windows.front().content;
    webkit_web_view_load_uri(view_, uri.c_str());
  }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer);
  static void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer);
  static void on_close(WebKitWebView*, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data);

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data);

  void serve(WebKitURISchemeRequest* request);
  static gboolean trim_context_menu(WebKitContextMenu* menu);
  static bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  static void hand_to_browser(WebKitNavigationAction* action);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply, bool& answered);

  CommandHook commands_;
  const config::AppContext& context_;
  WebViewOptions options_;
  std::string nonce_;
  WebKitEvents events_;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* ucm_ = nullptr;
  GtkWidget* window_ = nullptr;
  bool handed_to_automation_ = false;
};

WebKitWebsiteDataManager* make_data_manager() {
  // Web storage ("mirel.token", recent colours) must outlive the run.
  auto data = local_data_folder();
  if (!data) return webkit_website_data_manager_new_ephemeral();
  std::string base = *data + "/webview";
  g_autofree char* cache = g_build_filename(g_get_user_cache_dir(), std::string(config::kIdentifier).c_str(),
                                            "webview", nullptr);
  return webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache,
                                         nullptr);
}

Result<void> WebView::build() {
  WebKitWebsiteDataManager* data_manager = make_data_manager();
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  if (!web_context) return fail("could not make the web context");
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  warm_page_assets(context_.assets);

  std::string scheme(config::kAssetScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), &WebView::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(&WebView::on_automation_started), this);
  }

  ucm_ = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, "mirel", nullptr))
    return fail("could not register the command bridge");
  g_signal_connect(ucm_, "script-message-with-reply-received::mirel", G_CALLBACK(&WebView::on_message), this);
  std::string source = replace_all(std::string(bridge_script()), "@NONCE@", nonce_);
  source = replace_all(std::move(source), "@REPORT_LOAD@", options_.report_load ? "true" : "false");
  source = replace_all(std::move(source), "@API_ORIGIN@",
                       options_.api_origin.empty() ? "null" : Json(options_.api_origin).dump());
  std::string allow = scheme + "://" + std::string(config::kAssetHost) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(ucm_, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
#ifdef MIREL_TEST_BUILD
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_allow_modal_dialogs(settings, FALSE);
  webkit_settings_set_enable_caret_browsing(settings, FALSE);
  // Without a GPU the page is painted straight into the window's buffer.
  if (!has_gpu_render_node())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       ucm_, "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(web_context);  // the view keeps it
  if (!view_) return fail("could not make the web view");

  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebView::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&WebView::on_create), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&WebView::on_context_menu), this);
  g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(&WebView::on_zoom_changed), this);
  g_signal_connect(view_, "close", G_CALLBACK(&WebView::on_close), this);
  g_signal_connect(view_, "destroy", G_CALLBACK(&WebView::on_destroy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WebView::on_web_process_terminated), this);
  // Test builds: when the window shows what the page last painted, for the typing
  // benchmark to tell when a key reached the screen.
  if (send_trace_on())
    g_signal_connect_after(view_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                             send_trace("view-drawn");
                             return FALSE;
                           }),
                           nullptr);
  // Test builds: when the display server took each key press (its event time, in
  // milliseconds of the monotonic clock, as the X server stamps it) and when the
  // window got it, for the typing benchmark to start a key's way there.
  if (send_trace_on())
    g_signal_connect(view_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent* event, gpointer) -> gboolean {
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
  events_.attach(view_);
  return {};
}

void WebView::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  bool served = false;
  guarded("an asset request", [&] {
    static_cast<WebView*>(data)->serve(request);
    served = true;
  });
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the asset could not be served");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

void WebView::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const Asset* asset = nullptr;
  if (is_app_uri(uri)) {
    std::string key = webkit_uri_scheme_request_get_path(request);
    if (key.empty() || key == "/") key = std::string(context_.windows.front().content);
    for (const Asset& a : context_.assets)
      if (a.key == key) asset = &a;
  }
  guint status = 200;
  std::string type;
  GBytes* bytes = nullptr;
  std::string text;
  if (asset) {
    auto got = asset_cache().get(*asset);
    if (got) {
      bytes = got.value();
      type = asset->content_type;
    } else {
      status = 500;
      text = got.error();
    }
  } else {
    status = 404;
    text = "not found";
  }
  if (!bytes) {
    type = "text/plain; charset=utf-8";
    bytes = g_bytes_new(text.data(), text.size());
  }
  auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : status == 404 ? "Not Found" : "Internal Server Error");
  // Once headers are set WebKit ignores the separate content type: carry it here.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(context_.content_security_policy).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

gboolean WebView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
  auto* self = static_cast<WebView*>(data);
  // The reply is answered exactly once, whatever goes wrong on the way.
  bool answered = false;
  guarded("a page message", [&] { self->handle_message(value, reply, answered); });
  // (the text is a literal: nothing here can throw again)
  if (!answered) webkit_script_message_reply_return_error_message(reply, kInvalidMessage.data());
  return TRUE;
}

void WebView::handle_message(JSCValue* value, WebKitScriptMessageReply* reply, bool& answered) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  answered = true;  // from here on the pending reply answers, at the latest when it is let go
  // Only the app's own page, in the top frame that got the bridge, may command.
  if (!view_ || !is_app_uri(webkit_web_view_get_uri(view_)) || !jsc_value_is_string(value)) {
    pending->answer(fail(std::string(kNotFromAppPage)));
    return;
  }
  g_autofree char* text = jsc_value_to_string(value);
  auto message = read_bridge_message(text ? text : "", nonce_);
  if (!message) {
    pending->answer(fail(message.error()));
    return;
  }
  const std::string& name = message->command;
  const Json& args = message->args;
  switch (message->kind) {
    case BridgeKind::Invoke: {
      // The steps of an envelope through the shell, for the typing benchmark (test builds).
      const bool traced = send_trace_on() && (name == "sign_envelope" ||
                                              (name == "doc_send" && args.is_object() && args.contains("text") &&
                                               args["text"].is_string() && is_ops_frame(args["text"].get_ref<const std::string&>())));
      if (traced) send_trace(name + "-received");
      try {
        commands_(name, args, [pending, traced, name](Result<JsonText> result) {
          if (traced) send_trace(name + "-answered");
          pending->answer(std::move(result));
        });
      } catch (const std::exception& e) {
        pending->answer(fail(e.what()));
      }
      break;
    }
    case BridgeKind::Listen: {
      const std::string_view window = context_.windows.front().label;
      if (name.empty()) pending->answer(fail("event name must not be empty"));
      else if (!config::window_may_call(context_, window, "event|listen")) pending->answer(fail("event.listen not allowed"));
      else pending->answer(Json(nullptr));
      break;
    }
    case BridgeKind::Loaded:
    case BridgeKind::Painted: {
      if (!options_.report_load) {
        pending->answer(fail(std::string(kInvalidMessage)));
        break;
      }
      double at = args.is_object() && args.contains("at") && args["at"].is_number() ? args["at"].get<double>() : 0;
      if (message->kind == BridgeKind::Loaded) {
        std::printf("dom-content-loaded %.3f\n", at);
      } else {
        std::string screen = args.is_object() && args.contains("screen") && args["screen"].is_string()
                                 ? args["screen"].get<std::string>()
                                 : "";
        // A screen's name is a short word; anything else is not printed.
        bool word = !screen.empty() && screen.size() <= 32 &&
                    screen.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
                        std::string::npos;
        std::printf("screen-painted %.3f %s\n", at, word ? screen.c_str() : "?");
      }
      std::fflush(stdout);
      pending->answer(Json(nullptr));
      break;
    }
  }
}

gboolean WebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  // A decision that cannot be made is a refusal.
  bool decided = false;
  guarded("a navigation decision", [&] { decided = decide_policy(decision, type); });
  if (!decided) webkit_policy_decision_ignore(decision);
  return TRUE;
}

bool WebView::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Nothing is ever downloaded into the app's window.
    if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
      webkit_policy_decision_ignore(decision);
    else
      webkit_policy_decision_use(decision);
    return true;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return true;
  }
  // A web link the user opens goes to the system's browser; nothing else leaves.
  hand_to_browser(action);
  webkit_policy_decision_ignore(decision);
  return true;
}

void WebView::hand_to_browser(WebKitNavigationAction* action) {
  const char* uri = action ? webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)) : nullptr;
  if (is_web_link(uri) && webkit_navigation_action_is_user_gesture(action)) open_in_browser(uri);
  else std::fprintf(stderr, "[mirel] refused to navigate away from the app\n");
}

GtkWidget* WebView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  // window.open and target=_blank: never a view of ours; a web address the
  // user opened goes to the system's browser.
  guarded("a new-window request", [&] { hand_to_browser(action); });
  return nullptr;
}

gboolean WebView::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) {
  return guarded("the context menu", gboolean(TRUE), [&] { return trim_context_menu(menu); });
}

gboolean WebView::trim_context_menu(WebKitContextMenu* menu) {
  // Keep the editing entries; drop the browser's own (history, reload, new
  // windows, downloads) that would take the page away.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
#ifndef MIREL_TEST_BUILD
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
#endif
        webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  g_list_free(items);
  bool any = false;
  for (GList* l = webkit_context_menu_get_items(menu); l && !any; l = l->next)
    any = !webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(l->data));
  return any ? FALSE : TRUE;  // TRUE: no menu at all
}

void WebView::on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
  // The app is laid out for its own size; no zoom from any gesture.
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

void WebView::on_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  if (self->window_) gtk_widget_destroy(self->window_);
}

void WebView::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  self->events_.detach();
  self->view_ = nullptr;
}

void WebView::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // A crashed page leaves an empty window; bring the app back.
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
}

void WebView::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  guarded("the automation session", [&] {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
  });
  g_signal_connect(session, "create-web-view", G_CALLBACK(&WebView::on_automation_create_web_view), data);
}

WebKitWebView* WebView::on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The app has one window: the driver gets it once.
  auto* self = static_cast<WebView*>(data);
  if (self->handed_to_automation_) return nullptr;
  self->handed_to_automation_ = true;
  return self->view_;
}

}  // namespace

// True when the machine offers a GPU render node. Without one WebKit's
// compositor runs its GL in software: each frame is composed on the CPU and
// copied once more for the window, the first frame after an empty one waits
// half a second for that set-up, and its buffers cost tens of MiB.
// Looked up once: start-up asks twice (the environment, then the view's settings).
bool has_gpu_render_node() {
  static const bool found = [] {
    const char* dri = "/dev/dri";
    GDir* dir = g_dir_open(dri, 0, nullptr);
    if (!dir) return false;
    bool any = false;
    while (const char* name = g_dir_read_name(dir)) {
      if (!g_str_has_prefix(name, "renderD")) continue;
      g_autofree char* path = g_build_filename(dri, name, nullptr);
      if (g_access(path, R_OK | W_OK) == 0) {
        any = true;
        break;
      }
    }
    g_dir_close(dir);
    return any;
  }();
  return found;
}

Result<std::unique_ptr<AppWebView>> make_app_web_view(CommandHook commands, const config::AppContext& context,
                                                      const WebViewOptions& options) {
  auto view = std::make_unique<WebView>(std::move(commands), context, options);
  if (auto built = view->build(); !built) return fail(built.error());
  return std::unique_ptr<AppWebView>(std::move(view));
}

}  // namespace mirel::platform
