#pragma once
// The small commands the dispatcher runs at once on the main thread.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"
#include "main/credentials.hpp"
#include "net/session.hpp"

namespace mirel {

inline constexpr const char* kCredentialService = "app.mirel.desktop";

Result<Json> log_line(const std::string& line);
Result<Json> set_base_url(Session& session, const std::string& url);
Result<Json> clear_session(Session& session);
Result<Json> sign_envelope(Session& session, const std::string& session_id, const std::string& payload);
Result<Json> store_refresh_token(CredentialStore* store, const std::string& account, const std::string& token);
Result<Json> load_refresh_token(CredentialStore* store, const std::string& account);
Result<Json> clear_refresh_token(CredentialStore* store, const std::string& account);

// HMAC-SHA-256 of `message` under the key's bytes, as 64 lower-case hex digits.
std::string hmac_sha256_hex(std::string_view key, std::string_view message);

// Whether `origin` may serve as the account API's base URL: https anywhere,
// http only on this machine. The error says why not.
Result<std::string> check_base_url(const std::string& url);

}  // namespace mirel
