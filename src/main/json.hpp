#pragma once
#include <nlohmann/json.hpp>

namespace mirel {
// Keys in ascending byte order at every level, as the shell writes JSON.
using Json = nlohmann::json;
}  // namespace mirel
