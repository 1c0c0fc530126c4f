#pragma once
#include <string>

#include "main/json.hpp"
#include "main/result.hpp"

namespace mirel {

// Where the web-font service lives and where its answers are cached.
struct FontService {
  std::string catalogue_url = "https://fonts.google.com/metadata/fonts";
  std::string css_origin = "https://fonts.googleapis.com";
  std::string file_prefix = "https://fonts.gstatic.com/";
};

// Both block: run them on a thread of their own.
Result<Json> font_catalogue(FontService& fonts);
Result<Json> font_css(FontService& fonts, const std::string& family);

}  // namespace mirel
