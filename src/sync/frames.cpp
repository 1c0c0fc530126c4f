/*
 * Validates the frame's UTF-8 before quoting it, because dump() throws on invalid bytes by
 * default.
 */
#include "sync/frames.hpp"

#include "core/codec.hpp"
#include "core/json.hpp"

namespace mirel {

std::optional<std::string> sync_message_payload(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  return Json(std::string(text)).dump();
}

}  // namespace mirel
