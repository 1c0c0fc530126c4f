/*
 * Carries out account API calls over libcurl for a session that other threads may change
 * meanwhile. api_call takes the base URL, access token and epoch as one snapshot, sends the
 * request through send_api_request, and on a 401 uses the refresh token to renew the session and
 * repeat the request. Credentials in successful answers are captured into the session under the
 * snapshot's epoch, then removed from what the page gets. send_api_request knows nothing of
 * sessions: it checks the address against the base URL's origin, makes one blocking transfer, and
 * returns HTTP error statuses as answers too.
 */
#include "net/api.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/log.hpp"
#include "net/tls.hpp"
#include "net/url.hpp"

namespace mirel {
namespace net {
namespace {

constexpr const char* kRefreshPath = "/auth/refresh";

// Null for a number not listed, such as 299, which status_text turns into its placeholder.
const char* reason_phrase(unsigned status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return nullptr;
  }
}

// Redirects are not followed, so a 302 or 304 arrives here as a final status and counts as
// failure.
bool is_success(unsigned status) { return status >= 200 && status <= 299; }

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char above 0x7f can be.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Calls may start on several threads at once; call_once lets one of them do the global setup while
// the others wait for it to finish.
void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct Body {
  std::string text;
  bool too_large = false;
};

// libcurl calls this for each piece of the body. Returning the error code aborts the transfer with
// a general write error, so too_large is set first to let the caller name the real cause. A body
// of exactly kMaxAnswerBytes still passes.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  auto* body = static_cast<Body*>(out);
  std::size_t n = size * count;
  if (body->text.size() + n > kMaxAnswerBytes) {
    body->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  body->text.append(data, n);
  return n;
}

// Reads the environment in test builds only. The whole text must be a positive decimal number:
// "500" gives 500, while "500ms", "0" and an empty text give the fallback.
long env_number(const char* name, long fallback) {
#ifdef MIREL_TEST_BUILD
  if (const char* v = std::getenv(name)) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && n > 0) return n;
  }
#endif
  return fallback;
}

// Top-level secrets of an answer, which the page never sees.
void strip_secrets(Json& body) {
  // Erasing by key throws on a JSON value that is not an object, such as an array.
  if (!body.is_object()) return;
  body.erase("accessToken");
  body.erase("refreshToken");
  body.erase("sessionKey");
}

}  // namespace

std::string refresh_token_key() { return "refreshToken"; }

std::string status_text(unsigned status) {
  const char* phrase = reason_phrase(status);
  return std::to_string(status) + " " + (phrase ? phrase : "<unknown status code>");
}

// The caller must strip secrets from the body first, since it is written out whole. A 404 with an
// empty object gives {"__mirel_error":true,"body":{},"status":404}.
std::string api_error_text(const ApiAnswer& answer) {
  // Keys in byte order give exactly __mirel_error, body, status. Written by
  // hand so that the body is neither copied nor walked recursively.
  return "{\"__mirel_error\":true,\"body\":" + write_json(answer.body) +
         ",\"status\":" + std::to_string(answer.status) + "}";
}

// The first limit is in milliseconds, the second in seconds, as their curl options expect: 30
// seconds to connect, and 60 seconds during which less than one byte per second arrives.
long connect_timeout_ms() { return env_number("MIREL_TEST_CONNECT_TIMEOUT_MS", 30000); }
long stall_timeout_secs() { return env_number("MIREL_TEST_STALL_SECS", 60); }

