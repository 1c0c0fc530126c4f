#pragma once
// The run's log: one file in the temporary folder, one line per event,
// opened, appended and closed for every line.
#include <optional>
#include <string>
#include <string_view>

namespace mirel {

std::string log_file_path();
// Appends "<unix ms> <message>\n"; never fails, callable from any thread.
void append_log_line(std::string_view message);
void log_web_line(std::string_view line);

// What a message becomes on its line: secrets hidden, CR/LF escaped.
std::string log_message_text(std::string_view message);
// "--- mirel started (v0.1.0, built B, debug=D) ---"
std::string start_line(std::string_view built, bool debug);
// Whole seconds of the executable's last-write time, or "unknown".
std::string built_value(const std::optional<std::string>& executable_path);
// Deletes the previous run's log; failures are ignored.
void reset_log_file();

}  // namespace mirel
