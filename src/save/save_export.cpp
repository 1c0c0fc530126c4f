#include "save/save_export.hpp"

#include <glib.h>

#include "main/log.hpp"
#include "save/codec.hpp"
#include "save/files.hpp"

namespace mirel {

std::string suggested_export_name(const std::string& filename) {
  // The name comes from the server: it must not steer the dialog elsewhere.
  auto cut = filename.find_last_of("/\\");
  std::string last = cut == std::string::npos ? filename : filename.substr(cut + 1);
  std::string clean = utf8_lossy(last);
  std::string out;
  out.reserve(clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i) {
    auto c = static_cast<unsigned char>(clean[i]);
    if (c < 0x20 || c == 0x7f) continue;
    // C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
    if (c == 0xc2 && i + 1 < clean.size() && static_cast<unsigned char>(clean[i + 1]) <= 0x9f) {
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  if (out.empty() || out == "." || out == "..") return "export";
  return out;
}

ExportFileType export_file_type(const std::string& filename) {
  auto dot = filename.rfind('.');
  std::string ext = dot == std::string::npos ? "bin" : filename.substr(dot + 1);
  // Full Unicode upper-casing: the sharp s becomes "SS".
  gchar* upper = g_utf8_strup(ext.c_str(), static_cast<gssize>(ext.size()));
  ExportFileType type{upper ? upper : ext, ext};
  g_free(upper);
  return type;
}

Result<Json> save_export(platform::SaveDialog& dialog, const std::string& filename, const std::string& data) {
  auto bytes = base64_decode(data);
  if (!bytes) return fail("could not decode the export: " + bytes.error());

  std::string name = suggested_export_name(filename);
  ExportFileType type = export_file_type(name);
  auto chosen = dialog.choose(platform::SaveRequest{name, type.name, "*." + type.extension});
  if (!chosen) return fail("could not show the save dialog: " + chosen.error());
  if (!chosen.value()) return Json(nullptr);
  const std::string& path = *chosen.value();

  auto written = replace_file(path, bytes.value());
  if (!written) return fail("could not write the file: " + written.error());

  std::string shown = utf8_lossy(path);
  append_log_line("[export] wrote " + std::to_string(bytes->size()) + " bytes to " + shown);
  return Json(shown);
}

}  // namespace mirel
