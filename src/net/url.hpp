#pragma once
// Address parsing through curl's URL parser, so that what is checked is
// what the HTTP client will request.
#include <optional>
#include <string>

namespace mirel::net {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case; IPv6 in brackets
  std::string port;    // the default port filled in
  bool explicit_port = false;
  bool has_user = false;  // user, password or login options
  std::string path;
  bool has_query = false;
  bool has_fragment = false;
};

std::optional<UrlParts> parse_url(const std::string& url);
// "scheme://host:port" with the default port filled in.
std::optional<std::string> origin_of(const std::string& url);
bool is_loopback_host(const std::string& host);
std::string ascii_lower(std::string s);

}  // namespace mirel::net
