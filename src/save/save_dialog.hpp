#pragma once
#include <optional>
#include <string>

#include "core/result.hpp"

namespace mirel {

struct SaveRequest {
  std::string suggested_name;
  std::string folder;          // where the dialog opens; empty for the dialog's own choice
  std::string filter_name;     // "DOCX"; empty for no filter
  std::string filter_pattern;  // "*.docx"
};

// The native save dialog. `choose` blocks the calling thread (never the
// main thread) until the user answers: the chosen path, nothing on cancel,
// or an error when the dialog could not be shown.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  virtual Result<std::optional<std::string>> choose(const SaveRequest& request) = 0;
};

}  // namespace mirel
