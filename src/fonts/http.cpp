/*
 * Performs blocking GETs over one reused curl handle. get works out a single end time, then calls
 * perform once per hop; perform sets the handle up afresh and hands a redirect's target back
 * through its out parameter, so that get can judge it before going there. The handle, its error
 * buffer and the last curl code sit in Impl and are shared by both, so a client can run only one
 * request at a time.
 */
#include "fonts/http.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "net/tls.hpp"
#include "net/url.hpp"

namespace mirel {
namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// An empty variable counts as unset, so the search moves on to the lower-case name.
std::string env_value(const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return {};
}

// The proxy for one URL from the environment, upper case before lower case.
std::string proxy_for(const std::string& url) {
  bool https = url.rfind("https:", 0) == 0 || url.rfind("HTTPS:", 0) == 0;
  std::string p = https ? env_value("HTTPS_PROXY", "https_proxy") : env_value("HTTP_PROXY", "http_proxy");
  // The fallback for both schemes: an https URL with only HTTP_PROXY set ends up here, not at that
  // proxy.
  if (p.empty()) p = env_value("ALL_PROXY", "all_proxy");
  return p;
}

struct Body {
  // Borrowed: the response's own body string, which must outlive the transfer.
  std::string* out;
  std::size_t limit;
  bool too_large = false;
};

// curl calls this for each piece of the body as it arrives. The check comes before the append, so
// the text never grows past limit: with a limit of 10 and 8 bytes held, a piece of 3 is dropped
// whole and 8 remain. too_large then tells perform why the write was refused.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  std::size_t n = size * count;
  if (body->out->size() + n > body->limit) {
    body->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  body->out->append(data, n);
  return n;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// "60 s", "0.5 s": the overall bound as its failure names it.
std::string seconds_text(std::chrono::milliseconds ms) {
  const auto n = ms.count();
  std::string text = std::to_string(n / 1000);
  if (n % 1000) {
    // Adding 1000 keeps leading zeros: 50 ms gives "1050", then "050", and trimmed "05", so the
    // text is "0.05 s".
    std::string frac = std::to_string(1000 + n % 1000).substr(1);
    while (frac.back() == '0') frac.pop_back();
    text += "." + frac;
  }
  return text + " s";
}

}  // namespace

struct FontHttpClient::Impl {
  std::unique_ptr<CURL, CurlDeleter> curl;
  // curl reads these bytes in place, so they must not change while a transfer runs.
  std::string roots;
  std::chrono::milliseconds timeout;
  // Fixed when the client is made, so time spent between requests counts too.
  std::optional<std::chrono::steady_clock::time_point> overall_end;
  std::chrono::milliseconds overall{0};
  char error[CURL_ERROR_SIZE] = {};
  // Read by get to tell a time-out from other failures.
  CURLcode last = CURLE_OK;