Result<ApiAnswer> send_api_request(const std::string& base_url, const std::string& path, const std::string& method,
                                   const std::optional<std::string>& bearer, const Json& body) {
  // The method is accepted in either case, so "patch" is sent as PATCH, while the log keeps the
  // caller's spelling.
  const std::string verb = upper(method);
  if (verb != "GET" && verb != "POST" && verb != "PATCH" && verb != "DELETE") return fail("unsupported method " + verb);
  // A path such as "@host/x" or "evil.example/x" would carry the token elsewhere.
  if (path.empty() || path.front() != '/') return fail("invalid path: it must begin with \"/\"");

  init_curl();
  const std::string request_line = "[net] " + method + " " + path;
  const std::string url = base_url + path;
  std::unique_ptr<CURLU, UrlDeleter> address(curl_url());
  if (!address) return fail("out of memory");
  // The parser reads up to a NUL: refused as it refuses CR and LF, never cut short.
  const CURLUcode nul = url.find('\0') != std::string::npos ? CURLUE_BAD_PATH : CURLUE_OK;
  // CURLU_PATH_AS_IS keeps dot segments, so "/a/../b" is sent as written instead of being
  // shortened to "/b".
  if (CURLUcode uc = nul != CURLUE_OK ? nul : curl_url_set(address.get(), CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS);
      uc != CURLUE_OK) {
    std::string why = curl_url_strerror(uc);
    append_log_line(request_line);
    append_log_line(request_line + " FAILED: " + why);
    return fail(why);
  }
  auto target = origin_of(url);
  // The test of target comes first so that two addresses without a readable origin cannot pass as
  // equal.
  if (!target || target != origin_of(base_url))
    return fail("invalid path: the address would leave the account API's origin");

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return fail("out of memory");
  CURL* h = easy.get();
  const std::string payload = write_json(body);
  const std::string roots = trusted_roots_pem();
  // NOCOPY makes libcurl read straight from the buffer of roots, which must stay alive and
  // unchanged until the transfer ends. The same holds for payload, since CURLOPT_POSTFIELDS does
  // not copy either.
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};

  curl_slist* raw = nullptr;
  raw = curl_slist_append(raw, "x-mirel-client: desktop");
  raw = curl_slist_append(raw, "Content-Type: application/json");
  // A header name with no value removes the header: libcurl would otherwise add "Expect:
  // 100-continue" to larger bodies and wait for the server's go-ahead.
  raw = curl_slist_append(raw, "Expect:");
  std::string authorization;
  // A line break in a token would end the header and start one of the server's choosing.
  if (bearer && has_control_character(*bearer)) return fail("refused to send a token holding control characters");
  if (bearer) {
    authorization = "Authorization: Bearer " + *bearer;
    raw = curl_slist_append(raw, authorization.c_str());
  }
  std::unique_ptr<curl_slist, ListDeleter> headers(raw);
  if (!headers) return fail("out of memory");

  Body answer;
  char error[CURL_ERROR_SIZE] = {0};
  // The transfer uses the address already parsed above, so the text is not read a second time.
  curl_easy_setopt(h, CURLOPT_CURLU, address.get());
  // Keeps libcurl from using signals for timeouts, which does not work well in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  // Unsets the CA file and folder, leaving the PEM text in roots as the list to check certificates
  // against.
  curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
  // A redirect comes back as a plain status, so the request and its token are not sent on to the
  // address it names.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // Every method carries the JSON body, GET and DELETE included.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, payload.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
  // CURLOPT_POSTFIELDS makes the request a POST; this replaces only the verb and leaves the body
  // in place.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  // Stops early when the server declares too great a length; collect catches bodies that declare
  // none.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A server that cannot be reached, or stops sending, fails the call rather than hold it for ever.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms());
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall_timeout_secs());

  append_log_line(request_line);
  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // An oversized answer can end here in two ways: through the flag set by collect, or through
  // curl's own size check. Other failures use the detailed error buffer, or curl's general text
  // when that is empty.
  if (code != CURLE_OK) {
    // A body cut short is no answer: it must not pass for an empty one.
    std::string why = answer.too_large || code == CURLE_FILESIZE_EXCEEDED
                          ? "the answer is larger than " + std::to_string(kMaxAnswerBytes) + " bytes"
                          : std::string(error[0] ? error : curl_easy_strerror(code));
    append_log_line(request_line + " FAILED: " + why);
    return fail(why);
  }
  ApiAnswer out;
  out.status = static_cast<std::uint16_t>(status);
  // An empty body, or one that is not JSON, reads as {}; one nested too deep is refused.
  JsonRead read = read_json(answer.text);
  // clear alone would keep the buffer, up to 32 MiB; shrink_to_fit asks for it to be released now
  // that the parsed value exists.
  answer.text.clear();
  answer.text.shrink_to_fit();
  if (read.too_deep) {
    append_log_line(request_line + " FAILED: " + read.error);
    return fail(read.error);
  }
  append_log_line(request_line + " -> " + status_text(static_cast<unsigned>(status)));
  out.body = read.value ? std::move(*read.value) : Json::object();
  return out;
}

}  // namespace net

