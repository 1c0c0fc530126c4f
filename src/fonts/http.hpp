#pragma once
// The web-font service's HTTP client: a browser user agent, one deadline per
// request for the whole exchange and optionally one for all of its requests,
// HTTP/1.1, the built-in TLS roots only, redirects only on the request's host.
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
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
  // With `overall`, its requests together end within that time from now.
  static Result<FontHttpClient> make(std::chrono::milliseconds timeout,
                                     std::optional<std::chrono::milliseconds> overall = std::nullopt);
  FontHttpClient(FontHttpClient&&) noexcept;
  FontHttpClient& operator=(FontHttpClient&&) noexcept;
  ~FontHttpClient();

  // A GET without a body. Transport failures and time-outs are errors; any
  // status is a response. Reading stops once the body passes `max_body`.
  // Up to ten redirects are followed while they stay on the host (and port)
  // of `url` and never go from https to http; any other is an error.
  Result<HttpResponse> get(const std::string& url, std::size_t max_body = std::numeric_limits<std::size_t>::max());

 private:
  struct Impl;
  explicit FontHttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace mirel
