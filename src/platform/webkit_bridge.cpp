/*
 * Carries the page's messages to the command hook and the shell's events to the page. A message
 * enters through the script handler, is checked against the view's address and the nonce, and
 * becomes a command, a listen check or a load mark. Its answer travels back through a reply object
 * that several threads may hold but the main thread alone uses. Answers and events pass through
 * the one main queue, which keeps their order. The bridge must be built before its content manager
 * is used, and attached before commands are accepted.
 */
#include "platform/webkit_bridge.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "core/codec.hpp"
#include "main/bridge_message.hpp"
#include "platform/callback_guard.hpp"
#include "platform/linux_origin.hpp"
#include "platform/main_queue.hpp"

namespace mirel::platform {
namespace {

// The page's side of the bridge (src/platform/bridge.js), embedded at build time.
extern "C" const char mirel_bridge_script_start[];
extern "C" const char mirel_bridge_script_end[];

// The length is the distance between the two symbols, so the embedded text needs no terminating
// zero.
std::string_view bridge_script() {
  return {mirel_bridge_script_start, static_cast<std::size_t>(mirel_bridge_script_end - mirel_bridge_script_start)};
}

// The search resumes after the inserted text, so a replacement that contains the mark is not
// replaced again. The mark must not be empty, as it would then match without end.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
  return s;
}

// Delivers one app event; the payload travels as an argument, never as script.
constexpr const char* kEmitBody =
    "const emit = window.__MIREL_EMIT__;"
    "if (typeof emit !== 'function') return false;"
    "emit(event, payload);"
    "return true;";

// The page's reply object of one call and its script context, let go on the main thread.
class ScriptReply {
 public:
  // Takes its own references, since a command may answer long after the signal handler has
  // returned.
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;
  ~ScriptReply() {
    // The last holder may let go on a worker thread, so the release is posted. The job captures
    // the two pointers and not this object, which is gone by the time it runs.
    main_queue().post([reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  // Main thread only.
  void answer(bool ok, const std::string& text) {
    if (ok) {
      // The text as a string, parsed by the bridge script in the page.
      GBytes* bytes = g_bytes_new_static(text.data(), text.size());
      // The bytes only borrow the text, which stays alive through this call as the caller's
      // argument.
      JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply_, text.c_str());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// One page call: answered exactly once on the main thread, with an error if
// the command lets go of its reply without answering.
ReplyOnce page_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  // Shared because the job queued below is a std::function, which must be copyable, and
  // ScriptReply is not.
  auto held = std::make_shared<ScriptReply>(reply, context);
  return ReplyOnce(
      [held = std::move(held)](Result<JsonText> result) mutable {
        std::string text = result ? std::move(result.value().text) : result.error();
        bool ok = result.ok();
        // An event posted before this answer keeps its place ahead of it: the queue is then not
        // empty, so the answer waits its turn even on the main thread.
        main_queue().run_or_post([held = std::move(held), ok, text = std::move(text)] { held->answer(ok, text); });
      },
      "the command ended without an answer");
}

class WebKitEvents final : public AppEvents {
 public:
  bool emit(std::string_view event, const std::string& payload_json) override {
    return emit_tracked(event, payload_json, [] {});
  }

  // True means the event was queued, not that the page got it. The taken callback runs at once on
  // the caller's thread if no view is attached, and otherwise later on the main thread, even when
  // delivery fails.
  bool emit_tracked(std::string_view event, const std::string& payload_json, std::function<void()> taken) override {
    if (!open_.load()) {
      taken();
      return false;
    }
    main_queue().post([this, name = std::string(event), payload = payload_json, taken = std::move(taken)]() mutable {
      // The view may have been detached between the check on the caller's thread and this turn of
      // the main loop.
      if (!view_) return taken();
      GVariantBuilder args;
      g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(name.c_str()));
      g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
      // The page has taken the event once its handlers have run.
      auto* done = new std::function<void()>(std::move(taken));
      // The C callback carries a single pointer, so the std::function moves to the heap and the
      // callback's unique_ptr takes it back and frees it.
      webkit_web_view_call_async_javascript_function(
          view_, kEmitBody, -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> taken(static_cast<std::function<void()>*>(data));
            g_autoptr(GError) error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            // The script's true or false is dropped: a page without the emit function, or a failed
            // call, still leads to the taken callback.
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
    // Closed first, so that other threads stop queueing events before the view is cleared.
    open_ = false;
    view_ = nullptr;
  }

 private:
  // Read by emitting threads without a lock, hence atomic; they never look at view_ themselves.
  std::atomic<bool> open_{false};
  WebKitWebView* view_ = nullptr;  // main thread only
};

class WebKitBridge final : public PageBridge {
 public:
  WebKitBridge(CommandHook commands, const config::AppContext& context, const BridgeOptions& options)
      : commands_(std::move(commands)), context_(context), options_(options), nonce_(random_hex(16)) {}

  ~WebKitBridge() override {
    events_.detach();
    // Null if build never ran. The signal handler holds a bare pointer to this bridge and the web
    // view may keep the manager alive, so it is disconnected before the reference is dropped.
    if (ucm_) {
      g_signal_handlers_disconnect_by_data(ucm_, this);
      g_object_unref(ucm_);
    }
  }

  Result<void> build();
  WebKitUserContentManager* content_manager() override { return ucm_; }
  AppEvents& events() override { return events_; }
  void attach(WebKitWebView* view) override {
    view_ = view;
    events_.attach(view);
  }
  void detach() override {
    events_.detach();
    view_ = nullptr;
  }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply, bool& answered);
  void report_load(const BridgeMessage& message, const ReplyOnce& answer);

  CommandHook commands_;
  // Held by reference: the context must outlive the bridge.
  const config::AppContext& context_;
  BridgeOptions options_;
  // Written into the page's script by build and passed to the reader of every message, so both
  // sides hold the same value for this bridge's life.
  std::string nonce_;
  WebKitEvents events_;
  WebKitUserContentManager* ucm_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

// Call once, before the content manager is handed out. On failure the manager already made is
// released by the destructor.
Result<void> WebKitBridge::build() {
  ucm_ = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, "mirel", nullptr))
    return fail("could not register the command bridge");
  // The part after the colons must equal the handler name registered above, or no message arrives
  // here.
  g_signal_connect(ucm_, "script-message-with-reply-received::mirel", G_CALLBACK(&WebKitBridge::on_message), this);
  std::string source = replace_all(std::string(bridge_script()), "@NONCE@", nonce_);
  source = replace_all(std::move(source), "@REPORT_LOAD@", options_.report_load ? "true" : "false");
  // Dumping as JSON quotes and escapes the origin, so it lands in the script as a string literal;
  // with none set, the bare word null is written.
  source = replace_all(std::move(source), "@API_ORIGIN@",
                       options_.api_origin.empty() ? "null" : Json(options_.api_origin).dump());
  std::string allow = std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  // Injected at document start, before the page's own scripts run, and only into top frames whose
  // address matches the null-terminated allow list.
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(ucm_, script);
  webkit_user_script_unref(script);
  return {};
}

// The answered flag tells who owes the reply: this handler while it is false, the ReplyOnce once
// it is true, even if the command then throws.
gboolean WebKitBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
  auto* self = static_cast<WebKitBridge*>(data);
  // The reply is answered exactly once, whatever goes wrong on the way.
  bool answered = false;
  guarded("a page message", [&] { self->handle_message(value, reply, answered); });
  // (the text is a literal: nothing here can throw again)
  if (!answered) webkit_script_message_reply_return_error_message(reply, kInvalidMessage.data());
  return TRUE;
}

void WebKitBridge::handle_message(JSCValue* value, WebKitScriptMessageReply* reply, bool& answered) {
  ReplyOnce answer = page_reply(reply, jsc_value_get_context(value));
  answered = true;  // from here on the reply answers, at the latest when it is let go
  // Only the app's own page, in the top frame that got the bridge, may command.
  if (!view_ || !is_app_uri(webkit_web_view_get_uri(view_)) || !jsc_value_is_string(value)) {
    answer(fail(std::string(kNotFromAppPage)));
    return;
  }
  g_autofree char* text = jsc_value_to_string(value);
  auto message = read_bridge_message(text ? text : "", nonce_);
  if (!message) {
    answer(fail(message.error()));
    return;
  }
  const std::string& name = message->command;
  switch (message->kind) {
    // Caught here so the page gets the exception's own text; left to the outer guard, it would see
    // only the general one about a missing answer.
    case BridgeKind::Invoke: try { commands_(name, message->args, answer);
      } catch (const std::exception& e) {
        answer(fail(e.what()));
      }
      break;
    // Nothing is registered on this side: the answer just tells the page whether it may listen,
    // null meaning yes. The right is judged by the first configured window, so the list must not
    // be empty.
    case BridgeKind::Listen: {
      const std::string_view window = context_.windows.front().label;
      if (name.empty()) answer(fail("event name must not be empty"));
      else if (!config::window_may_call(context_, window, "event|listen")) answer(fail("event.listen not allowed"));
      else answer(Json(nullptr));
      break;
    }
    case BridgeKind::Loaded:
    case BridgeKind::Painted: report_load(*message, answer); break;
  }
}

// The start-up benchmark's marks, on standard output.
void WebKitBridge::report_load(const BridgeMessage& message, const ReplyOnce& answer) {
  if (!options_.report_load) return answer(fail(std::string(kInvalidMessage)));
  const Json& args = message.args;
  // A missing or non-numeric time is printed as 0.000 and does not fail the call.
  double at = args.is_object() && args.contains("at") && args["at"].is_number() ? args["at"].get<double>() : 0;
  if (message.kind == BridgeKind::Loaded) {
    std::printf("dom-content-loaded %.3f\n", at);
  } else {
    std::string screen = args.is_object() && args.contains("screen") && args["screen"].is_string()
                             ? args["screen"].get<std::string>()
                             : "";
    // A screen's name is a short word; anything else is not printed.
    bool word = !screen.empty() && screen.size() <= 32 &&
                screen.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
                    std::string::npos;
    // A screen named "home" at 12.5 prints "screen-painted 12.500 home"; a name with a space or
    // line break prints "?", so each mark stays one line of three fields.
    std::printf("screen-painted %.3f %s\n", at, word ? screen.c_str() : "?");
  }
  // Output to a pipe is buffered, and a waiting reader would otherwise see the mark late.
  std::fflush(stdout);
  answer(Json(nullptr));
}

}  // namespace

Result<std::unique_ptr<PageBridge>> make_page_bridge(CommandHook commands, const config::AppContext& context,
                                                     const BridgeOptions& options) {
  auto bridge = std::make_unique<WebKitBridge>(std::move(commands), context, options);
  // A bridge that fails to build is destroyed on return, and the caller gets only the error.
  if (auto built = bridge->build(); !built) return fail(built.error());
  return std::unique_ptr<PageBridge>(std::move(bridge));
}

}  // namespace mirel::platform
