/*
 * Builds the GTK web view that shows the app's page and keeps it on the app's own origin.
 * make_app_web_view constructs a WebView and runs build(), which makes the web context, the bridge
 * and the settings before the view, since the view takes all three at creation. WebKit's signals
 * then reach static handlers, most of which find the WebView through `data`. Navigation and
 * new-window requests meet in hand_to_browser, which passes web links opened by the user to the
 * system's browser. GTK may destroy the view before the WebView goes, so on_destroy clears view_
 * for the destructor.
 */
#include "platform/webkit_view.hpp"

#include <glib/gstdio.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/folders.hpp"
#include "platform/callback_guard.hpp"
#include "platform/linux_origin.hpp"
#include "platform/webkit_bridge.hpp"
#include "platform/webkit_scheme.hpp"
#ifdef MIREL_TEST_BUILD
#include "platform/test_trace.hpp"
#endif

namespace mirel::platform {
namespace {

// The launch is asynchronous, so the window stays responsive meanwhile. The callback gets no user
// data and may therefore still arrive after the view has gone; a failure is logged and goes no
// further.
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

class WebView final : public AppWebView {
 public:
  WebView(CommandHook commands, const config::AppContext& context, const WebViewOptions& options)
      : commands_(std::move(commands)), context_(context), options_(options) {}

  // Either pointer can be null: bridge_ when build() failed early, view_ when build() failed or
  // on_destroy has already run. If the widget outlives this object, handlers left connected would
  // be called with a dangling pointer.
  ~WebView() override {
    if (bridge_) bridge_->detach();
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  }

  Result<void> build();
  WebKitWebView* view() override { return view_; }
  // Needs the bridge, so it is valid once build() has succeeded; make_app_web_view hands out no
  // object before that.
  AppEvents& events() override { return bridge_->events(); }
  void set_window(GtkWidget* window) override { window_ = window; }
  void load_page() override {
    // No slash is added between the host and the content path, so the path has to bring its own.
    // front() needs at least one configured window.
    std::string uri = std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost);
    uri += context_.windows.front().content;
    webkit_web_view_load_uri(view_, uri.c_str());
  }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer);
  static void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer);
  static void on_close(WebKitWebView*, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data);

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data);

  static gboolean trim_context_menu(WebKitContextMenu* menu);
  static bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  static void hand_to_browser(WebKitNavigationAction* action);

  // Moved into the bridge by build() and not to be called from here afterwards.
  CommandHook commands_;
  const config::AppContext& context_;
  WebViewOptions options_;
  std::unique_ptr<PageBridge> bridge_;
  WebKitWebView* view_ = nullptr;
  // Borrowed, and null until set_window; on_close does nothing while it is null.
  GtkWidget* window_ = nullptr;
  bool handed_to_automation_ = false;
};

WebKitWebsiteDataManager* make_data_manager() {
  // Web storage ("mirel.token", recent colours) must outlive the run.
  auto data = local_data_folder();
  // Without a data folder the view still works, but its storage stays in memory and is gone at
  // exit.
  if (!data) return webkit_website_data_manager_new_ephemeral();
  std::string base = *data + "/webview";
  g_autofree char* cache =
      g_build_filename(g_get_user_cache_dir(), std::string(config::kIdentifier).c_str(), "webview", nullptr);
  return webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache, nullptr);
}

// Meant to run once per object, since it moves commands_ away. On failure the caller drops the
// object, and the destructor copes with whatever was made by then.
Result<void> WebView::build() {
  WebKitWebsiteDataManager* data_manager = make_data_manager();
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  if (!web_context) return fail("could not make the web context");
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Registered before a view exists, so the scheme is known when load_page asks for the first
  // page.
  register_app_scheme(web_context, context_);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(&WebView::on_automation_started), this);
  }

#ifdef MIREL_TEST_BUILD
  // The wrapping has to come before commands_ is moved into the bridge below.
  commands_ = traced_commands(std::move(commands_));
#endif
  // The bridge precedes the view because a view's content manager can be set only at creation.
  auto bridge =
      make_page_bridge(std::move(commands_), context_, BridgeOptions{options_.report_load, options_.api_origin});
  if (!bridge) {
    // No view will take over the context on this path, so its reference is dropped here.
    g_object_unref(web_context);
    return fail(bridge.error());
  }
  bridge_ = std::move(bridge.value());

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

  // The context, the content manager and the automation flag are construct-only properties, so
  // they cannot be set later. The new widget's reference is floating: the container it is packed
  // into takes it over, and view_ is a plain borrowed pointer.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       bridge_->content_manager(), "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(web_context);  // the view keeps it
  if (!view_) return fail("could not make the web view");

  // The destructor disconnects by data, so a handler added here must pass `this` to be covered by
  // it.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebView::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&WebView::on_create), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&WebView::on_context_menu), this);
  g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(&WebView::on_zoom_changed), this);
  g_signal_connect(view_, "close", G_CALLBACK(&WebView::on_close), this);
  g_signal_connect(view_, "destroy", G_CALLBACK(&WebView::on_destroy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WebView::on_web_process_terminated), this);
