#pragma once
#include <string>

#include "main/json.hpp"
#include "main/result.hpp"
#include "platform/save_dialog.hpp"

namespace mirel {

// Decodes `data`, asks where to save and writes the file (blocking).
Result<Json> save_export(platform::SaveDialog& dialog, const std::string& filename, const std::string& data);

}  // namespace mirel
