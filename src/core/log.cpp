#include "core/log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/files.hpp"

namespace mirel {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

// Replaces the text that follows `marker` up to the first character in `stops`.
// `marker` is matched without regard to ASCII case: servers and the page
// may write "/Invitations/" as well.
std::size_t find_ignoring_case(const std::string& s, std::string_view marker, std::size_t from) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = from; i + marker.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < marker.size() && lower(s[i + k]) == lower(marker[k])) ++k;
    if (k == marker.size()) return i;
  }
  return std::string::npos;
}

void hide_after(std::string& s, std::string_view marker, std::string_view stops) {
  std::size_t pos = 0;
  while ((pos = find_ignoring_case(s, marker, pos)) != std::string::npos) {
    std::size_t begin = pos + marker.size();
    std::size_t end = s.find_first_of(stops, begin);
    if (end == std::string::npos) end = s.size();
    if (end > begin) s.replace(begin, end - begin, kEllipsis);
    pos = begin + (end > begin ? kEllipsis.size() : 0);
  }
}

// "scheme://user:password@host" keeps the host alone: a user part is a credential.
void hide_user_parts(std::string& s) {
  std::size_t pos = 0;
  while ((pos = s.find("://", pos)) != std::string::npos) {
    std::size_t begin = pos + 3;
    std::size_t end = s.find_first_of("/?# \t\r\n\"'<>", begin);
    if (end == std::string::npos) end = s.size();
    std::size_t at = s.rfind('@', end);
    if (at != std::string::npos && at >= begin && at < end) {
      s.replace(begin, at - begin, kEllipsis);
      end = begin + kEllipsis.size() + (end - at);
    }
    pos = end;
  }
}

}  // namespace

std::string log_file_path() { return temp_folder() + "/mirel-app.log"; }

std::string log_message_text(std::string_view message) {
  std::string s(message);
  // Invitation and share tokens, and document-session ids, are credentials.
  hide_after(s, "/invitations/", "/?# \t\r\n\"");
  hide_after(s, "/public/shares/", "/?# \t\r\n\"");
  hide_after(s, "session=", "&# \t\r\n\"");
  hide_after(s, "signing key for session ", " \t\r\n");
  hide_user_parts(s);
  // One event is one line, and no line carries a control sequence to a
  // terminal that shows the log: every C0 and C1 control and DEL is escaped.
  static constexpr char kHex[] = "0123456789abcdef";
  auto escaped = [](unsigned code) { return std::string("\\u00") + kHex[code >> 4] + kHex[code & 15]; };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c == 0x7f) out += escaped(c);
    else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
             static_cast<unsigned char>(s[i + 1]) <= 0x9f)
      out += escaped(static_cast<unsigned char>(s[++i]));
    else out += static_cast<char>(c);
  }
  return out;
}

void append_log_line(std::string_view message) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  if (ms < 0) ms = 0;
  std::string line = std::to_string(ms);
  line += ' ';
  line += log_message_text(message);
  line += '\n';
  // The folder may be shared: a FIFO must not block us, and a file that is
  // not ours, or not a regular file, is not written to (the line is dropped).
  int fd = ::open(log_file_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return;
  }
  // One write per line, so concurrent lines never interleave within a line.
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void log_web_line(std::string_view line) {
  std::string message = "[web] ";
  message += line;
  append_log_line(message);
}

std::string start_line(std::string_view built, bool debug) {
  std::string s = "--- mirel started (v0.1.0, built ";
  s += built;
  s += ", debug=";
  s += debug ? "true" : "false";
  s += ") ---";
  return s;
}

std::string built_value(const std::optional<std::string>& executable_path) {
  if (!executable_path) return "unknown";
  struct stat st {};
  if (::stat(executable_path->c_str(), &st) != 0) return "unknown";
  if (st.st_mtim.tv_sec < 0) return "unknown";
  return std::to_string(static_cast<long long>(st.st_mtim.tv_sec));
}

void reset_log_file() { ::unlink(log_file_path().c_str()); }

}  // namespace mirel