  Result<HttpResponse> perform(const std::string& url, std::size_t max_body, std::chrono::steady_clock::time_point end,
                               std::string& redirect);
};

FontHttpClient::FontHttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete: unique_ptr needs the full type to destroy it.
FontHttpClient::FontHttpClient(FontHttpClient&&) noexcept = default;
FontHttpClient& FontHttpClient::operator=(FontHttpClient&&) noexcept = default;
FontHttpClient::~FontHttpClient() = default;

Result<FontHttpClient> FontHttpClient::make(std::chrono::milliseconds timeout,
                                            std::optional<std::chrono::milliseconds> overall) {
  // Clients may be made on several threads, and curl's global setup must be done before the first
  // handle exists.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
#ifdef MIREL_TEST_BUILD
  // Lets the time-out tests finish in seconds rather than twenty.
  if (const char* ms = std::getenv("MIREL_TEST_FONT_TIMEOUT_MS")) timeout = std::chrono::milliseconds(std::atol(ms));
  // Only replaces an overall bound; a client made without one stays without.
  if (const char* ms = std::getenv("MIREL_TEST_FONT_DEADLINE_MS"); ms && overall)
    overall = std::chrono::milliseconds(std::atol(ms));
#endif
  auto impl = std::make_unique<Impl>();
  impl->curl.reset(curl_easy_init());
  if (!impl->curl) return fail("builder error");
  impl->roots = trusted_roots_pem();
  impl->timeout = timeout;
  if (overall) {
    impl->overall = *overall;
    impl->overall_end = std::chrono::steady_clock::now() + *overall;
  }
  return FontHttpClient(std::move(impl));
}

Result<HttpResponse> FontHttpClient::get(const std::string& url, std::size_t max_body) {
  using clock = std::chrono::steady_clock;
  const auto request_end = clock::now() + impl_->timeout;
  // The earlier end governs and also picks the error text. With a 20 s request timeout and 5 s
  // left of a 60 s overall bound, the request stops after 5 s and the failure names 60 s.
  const bool overall_binds = impl_->overall_end && *impl_->overall_end < request_end;
  const auto end = overall_binds ? *impl_->overall_end : request_end;
  const auto overall_failure = [&] {
    return fail("the font service did not answer within " + seconds_text(impl_->overall) + " in all");
  };
  const auto first = net::parse_url(url);
  std::string current = url;
  for (int hops = 0;; ++hops) {
    // perform gives curl at least 1 ms, so an end already reached must be caught here, before each
    // hop.
    if (clock::now() >= end) {
      if (overall_binds) return overall_failure();
      return fail("error sending request for url (" + url + "): Operation timed out");
    }
    std::string redirect;
    auto response = impl_->perform(current, max_body, end, redirect);
    if (!response) {
      // curl's time limit is whole milliseconds rounded down, so it can end just short of `end`
      const bool timed_out = impl_->last == CURLE_OPERATION_TIMEDOUT || clock::now() >= end;
      if (overall_binds && timed_out) return overall_failure();
      return response;
    }
    if (!is_redirect(response->status) || redirect.empty()) return response;
    // The first request is hop 0, so ten redirects are followed and an eleventh fails.
    if (hops == 10) return fail("error sending request for url (" + url + "): Maximum (10) redirects followed");
    // Another host could be any service the machine reaches; plain http
    // after https would carry the rest in the clear.
    auto next = net::parse_url(redirect);
    // With the scheme unchanged the port must match too. A move from http to https may change the
    // port, as the default goes from 80 to 443. A URL that does not parse is refused.
    const bool allowed = first && next && next->host == first->host &&
                         (next->scheme == first->scheme ? next->port == first->port
                                                        : first->scheme == "http" && next->scheme == "https");
    if (!allowed) return fail("error sending request for url (" + url + "): refused a redirect away from its host");
    current = redirect;
  }
}

Result<HttpResponse> FontHttpClient::Impl::perform(const std::string& url, std::size_t max_body,
                                                   std::chrono::steady_clock::time_point end, std::string& redirect) {
  CURL* c = curl.get();
  // Drops the previous hop's options but keeps open connections for reuse.
  curl_easy_reset(c);
  HttpResponse response;
  Body body{&response.body, max_body};
  std::string proxy = proxy_for(url);
  std::string no_proxy = env_value("NO_PROXY", "no_proxy");
  curl_blob blob{roots.data(), roots.size(), CURL_BLOB_NOCOPY};
  // Not every failure fills the buffer; emptied first, it cannot show an earlier transfer's text,
  // and curl_easy_strerror steps in below.
  error[0] = '\0';
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // Keeps curl from using signals for time-outs, which do not mix with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kFontUserAgent);
  // To curl 0 means no limit at all, hence the floor of 1 ms.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, left.count())));
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed by get, which checks where each one goes.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // curl may be built with default certificate paths; clearing them leaves the blob as the source
  // of roots, here and for an https proxy below.
  curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(c, CURLOPT_PROXY_CAINFO, nullptr);
  curl_easy_setopt(c, CURLOPT_PROXY_CAPATH, nullptr);
  curl_easy_setopt(c, CURLOPT_PROXY_CAINFO_BLOB, &blob);
  // Set explicitly so that curl's own reading of the environment does not apply.
  curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  CURLcode rc = curl_easy_perform(c);
  last = rc;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  // This string and location belong to the handle, so both are copied before its next use.
  char* effective = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  response.url = effective ? effective : url;
  char* location = nullptr;
  curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
  if (location) redirect = location;
  // Passing the limit is a response, not a failure: status and the bytes kept so far are returned.
  // Clearing redirect stops get from following it.
  if (rc == CURLE_WRITE_ERROR && body.too_large) {
    response.too_large = true;
    redirect.clear();
    return response;
  }
  if (rc != CURLE_OK) {
    std::string detail = error[0] ? error : curl_easy_strerror(rc);
    return fail("error sending request for url (" + url + "): " + detail);
  }
  return response;
}

std::string http_status_error(const HttpResponse& r) {
  const char* kind = r.status >= 500 ? "server error" : "client error";
  return "HTTP status " + std::string(kind) + " (" + std::to_string(r.status) + ") for url (" + r.url + ")";
}

}  // namespace mirel