#ifdef MIREL_TEST_BUILD
  trace_view(view_);
#endif
  bridge_->attach(view_);
  return {};
}

// TRUE tells WebKit that the decision is handled here and its default must not run. `decided`
// stays false when decide_policy does not finish, and ignoring the decision then blocks the load.
gboolean WebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  // A decision that cannot be made is a refusal.
  bool decided = false;
  guarded("a navigation decision", [&] { decided = decide_policy(decision, type); });
  if (!decided) webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Each path settles the decision with use or ignore before returning true. Example: a clicked link
// that is_app_uri rejects goes to hand_to_browser and is then ignored, so the page stays where it
// is. A new-window action takes that path even for an app URI.
bool WebView::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Nothing is ever downloaded into the app's window.
    if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
      webkit_policy_decision_ignore(decision);
    else webkit_policy_decision_use(decision);
    return true;
  }
  // The two decision types left at this point both carry a navigation policy decision, which makes
  // the cast valid.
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

// Shared by decide_policy and on_create. Both conditions are needed: a script that navigates by
// itself has no user gesture and is refused even when its target is a web link.
void WebView::hand_to_browser(WebKitNavigationAction* action) {
  const char* uri = action ? webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)) : nullptr;
  if (is_web_link(uri) && webkit_navigation_action_is_user_gesture(action)) open_in_browser(uri);
  else std::fprintf(stderr, "[mirel] refused to navigate away from the app\n");
}

GtkWidget* WebView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  // window.open and target=_blank: never a view of ours; a web address the
  // user opened goes to the system's browser.
  guarded("a new-window request", [&] { hand_to_browser(action); });
  // Null tells WebKit that no view was made, so the request ends here.
  return nullptr;
}

gboolean WebView::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return guarded("the context menu", gboolean(TRUE), [&] { return trim_context_menu(menu); });
}

gboolean WebView::trim_context_menu(WebKitContextMenu* menu) {
  // Keep the editing entries; drop the browser's own (history, reload, new
  // windows, downloads) that would take the page away.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  // The loop walks a copy because removing an item changes the menu's own list. The copy is
  // shallow: freeing it releases the links and leaves the items to the menu.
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
      // Test builds keep this entry, as build() turns the developer extras on there.
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
#endif
        webkit_context_menu_remove(menu, item);
        break;
      default: break;
    }
  }
  g_list_free(items);
  // Separators survive the loop above, so a menu without real entries may still not be empty.
  // Example: Back, Reload and a separator leave just the separator, `any` stays false and no menu
  // opens.
  bool any = false;
  for (GList* l = webkit_context_menu_get_items(menu); l && !any; l = l->next)
    any = !webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(l->data));
  return any ? FALSE : TRUE;  // TRUE: no menu at all
}

// Setting the level raises this notification again. Example: a change to 1.2 is set back to 1.0,
// and the second call finds 1.0 and stops the cycle.
void WebView::on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
  // The app is laid out for its own size; no zoom from any gesture.
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

void WebView::on_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  if (self->window_) gtk_widget_destroy(self->window_);
}

// view() answers null from here on, and the destructor leaves the dead widget alone. bridge_ needs
// no check because build() connects this signal after storing the bridge.
void WebView::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebView*>(data);
  self->bridge_->detach();
  self->view_ = nullptr;
}

// A termination asked for through the API is left alone, as a reload would undo it.
void WebView::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // A crashed page leaves an empty window; bring the app back.
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
}

// The connect stands outside the guard, so the driver can still ask for a view if naming the app
// fails. `data` is the WebView, passed on to the next handler.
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
  // The flag is not reset, so a later session in the same run gets null too.
  self->handed_to_automation_ = true;
  return self->view_;
}

}  // namespace

// True when the machine offers a GPU render node; without one WebKit's
// compositor runs its GL in software, slow to set up and heavy on memory.
// Looked up once: start-up asks twice (the environment, then the view's settings).
bool has_gpu_render_node() {
  // The first call's answer is kept for the whole process, so a device or permission that appears
  // later goes unnoticed.
  static const bool found = [] {
    const char* dri = "/dev/dri";
    GDir* dir = g_dir_open(dri, 0, nullptr);
    if (!dir) return false;
    bool any = false;
    while (const char* name = g_dir_read_name(dir)) {
      // A name such as "renderD128" counts, "card0" does not.
      if (!g_str_has_prefix(name, "renderD")) continue;
      g_autofree char* path = g_build_filename(dri, name, nullptr);
      // A node this user cannot both read and write is passed over, and the search goes on.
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
  // Construction and build() are separate because a constructor cannot return a Result.
  auto view = std::make_unique<WebView>(std::move(commands), context, options);
  if (auto built = view->build(); !built) return fail(built.error());
  return std::unique_ptr<AppWebView>(std::move(view));
}

}  // namespace mirel::platform
