#pragma once
#include <optional>
#include <string>

#include "main/json.hpp"
#include "main/result.hpp"
#include "net/session.hpp"

namespace mirel {

// One account-API request (blocking: run it on a thread of its own).
Result<Json> api_call(Session& session, const std::string& method, const std::string& path,
                      const std::optional<Json>& body);

}  // namespace mirel
