/*
 * Takes an export as base64 text, asks the user where to put it and writes it there. save_export
 * runs the whole path: decode, clean the suggested name, claim the dialog, pick a start folder,
 * ask, write, and remember the folder for next time. The one piece of shared state is dialog_open,
 * which DialogTurn claims and gives back, so exports on several threads cannot show two dialogs at
 * once.
 */
#include "save/save_export.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <atomic>

#include "core/codec.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "core/log.hpp"

namespace mirel {

namespace {

// The code point at `i` of valid UTF-8 and the length of its encoding.
char32_t code_point_at(const std::string& s, std::size_t i, std::size_t& length) {
  // Bytes are read as unsigned since plain char may be signed. Continuation bytes add six bits
  // each: E2 80 AE gives 2 << 12 | 0 << 6 | 0x2E, U+202E. There is no length check, so `s` must be
  // valid UTF-8 and `i` the start of a character.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  if (c < 0x80) return length = 1, c;
  if (c < 0xe0) return length = 2, static_cast<char32_t>((c & 0x1f) << 6 | (b(1) & 0x3f));
  if (c < 0xf0) return length = 3, static_cast<char32_t>((c & 0x0f) << 12 | (b(1) & 0x3f) << 6 | (b(2) & 0x3f));
  return length = 4, static_cast<char32_t>((c & 0x07) << 18 | (b(1) & 0x3f) << 12 | (b(2) & 0x3f) << 6 | (b(3) & 0x3f));
}

// Characters that hide or reorder what the dialog shows of a name: controls,
// bidirectional controls, zero-width characters and line separators.
bool hidden_in_names(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || (c >= 0x200b && c <= 0x200f) ||
         (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x2069) || c == 0xfeff;
}

// The longest prefix of `s` of at most `max` bytes that ends between characters.
std::string_view utf8_prefix(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s;
  // s[end] is the first byte left out; if it continues a character, the cut moves back. Example:
  // 61 C3 A9 with max 2 steps back to 1 and keeps just the "a".
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xc0) == 0x80) --end;
  return s.substr(0, end);
}

bool is_folder(const std::string& path) {
  struct stat st {};
  // A relative path is refused, as its meaning would depend on the working directory. stat follows
  // links, so a link to a folder counts.
  return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One save dialog at a time: a second export while one is open is refused.
std::atomic<bool> dialog_open{false};

class DialogTurn {
 public:
  // exchange sets the flag and returns the old value in one step, so of two threads arriving
  // together just one sees false and gets the turn.
  DialogTurn() : taken_(!dialog_open.exchange(true)) {}
  ~DialogTurn() { release(); }
  DialogTurn(const DialogTurn&) = delete;
  DialogTurn& operator=(const DialogTurn&) = delete;
  bool taken() const { return taken_; }
  // Clearing taken_ matters after an early release: the destructor must not free a turn that
  // another thread has taken since.
  void release() {
    if (taken_) dialog_open = false;
    taken_ = false;
  }

 private:
  bool taken_;
};

std::optional<std::string> remembered_export_folder(const std::optional<std::string>& file) {
  if (!file) return std::nullopt;
  auto text = read_own_file(*file, 4096);
  // A NUL would cut the path short once it is passed on as a C string.
  if (!text || text->find('\0') != std::string::npos) return std::nullopt;
  return text;
}

void remember_export_folder(const std::optional<std::string>& file, const std::string& saved_path) {
  auto cut = saved_path.find_last_of('/');
  if (!file || cut == std::string::npos) return;
  // "/home/u/a.docx" gives "/home/u"; "/a.docx" has its slash at 0 and gives "/" instead of an
  // empty string.
  std::string folder = cut == 0 ? "/" : saved_path.substr(0, cut);
  if (auto parent = file->find_last_of('/'); parent != std::string::npos && parent > 0)
    g_mkdir_with_parents(file->substr(0, parent).c_str(), 0700);
  (void)replace_file(*file, folder, false);  // not remembered: the next dialog opens in the documents folder
}

}  // namespace

