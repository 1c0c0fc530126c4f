#include "fonts/http.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "net/tls.hpp"

namespace mirel {
namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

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
  if (p.empty()) p = env_value("ALL_PROXY", "all_proxy");
  return p;
}

struct Body {
  std::string* out;
  std::size_t limit;
  bool too_large = false;
};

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

}  // namespace

struct FontHttpClient::Impl {
  std::unique_ptr<CURL, CurlDeleter> curl;
  std::string roots;
  std::chrono::milliseconds timeout;
  char error[CURL_ERROR_SIZE] = {};
};

FontHttpClient::FontHttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontHttpClient::FontHttpClient(FontHttpClient&&) noexcept = default;
FontHttpClient& FontHttpClient::operator=(FontHttpClient&&) noexcept = default;
FontHttpClient::~FontHttpClient() = default;

Result<FontHttpClient> FontHttpClient::make(std::chrono::milliseconds timeout) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
#ifdef MIREL_TEST_BUILD
  // Lets the time-out tests finish in seconds rather than twenty.
  if (const char* ms = std::getenv("MIREL_TEST_FONT_TIMEOUT_MS")) timeout = std::chrono::milliseconds(std::atol(ms));
#endif
  auto impl = std::make_unique<Impl>();
  impl->curl.reset(curl_easy_init());
  if (!impl->curl) return fail("builder error");
  impl->roots = trusted_roots_pem();
  impl->timeout = timeout;
  return FontHttpClient(std::move(impl));
}

Result<HttpResponse> FontHttpClient::get(const std::string& url, std::size_t max_body) {
  CURL* c = impl_->curl.get();
  curl_easy_reset(c);
  HttpResponse response;
  Body body{&response.body, max_body};
  std::string proxy = proxy_for(url);
  std::string no_proxy = env_value("NO_PROXY", "no_proxy");
  curl_blob roots{impl_->roots.data(), impl_->roots.size(), CURL_BLOB_NOCOPY};
  impl_->error[0] = '\0';

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kFontUserAgent);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(impl_->timeout.count()));
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect may not take an https request to plain http.
  bool secure = url.rfind("https:", 0) == 0 || url.rfind("HTTPS:", 0) == 0;
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(c, CURLOPT_PROXY_CAINFO, nullptr);
  curl_easy_setopt(c, CURLOPT_PROXY_CAPATH, nullptr);
  curl_easy_setopt(c, CURLOPT_PROXY_CAINFO_BLOB, &roots);
  // Set explicitly so that curl's own reading of the environment does not apply.
  curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, impl_->error);

  CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  char* effective = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  response.url = effective ? effective : url;
  if (rc == CURLE_WRITE_ERROR && body.too_large) {
    response.too_large = true;
    return response;
  }
  if (rc != CURLE_OK) {
    std::string detail = impl_->error[0] ? impl_->error : curl_easy_strerror(rc);
    return fail("error sending request for url (" + url + "): " + detail);
  }
  return response;
}

std::string http_status_error(const HttpResponse& r) {
  const char* kind = r.status >= 500 ? "server error" : "client error";
  return "HTTP status " + std::string(kind) + " (" + std::to_string(r.status) + ") for url (" + r.url + ")";
}

}  // namespace mirel
