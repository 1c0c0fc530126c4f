#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "core/clock.hpp"
#include "core/json.hpp"
#include "core/poison.hpp"
#include "core/result.hpp"

namespace mirel {

// Where the web-font service lives and where its answers are cached.
struct FontService {
  std::string catalogue_url = "https://fonts.google.com/metadata/fonts";
  std::string css_origin = "https://fonts.googleapis.com";
  std::string file_prefix = "https://fonts.gstatic.com/";
  // One deadline per request, covering connect, redirects and the whole body.
  std::chrono::milliseconds timeout{20000};
  // One deadline for a whole font_css call: the stylesheet and all of its files.
  std::chrono::milliseconds css_deadline{60000};
  Clock* clock = nullptr;                   // the system clock when unset
  std::optional<std::string> cache_folder;  // tests: in place of the local data folder
  // Family name to the CSS answered for it, for the rest of the process.
  PoisonLock<std::map<std::string, std::string>> css_memory;
};

// Both block: run them on a thread of their own.
// The catalogue's answer is the families' text exactly as the cache file holds it.
Result<JsonText> font_catalogue(FontService& fonts);
Result<Json> font_css(FontService& fonts, const std::string& family);

}  // namespace mirel
