#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"
#include "net/session.hpp"

namespace mirel {

// One account-API call with the session's token, one renewal on a 401, and
// the tokens and keys of the answer captured and removed (blocking: run it
// on a thread of its own).
Result<Json> api_call(Session& session, const std::string& method, const std::string& path,
                      const std::optional<Json>& body);

namespace net {

// Larger answers fail the call rather than fill memory.
inline constexpr std::size_t kMaxAnswerBytes = 32u * 1024 * 1024;

struct ApiAnswer {
  std::uint16_t status = 0;
  Json body;  // {} when the answer had no JSON body
};

// One exchange, no retries; an error only when no answer came.
Result<ApiAnswer> send_api_request(const std::string& base_url, const std::string& path, const std::string& method,
                                   const std::optional<std::string>& bearer, const Json& body);
std::string refresh_token_key();
// "401 Unauthorized"; "299 <unknown status code>" for numbers without a phrase.
std::string status_text(unsigned status);
// {"__mirel_error":true,"body":...,"status":N}
std::string api_error_text(const ApiAnswer& answer);

}  // namespace net
}  // namespace mirel
