// Placeholder for the GTK application backend.
namespace mirel::platform {
int gtk_placeholder() { return 0; }
}
