#pragma once
// The account session held natively for the whole run: tokens, the API base
// URL and the document sessions' signing keys. Each field has its own lock;
// no operation holds two of them at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/json.hpp"
#include "core/poison.hpp"
#include "core/result.hpp"

namespace mirel::net {

inline constexpr std::string_view kSessionPoisoned = "session state poisoned";
inline constexpr std::size_t kMaxSigningKeys = 16;

// Seeded afresh for each run, so which key gives way in a full map is not
// predictable from the ids.
struct SeededHash {
  std::size_t operator()(const std::string& s) const noexcept;
};
using SigningKeys = std::unordered_map<std::string, std::string, SeededHash>;

class Session {
 public:
  Session();
  explicit Session(std::string base_url);

  PoisonLock<std::optional<std::string>> access_token;
  PoisonLock<std::optional<std::string>> refresh_token;
  PoisonLock<std::string> base_url;
  PoisonLock<SigningKeys> signing_keys;
  // Moves on whenever the credentials are cleared (sign-out, a change of
  // origin): an answer requested before then captures nothing. `changing`
  // counts the changes under way, during which no request reads the fields.
  std::atomic<std::uint64_t> epoch{0};
  std::atomic<unsigned> changing{0};
};

// Marks a change of origin or sign-in for its lifetime: the epoch moves on
// at its start, and requests wait until it is over to read the fields.
class SessionChange {
 public:
  explicit SessionChange(Session& session);
  ~SessionChange();
  SessionChange(const SessionChange&) = delete;
  SessionChange& operator=(const SessionChange&) = delete;

 private:
  Session& session_;
};

// What one request goes out with: a base URL and a token from the same
// moment of the session, and the epoch that its captures count for.
struct RequestCredentials {
  std::uint64_t epoch = 0;
  std::string base_url;
  std::optional<std::string> access_token;
};
Result<RequestCredentials> request_credentials(Session& session);

// The field held until the guard goes, or "session state poisoned".
template <class T>
Result<typename PoisonLock<T>::Guard> lock_session(PoisonLock<T>& field) {
  auto guard = field.lock();
  if (!guard) return fail(std::string(kSessionPoisoned));
  return std::move(*guard);
}

// A copy of the field's value, taken under its lock.
template <class T>
Result<T> copy_field(PoisonLock<T>& field) {
  auto guard = lock_session(field);
  if (!guard) return fail(guard.error());
  return T(**guard);
}

// Stores the tokens and signing key that a 2xx answer carries at its top
// level, if the session is still the one of `epoch`. Tokens holding control
// characters are refused.
Result<void> capture_credentials(Session& session, const Json& answer, std::uint64_t epoch);
// Whether a token would break a header line (C0 controls and DEL).
bool has_control_character(std::string_view text);
// Clears the access token, the refresh token and the signing keys, as one
// change of the session; the base URL stays.
Result<void> clear_credentials(Session& session);
// The same within a change that the caller holds.
Result<void> clear_credential_fields(Session& session);
// The key stored for a document session, exact id match.
Result<std::optional<std::string>> signing_key_for(Session& session, const std::string& session_id);

}  // namespace mirel::net

namespace mirel {
using net::Session;
}  // namespace mirel
