/*
 * Both commands answer with an error at once, without reading their arguments.
 */
#include "fonts/fonts.hpp"

namespace mirel {

Result<Json> font_catalogue(FontService&) { return fail("font_catalogue is not available yet"); }
Result<Json> font_css(FontService&, const std::string&) { return fail("font_css is not available yet"); }

}  // namespace mirel