std::optional<std::string> export_folder_file() {
  auto data = local_data_folder();
  if (!data) return std::nullopt;
  return *data + "/export-folder";
}

std::string export_start_folder(const std::optional<std::string>& remembered, const char* documents, const char* home) {
  if (remembered && is_folder(*remembered)) return *remembered;
  if (documents && is_folder(documents)) return documents;
  if (home && is_folder(home)) return home;
  return {};
}

std::string suggested_export_name(const std::string& filename) {
  // The name comes from the server: it must not steer the dialog elsewhere.
  auto cut = filename.find_last_of("/\\");
  // "a/b\c.txt" gives "c.txt"; "reports/" leaves nothing and ends up as "export".
  std::string last = cut == std::string::npos ? filename : filename.substr(cut + 1);
  std::string clean = utf8_lossy(last);
  std::string out;
  out.reserve(clean.size());
  for (std::size_t i = 0, length = 0; i < clean.size(); i += length) {
    char32_t c = code_point_at(clean, i, length);
    if (!hidden_in_names(c)) out.append(clean, i, length);
  }
  if (out.empty() || out == "." || out == "..") return "export";
  if (out.size() > kMaxExportNameBytes) {
    // Cut the stem, not the type: the name stays what the file is.
    auto dot = out.rfind('.');
    // An extension counts up to 16 bytes with its dot, and not when the dot leads the name.
    // Example: 300 bytes ending in ".docx" keep those 5 and cut the stem from 295 to 250, 255 in
    // all. Both views point into `out`, so the new string is complete before it replaces the old
    // one.
    std::string_view extension = dot != std::string::npos && dot > 0 && out.size() - dot <= 16
                                     ? std::string_view(out).substr(dot)
                                     : std::string_view();
    std::string_view stem = std::string_view(out).substr(0, out.size() - extension.size());
    out = std::string(utf8_prefix(stem, kMaxExportNameBytes - extension.size())) + std::string(extension);
  }
  return out;
}

ExportFileType export_file_type(const std::string& filename) {
  auto dot = filename.rfind('.');
  // "report.tar.gz" gives "gz" and "GZ"; "report" gives "bin" and "BIN".
  std::string ext = dot == std::string::npos ? "bin" : filename.substr(dot + 1);
  // Full Unicode upper-casing: the sharp s becomes "SS".
  gchar* upper = g_utf8_strup(ext.c_str(), static_cast<gssize>(ext.size()));
  ExportFileType type{upper ? upper : ext, ext};
  g_free(upper);
  return type;
}

Result<Json> save_export(SaveDialog& dialog, const std::string& filename, const std::string& data,
                         const std::optional<std::string>& folder_file) {
  // Decoding comes first, so broken data fails before the user is asked anything.
  auto bytes = base64_decode(data);
  if (!bytes) return fail("could not decode the export: " + bytes.error());

  std::string name = suggested_export_name(filename);
  ExportFileType type = export_file_type(name);
  DialogTurn turn;
  if (!turn.taken()) return fail("could not show the save dialog: another save dialog is open");
  std::string folder = export_start_folder(remembered_export_folder(folder_file),
                                           g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir());
  auto chosen = dialog.choose(SaveRequest{name, folder, type.name, "*." + type.extension});
  // Given back before the write, so a slow disk does not hold up another export's dialog.
  turn.release();
  if (!chosen) return fail("could not show the save dialog: " + chosen.error());
  if (!chosen.value()) return Json(nullptr);
  const std::string& path = *chosen.value();

  auto written = replace_file(path, bytes.value());
  if (!written) return fail("could not write the file: " + written.error());
  remember_export_folder(folder_file, path);

  // A path may hold bytes that are not UTF-8, which JSON cannot carry. The file is written under
  // the original path; this copy is for the log and the answer.
  std::string shown = utf8_lossy(path);
  append_log_line("[export] wrote " + std::to_string(bytes->size()) + " bytes to " + shown);
  return Json(shown);
}

}  // namespace mirel
