/*
 * Builds the data folder's path without creating it, and finds the running program through /proc.
 */
#include <glib.h>
#include <unistd.h>

#include <climits>

#include "core/folders.hpp"

namespace mirel {

std::optional<std::string> local_data_folder() {
  const char* base = g_get_user_data_dir();
  if (!base || !*base) return std::nullopt;
  return std::string(base) + "/app.mirel.desktop";
}

std::optional<std::string> executable_path() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  // readlink cuts silently, so a full buffer counts as failure; it adds no terminator either.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace mirel