// Makes at most three exchanges: the request, one renewal and one repeat. A 401 on the repeat is
// returned as an error without another renewal.
Result<Json> api_call(Session& session, const std::string& method, const std::string& path,
                      const std::optional<Json>& page_body) {
  const Json body = page_body && !page_body->is_null() ? *page_body : Json::object();
  // The token goes only to the origin it was read with, and whatever this
  // call captures counts only while the session it began in lasts.
  auto credentials = net::request_credentials(session);
  if (!credentials) return fail(credentials.error());
  const std::uint64_t epoch = credentials->epoch;
  // The renewal and the repeat use this same base, even if the session's base URL changes in
  // between.
  const std::string* base = &credentials->base_url;

  auto sent = net::send_api_request(*base, path, method, credentials->access_token, body);
  if (!sent) return fail(sent.error());
  net::ApiAnswer answer = std::move(*sent);

  // A 401 from the refresh path itself is final; renewing there would only ask the same question
  // again.
  if (answer.status == 401 && path != net::kRefreshPath) {
    // The token is copied before the epoch is compared. As a change raises the epoch before it
    // writes, an unchanged epoch shows that the copy came from this session.
    auto refresh = net::copy_field(session.refresh_token);
    if (!refresh) return fail(refresh.error());
    // A refresh token stored since belongs to a later session, maybe another origin.
    if (*refresh && session.epoch.load() == epoch) {
      append_log_line("[net] 401 - renewing the session");
      Json renewal_body = Json::object();
      renewal_body[net::refresh_token_key()] = **refresh;
      auto renewal = net::send_api_request(*base, net::kRefreshPath, "POST", std::nullopt, renewal_body);
      if (!renewal) return fail(renewal.error());
      if (!net::is_success(renewal->status)) {
        append_log_line("[net] refresh refused - the session is over");
        // If the epoch has moved, the refusal concerns a session already replaced, and the new
        // one's credentials stay. Either way the first 401 is what gets reported.
        if (session.epoch.load() == epoch) {
          if (auto r = net::clear_credentials(session); !r) return fail(r.error());
        }
      } else {
        if (auto r = net::capture_credentials(session, renewal->body, epoch); !r) return fail(r.error());
        // The renewal's own token (or the one sent before), never one a later change stored.
        std::optional<std::string> renewed = credentials->access_token;
        if (auto it = renewal->body.find("accessToken"); it != renewal->body.end() && it->is_string())
          renewed = it->get<std::string>();
        auto resent = net::send_api_request(*base, path, method, renewed, body);
        if (!resent) return fail(resent.error());
        answer = std::move(*resent);
      }
    }
  }

  if (!net::is_success(answer.status)) {
    // The error text reaches the page too, so it is stripped as a success is.
    net::strip_secrets(answer.body);
    return fail(net::api_error_text(answer));
  }
  // Must come before strip_secrets, which erases the members that capture reads.
  if (auto r = net::capture_credentials(session, answer.body, epoch); !r) return fail(r.error());
  net::strip_secrets(answer.body);
  return std::move(answer.body);
}

}  // namespace mirel
