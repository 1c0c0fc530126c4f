// The program: the shared state, the page's commands and the desktop services put together
// behind the main window, and the event loop.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "config/app_config.hpp"
#include "core/folders.hpp"
#include "core/log.hpp"
#include "main/app.hpp"
#include "main/commands.hpp"
#include "main/dispatch.hpp"
#include "platform/gtk_app.hpp"
#include "platform/gtk_save_dialog.hpp"
#include "platform/secret_store.hpp"

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Ends the program with status 101, running no destructors or exit handlers. stderr is flushed
// first because _Exit need not do it.
[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

// What the context thread hands back: the context, or the text of the exception that prevented it.
// It is read only after the join.
struct ContextJob {
  std::optional<mirel::config::AppContext> context;
  std::string error;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // An exception that left a thread's start function would end the program without the message
  // that assemble_context prints, so it travels back as text.
  try {
    job->context = mirel::config::app_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

// Assembled on a short-lived thread with a generous stack, joined at once.
mirel::config::AppContext assemble_context() {
  // The thread writes into this local, which works because it is joined before the function
  // returns.
  ContextJob job{std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  // rc keeps the first failure of the two steps, so a refused stack size skips the creation and
  // ends in the same message.
  if (rc == 0) rc = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  // Linux allows 15 characters in a thread name; this one has 13.
  pthread_setname_np(thread, "mirel-context");
  pthread_join(thread, nullptr);
  if (!job.context)
    stop("failed to build the application context: " + (job.error.empty() ? "unknown error" : job.error));
  return std::move(*job.context);
}

// Outside test builds the arguments are ignored and the defaults returned. In test builds unknown
// arguments are skipped, and so is --font-origin without a value, while --api-origin without a
// usable one stops the program.
mirel::platform::GuiOptions parse_options([[maybe_unused]] int argc, [[maybe_unused]] char** argv,
                                          [[maybe_unused]] std::optional<std::string>& font_origin) {
  mirel::platform::GuiOptions options;
#ifdef MIREL_TEST_BUILD
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--automation") options.automation = true;
    else if (arg == "--report-load") options.report_load = true;
    else if (arg == "--api-origin") {
      if (i + 1 >= argc) stop("failed to start Mirel: --api-origin needs an origin");
      auto origin = mirel::check_base_url(argv[++i]);
      if (!origin) stop("failed to start Mirel: --api-origin: " + origin.error());
      // Keeps the form that check_base_url returned, not the raw argument.
      options.api_origin = *origin;
    } else if (arg == "--font-origin" && i + 1 < argc) font_origin = argv[++i];
  }
#endif
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  mirel::reset_log_file();
  mirel::append_log_line(mirel::start_line(mirel::built_value(mirel::executable_path()), MIREL_DEBUG_BUILD));

  std::optional<std::string> font_origin;
  auto options = parse_options(argc, argv, font_origin);
  std::unique_ptr<mirel::App> app;
  try {
    app = std::make_unique<mirel::App>();
  } catch (const std::exception& e) {
    stop(std::string("failed to start Mirel: ") + e.what());
  }
  // Done before make_main_window, which already calls load_page.
  if (!options.api_origin.empty()) {
    if (auto set = mirel::set_base_url(app->session, options.api_origin); !set)
      stop("failed to start Mirel: " + set.error());
  }
  // test builds only: the web-font service of a loopback test server
  if (font_origin) {
    // The origin is used as given, so it must come without a trailing slash, or these addresses
    // would get a double one.
    app->fonts.catalogue_url = *font_origin + "/metadata/fonts";
    app->fonts.css_origin = *font_origin;
    app->fonts.file_prefix = *font_origin + "/";
  }

  // Must outlive the window: the window keeps a reference to it, and the icon's pixbuf uses its
  // pixel bytes without copying them.
  static const mirel::config::AppContext context = assemble_context();

  // GTK has to be initialised before make_main_window creates its first widget.
  if (auto gui = mirel::platform::init_gui(); !gui) stop("failed to start Mirel: " + gui.error());
  auto window = mirel::platform::make_main_window(
      [&shared = *app](const std::string& name, const mirel::Json& args, mirel::Reply reply) {
        mirel::dispatch(shared, name, args, std::move(reply));
      },
      context, options);
  if (!window) stop("failed to start Mirel: " + window.error());
  auto save_dialog = mirel::platform::make_gtk_save_dialog((*window)->window());
  // The app only borrows these pointers. They are filled in before the event loop starts, and
  // their owners are never destroyed, since main leaves through _Exit.
  app->events = &(*window)->events();
  app->save_dialog = save_dialog.get();
  app->credentials = &mirel::platform::secret_store();

  if (auto setup = (*window)->setup_app(); !setup) stop("failed to set up Mirel: " + setup.error());
  (*window)->run();
  // Worker threads may still hold the app; end without tearing it down under them.
  std::fflush(nullptr);
  std::_Exit(0);
}
