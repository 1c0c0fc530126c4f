#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"
#include "save/save_dialog.hpp"

namespace mirel {

// Decodes `data`, asks where to save and writes the file (blocking).
// Answers the chosen path, or null when the user cancelled. The folder of a
// saved file is remembered in `folder_file` for the next dialog.
Result<Json> save_export(SaveDialog& dialog, const std::string& filename, const std::string& data,
                         const std::optional<std::string>& folder_file);

// The longest name most file systems take.
inline constexpr std::size_t kMaxExportNameBytes = 255;
// The name offered in the dialog: the last path component of the server's
// suggestion without control characters, bidirectional controls, zero-width
// characters or line separators, cut to kMaxExportNameBytes between
// characters (keeping its extension), or "export" when nothing is left.
std::string suggested_export_name(const std::string& filename);

// Where the save dialog opens: the folder this user last saved an export in
// while it is still a folder, else the documents folder, else the home folder.
std::string export_start_folder(const std::optional<std::string>& remembered, const char* documents, const char* home);
// The remembered folder's file in the local data folder, or nothing without one.
std::optional<std::string> export_folder_file();

struct ExportFileType {
  std::string name;       // the extension upper-cased: "DOCX"
  std::string extension;  // as written: "docx"; "bin" for a name without "."
};
ExportFileType export_file_type(const std::string& filename);

}  // namespace mirel
