#pragma once
// The web-font service's HTTP client: a browser user agent, one deadline per
// request for the whole exchange, HTTP/1.1, the built-in TLS roots only.
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace mirel {

inline constexpr char kFontUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 "
    "Safari/537.36";

struct HttpResponse {
  long status = 0;
  std::string url;  // after redirects
  std::string body;
  bool too_large = false;  // the body passed the limit and was not read further
};

// "HTTP status client error (404) for url (…)": the text for a 400–599 reply.
std::string http_status_error(const HttpResponse& response);

class FontHttpClient {
 public:
  // One client per command run; its connections are reused by its requests.
  static Result<FontHttpClient> make(std::chrono::milliseconds timeout);
  FontHttpClient(FontHttpClient&&) noexcept;
  FontHttpClient& operator=(FontHttpClient&&) noexcept;
  ~FontHttpClient();

  // A GET without a body. Transport failures and time-outs are errors; any
  // status is a response. Reading stops once the body passes `max_body`.
  Result<HttpResponse> get(const std::string& url,
                           std::size_t max_body = std::numeric_limits<std::size_t>::max());

 private:
  struct Impl;
  explicit FontHttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace mirel
