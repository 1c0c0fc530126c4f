#pragma once
#include <cstddef>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"
#include "platform/save_dialog.hpp"

namespace mirel {

// Decodes `data`, asks where to save and writes the file (blocking).
// Answers the chosen path, or null when the user cancelled.
Result<Json> save_export(platform::SaveDialog& dialog, const std::string& filename, const std::string& data);

// The longest name most file systems take.
inline constexpr std::size_t kMaxExportNameBytes = 255;
// The name offered in the dialog: the last path component of the server's
// suggestion without control characters, bidirectional controls, zero-width
// characters or line separators, cut to kMaxExportNameBytes between
// characters (keeping its extension), or "export" when nothing is left.
std::string suggested_export_name(const std::string& filename);

struct ExportFileType {
  std::string name;       // the extension upper-cased: "DOCX"
  std::string extension;  // as written: "docx"; "bin" for a name without "."
};
ExportFileType export_file_type(const std::string& filename);

}  // namespace mirel
