/*
 * Carries out page commands on the session or credential store passed in. Those with nothing to
 * report answer with an empty Json, and failures of the calls beneath are passed on as their error
 * text. set_base_url ties the server address to the credentials: moving to another origin also
 * clears them.
 */
#include "main/commands.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/codec.hpp"
#include "core/log.hpp"
#include "net/url.hpp"

namespace mirel {
namespace {

// For a null store pointer, which each token command checks before use.
Error no_store() { return fail("no credential store is available"); }

}  // namespace

Result<Json> log_line(const std::string& line) {
  log_web_line(line);
  return Json();
}

Result<std::string> check_base_url(const std::string& url) {
  auto p = net::parse_url(url);
  if (!p || (p->scheme != "https" && p->scheme != "http"))
    return fail("invalid base URL: not an absolute http or https address");
  // Rebuilt from the parsed parts to compare with the text as given. A trailing slash still leaves
  // the path as "/", so only that comparison catches it.
  std::string origin = p->scheme + "://" + p->host + (p->explicit_port ? ":" + p->port : "");
  // The origin alone: a path, query, fragment or user part would change
  // where every request goes.
  if (p->has_user || p->has_query || p->has_fragment || p->path != "/" || net::ascii_lower(url) != origin)
    return fail("invalid base URL: give the origin alone (scheme, host and port), without a path or a trailing \"/\"");
  if (p->scheme == "http" && !net::is_loopback_host(p->host))
    return fail("invalid base URL: plain http is allowed only for this machine's loopback addresses");
  return origin;
}

Result<Json> set_base_url(Session& session, const std::string& url) {
  // Comes before the session is touched, so a refused URL leaves it as it was.
  if (auto checked = check_base_url(url); !checked) return fail(checked.error());
  auto before = net::copy_field(session.base_url);
  if (!before) return fail(before.error());
  // The same origin keeps its tokens and keys; only the stored text is replaced.
  if (net::origin_of(*before) == net::origin_of(url)) {
    auto base = net::lock_session(session.base_url);
    if (!base) return fail(base.error());
    **base = url;
    return Json();
  }
  // Tokens and keys belong to the server that issued them: no request reads
  // the new origin with the old tokens, and no answer of the old one is captured.
  net::SessionChange change(session);
  {
    // This lock ends with the block, while change lives until the function returns and so spans
    // both the new address and the clearing.
    auto base = net::lock_session(session.base_url);
    if (!base) return fail(base.error());
    **base = url;
  }
  if (auto r = net::clear_credential_fields(session); !r) return fail(r.error());
  return Json();
}

Result<Json> clear_session(Session& session) {
  if (auto r = net::clear_credentials(session); !r) return fail(r.error());
  return Json();
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  static const unsigned char kEmpty = 0;
  // An empty view may hold a null pointer, which HMAC code can take as no key given; a real byte
  // with length 0 says plainly that the key is empty.
  const void* key_bytes = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
  HMAC(EVP_sha256(), key_bytes, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &size);
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest), size));
}

Result<Json> sign_envelope(Session& session, const std::string& session_id, const std::string& payload) {
  auto key = net::signing_key_for(session, session_id);
  if (!key) return fail(key.error());
  // The lookup itself worked, but the session holds no key for this id.
  if (!*key) return fail("no signing key for that document session");
  return Json(hmac_sha256_hex(**key, payload));
}

Result<Json> store_refresh_token(CredentialStore* store, const std::string& account, const std::string& token) {
  if (!store) return no_store();
  if (auto r = store->set(kCredentialService, account, token); !r) return fail(r.error());
  return Json();
}

Result<Json> load_refresh_token(CredentialStore* store, const std::string& account) {
  if (!store) return no_store();
  auto r = store->get(kCredentialService, account);
  if (!r) return fail(r.error());
  // A missing token is an ordinary answer, not an error: the page gets an empty Json in place of a
  // text.
  if (!*r) return Json();
  return Json(**r);
}

Result<Json> clear_refresh_token(CredentialStore* store, const std::string& account) {
  if (!store) return no_store();
  if (auto r = store->remove(kCredentialService, account); !r) return fail(r.error());
  return Json();
}

}  // namespace mirel
