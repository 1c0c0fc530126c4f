#include "platform/gtk_app.hpp"

#include <gtk/gtk.h>

#include "platform/linux_keys.hpp"
#include "platform/webkit_view.hpp"

namespace mirel::platform {
namespace {

gboolean swallow_browser_keys(GtkWidget*, GdkEventKey* event, gpointer) {
  GdkModifierType mods = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  KeyPress key{gdk_keyval_to_lower(event->keyval), (mods & GDK_CONTROL_MASK) != 0, (mods & GDK_SHIFT_MASK) != 0,
               (mods & GDK_MOD1_MASK) != 0};
  return is_browser_shortcut(key) ? TRUE : FALSE;
}

gboolean swallow_zoom_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;
}

class GtkMainWindow final : public DesktopWindow {
 public:
  GtkMainWindow(const config::AppContext& context) : context_(context) {}
  ~GtkMainWindow() override {
    if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  }

  Result<void> build(CommandHook commands, const GuiOptions& options) {
    const config::WindowConfig& config = context_.windows.front();
    auto made = make_app_web_view(std::move(commands), context_,
                                  WebViewOptions{options.automation, options.report_load, options.api_origin});
    if (!made) return fail(made.error());
    web_ = std::move(made.value());

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), std::string(config.title).c_str());
    gtk_window_set_role(GTK_WINDOW(window_), std::string(config.label).c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(config.width), static_cast<int>(config.height));
    const config::Icon& icon = context_.icon;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                                 icon.width * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    g_object_unref(pixbuf);
    g_set_prgname(std::string(config::kPackageName).c_str());
    g_set_application_name(std::string(config::kProductName).c_str());

    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    GtkWidget* view = GTK_WIDGET(web_->view());
    gtk_box_pack_end(GTK_BOX(box_), view, TRUE, TRUE, 0);
    web_->set_window(window_);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), this);
    if (config.maximized) gtk_window_maximize(GTK_WINDOW(window_));
    web_->load_page();
    return {};
  }

  GtkWindow* window() override { return GTK_WINDOW(window_); }
  AppEvents& events() override { return web_->events(); }

  Result<void> setup_app() override {
    GtkWidget* menu = gtk_menu_bar_new();
    if (!menu) return fail("could not make the application menu");
    gtk_box_pack_start(GTK_BOX(box_), menu, FALSE, FALSE, 0);
    if (gtk_widget_get_parent(menu) != box_) return fail("could not install the application menu");
    // A menu bar with no items takes no room.
    gtk_widget_set_no_show_all(menu, TRUE);
    menu_ = menu;

    GtkWidget* view = GTK_WIDGET(web_->view());
    if (!view) {
      g_printerr("[mirel] could not reach the webview to release its accelerator keys\n");
      return {};
    }
    // Runs before the view's own handler, so the browser never sees these.
    g_signal_connect(view, "key-press-event", G_CALLBACK(swallow_browser_keys), nullptr);
    g_signal_connect(view, "scroll-event", G_CALLBACK(swallow_zoom_scroll), nullptr);
    return {};
  }

  void run() override {
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(web_->view()));
    gtk_main();
  }

 private:
  const config::AppContext& context_;
  std::unique_ptr<AppWebView> web_;
  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace

Result<void> init_gui() {
  // Without a GPU, WebKit's buffer-sharing renderer would only set up a
  // software GL in both processes (a quarter second at start) for a view
  // that paints without compositing anyway. A value the user set stands.
  if (!has_gpu_render_node()) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // The program takes no options: GTK gets none from the command line either.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  // Painting without compositing, WebKit's overlay scrollbars redraw the whole
  // window about sixty times a second while the pointer rests over a scrollable
  // area (the writer's, over the sheet), taking the time keys need; classic
  // scrollbars do not. Set before the web view reads the settings.
  if (!has_gpu_render_node()) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings && g_object_class_find_property(G_OBJECT_GET_CLASS(settings), "gtk-overlay-scrolling"))
      g_object_set(settings, "gtk-overlay-scrolling", FALSE, nullptr);
  }
  return {};
}

Result<std::unique_ptr<DesktopWindow>> make_main_window(CommandHook commands, const config::AppContext& context,
                                                        const GuiOptions& options) {
  if (context.windows.empty()) return fail("no window in the configuration");
  auto window = std::make_unique<GtkMainWindow>(context);
  if (auto built = window->build(std::move(commands), options); !built) return fail(built.error());
  return std::unique_ptr<DesktopWindow>(std::move(window));
}

}  // namespace mirel::platform
