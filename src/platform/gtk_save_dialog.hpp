#pragma once
#include <memory>

#include "save/save_dialog.hpp"

typedef struct _GtkWindow GtkWindow;

namespace mirel::platform {

// GTK's file chooser, run on the main thread for a waiting task.
std::unique_ptr<SaveDialog> make_gtk_save_dialog(GtkWindow* parent);

}  // namespace mirel::platform
