/*
 * Keeps a session's tokens and signing keys consistent while several threads read and replace
 * them. Each field has its own lock, and two counters tie them together: SessionChange marks a
 * change in progress and raises the epoch. request_credentials uses both to take a matching URL
 * and token, and capture_credentials drops values from a call begun under an older epoch.
 */
#include "net/session.hpp"

#include <random>
#include <thread>

#include "core/log.hpp"

#ifndef MIREL_API_ORIGIN
#error "MIREL_API_ORIGIN must name the default account API origin"
#endif

namespace mirel::net {
namespace {

// Drawn once per process, because a string must hash alike for as long as any map using SeededHash
// lives. Two 32-bit draws fill the 64 bits.
std::uint64_t run_seed() {
  static const std::uint64_t seed = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  return seed;
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A text member of the answer, or nothing when it is missing or not a text.
const std::string* text_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  // Points into object, so it is valid only while that value lives unchanged.
  return it->get_ptr<const std::string*>();
}

// The epoch is compared under the field's lock, and clearing moves it on
// before it takes that lock: a stale capture is either refused here or
// cleared after.
Result<void> store_token(PoisonLock<std::optional<std::string>>& field, const std::string& value,
                         const Session& session, std::uint64_t epoch) {
  auto guard = lock_session(field);
  if (!guard) return fail(guard.error());
  // A stale value is dropped silently: the call still reports success.
  if (session.epoch.load() == epoch) **guard = value;
  return {};
}

}  // namespace

bool has_control_character(std::string_view text) {
  for (char c : text) {
    // Without the cast, a UTF-8 byte such as 0xE9 could be the negative char -23 and count as
    // below 0x20.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

std::size_t SeededHash::operator()(const std::string& s) const noexcept {
  std::uint64_t h = 0xCBF29CE484222325ull ^ run_seed();
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return static_cast<std::size_t>(mix(h));
}

Session::Session() : Session(MIREL_API_ORIGIN) {}

Session::Session(std::string url) : base_url(std::move(url)) {}

Result<void> capture_credentials(Session& session, const Json& answer, std::uint64_t epoch) {
  if (!answer.is_object()) return {};
  const std::string* access = text_member(answer, "accessToken");
  const std::string* refresh = text_member(answer, "refreshToken");
  // Both tokens are checked before either is stored, so a bad refresh token does not leave a new
  // access token behind.
  if ((access && has_control_character(*access)) || (refresh && has_control_character(*refresh)))
    return fail("refused a token holding control characters");
  if (access) {
    if (auto r = store_token(session.access_token, *access, session, epoch); !r) return r;
  }
  if (refresh) {
    if (auto r = store_token(session.refresh_token, *refresh, session, epoch); !r) return r;
  }
  const std::string* key = text_member(answer, "sessionKey");
  const std::string* id = text_member(answer, "sessionId");
  if (key && id) {
    auto keys = lock_session(session.signing_keys);
    if (!keys) return fail(keys.error());
    if (session.epoch.load() != epoch) return {};
    SigningKeys& map = **keys;
    // The map's first entry gives way, even when it is this id's own.
    if (map.size() >= kMaxSigningKeys) map.erase(map.begin());
    map.insert_or_assign(*id, *key);
    append_log_line("[net] captured a signing key for session " + *id);
  }
  return {};
}

SessionChange::SessionChange(Session& session) : session_(session) {
  // changing must rise before epoch. In the other order, a reader could see the new epoch with
  // changing still 0 and pair the old token with it. It is a counter, so changes may overlap.
  session_.changing.fetch_add(1);
  session_.epoch.fetch_add(1);
}

SessionChange::~SessionChange() { session_.changing.fetch_sub(1); }

Result<RequestCredentials> request_credentials(Session& session) {
  // A change takes microseconds; one that never ends means a broken session.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    RequestCredentials c;
    c.epoch = session.epoch.load();
    if (session.changing.load() == 0) {
      auto base = copy_field(session.base_url);
      if (!base) return fail(base.error());
      auto token = copy_field(session.access_token);
      if (!token) return fail(token.error());
      // Catches a change that began and ended during the copying: changing is back at 0, but the
      // epoch went from, say, 4 to 5, so the attempt is discarded.
      if (session.changing.load() == 0 && session.epoch.load() == c.epoch) {
        c.base_url = std::move(*base);
        c.access_token = std::move(*token);
        return c;
      }
    }
    std::this_thread::yield();
  }
  return fail("the session is changing; try again");
}

Result<void> clear_credentials(Session& session) {
  SessionChange change(session);
  return clear_credential_fields(session);
}

// Does not raise the epoch itself, so it must run while a SessionChange is alive. Locks are taken
// one after another; if one fails, the fields before it stay cleared.
Result<void> clear_credential_fields(Session& session) {
  {
    auto token = lock_session(session.access_token);
    if (!token) return fail(token.error());
    **token = std::nullopt;
  }
  {
    auto token = lock_session(session.refresh_token);
    if (!token) return fail(token.error());
    **token = std::nullopt;
  }
  auto keys = lock_session(session.signing_keys);
  if (!keys) return fail(keys.error());
  (**keys).clear();
  return {};
}

// Returns a copy, usable after the lock is released. An unknown id gives an empty optional, not an
// error.
Result<std::optional<std::string>> signing_key_for(Session& session, const std::string& session_id) {
  auto keys = lock_session(session.signing_keys);
  if (!keys) return fail(keys.error());
  auto it = (**keys).find(session_id);
  if (it == (**keys).end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

}  // namespace mirel::net
