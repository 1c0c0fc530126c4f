/*
 * Resets the log file, writes one start line and exits.
 */
#include "main/log.hpp"
#include "platform/folders.hpp"

int main() {
  mirel::reset_log_file();
  mirel::append_log_line(mirel::start_line(mirel::built_value(mirel::platform::executable_path()), MIREL_DEBUG_BUILD));
  return 0;
}
