/*
 * Lets a worker thread ask for a save location and wait while GTK's native file chooser runs on
 * the main thread. The caller queues a heap-allocated job and blocks on its future; the main
 * thread opens the chooser, and the response handler fulfils the promise. This needs the main loop
 * to be running.
 */
#include "platform/gtk_save_dialog.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "platform/callback_guard.hpp"

namespace mirel::platform {
namespace {

using Answer = Result<std::optional<std::string>>;

// Has one owner at a time: choose makes it, then on_response frees it if the dialog was shown, or
// show_dialog if it was not.
struct DialogJob {
  GtkWindow* const* parent;  // read on the main thread, where it is cleared
  SaveRequest request;
  std::promise<Answer> answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes the job back before anything else, so it is freed even when the guarded body throws.
  std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(data));
  guarded("the save dialog's answer", [&] {
    if (response == GTK_RESPONSE_ACCEPT) {
      g_autofree char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      if (path) job->answer.set_value(std::optional<std::string>(path));
      else job->answer.set_value(fail("the chosen location is not a local file"));
    } else {
      // Cancelling is a success with no path, so callers can tell it from an error.
      job->answer.set_value(std::optional<std::string>());
    }
  });
  // Drops the reference that gtk_file_chooser_native_new handed to open_dialog.
  g_object_unref(dialog);
}

// Shows the dialog; false when it could not be made (the job is still ours then).
bool open_dialog(DialogJob* job);

gboolean show_dialog(gpointer data) {
  auto* job = static_cast<DialogJob*>(data);
  bool shown = false;
  guarded("the save dialog", [&] { shown = open_dialog(job); });
  if (!shown) {
    guarded("the save dialog", [&] { job->answer.set_value(fail("the save dialog could not be shown")); });
    delete job;
  }
  return G_SOURCE_REMOVE;
}

bool open_dialog(DialogJob* job) {
  GtkWindow* parent = *job->parent;
  // A window that is not visible is not used as the parent; the dialog then opens without one.
  if (parent && !gtk_widget_get_visible(GTK_WIDGET(parent))) parent = nullptr;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Save As", parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  if (!dialog) return false;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!job->request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, job->request.folder.c_str());
  if (!job->request.suggested_name.empty())
    gtk_file_chooser_set_current_name(chooser, job->request.suggested_name.c_str());
  if (!job->request.filter_name.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, job->request.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, job->request.filter_pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), job);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return true;
}

class GtkSaveDialog final : public SaveDialog {
 public:
  explicit GtkSaveDialog(GtkWindow* parent) : parent_(parent) {
    if (parent_) g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
  }

  Answer choose(const SaveRequest& request) override {
    // The dialog lives on the main thread; waiting there would never end.
    if (g_main_context_is_owner(g_main_context_default()))
      return fail("the save dialog was asked for on the main thread");
    // Passes the address of parent_, not its value, so a window that goes away while the job is
    // queued is read as null.
    auto* job = new DialogJob{&parent_, request, {}};
    // The future must be taken before the job is queued: from then on the main thread may answer
    // and delete the job at any moment.
    std::future<Answer> answer = job->answer.get_future();
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, show_dialog, job, nullptr);
    return answer.get();
  }

 private:
  GtkWindow* parent_;
};

}  // namespace

std::unique_ptr<SaveDialog> make_gtk_save_dialog(GtkWindow* parent) { return std::make_unique<GtkSaveDialog>(parent); }

}  // namespace mirel::platform
