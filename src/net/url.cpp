/*
 * Splits addresses with curl's URL parser and builds on the parts a comparable origin and a
 * loopback test. origin_of goes through parse_url; is_loopback_host takes a bare host and expects
 * IPv6 in brackets, as parse_url returns it.
 */
#include "net/url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace mirel::net {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  // curl reports an absent part as an error code, so nullopt covers both an absent part and a
  // failed read.
  if (curl_url_get(u, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
  std::string s(text);
  curl_free(text);
  return s;
}

}  // namespace

std::string ascii_lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::optional<UrlParts> parse_url(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u) return std::nullopt;
  // As given: no scheme guessing, no dot-segment removal.
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) return std::nullopt;
  auto scheme = part(u.get(), CURLUPART_SCHEME);
  auto host = part(u.get(), CURLUPART_HOST);
  auto port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  // A scheme for which curl knows no default port is refused here unless the address names a port.
  if (!scheme || !host || !port) return std::nullopt;
  UrlParts p;
  p.scheme = ascii_lower(*scheme);
  p.host = ascii_lower(*host);
  p.port = *port;
  p.explicit_port = part(u.get(), CURLUPART_PORT).has_value();
  p.has_user = part(u.get(), CURLUPART_USER) || part(u.get(), CURLUPART_PASSWORD) || part(u.get(), CURLUPART_OPTIONS);
  p.path = part(u.get(), CURLUPART_PATH).value_or("/");
  p.has_query = part(u.get(), CURLUPART_QUERY).has_value();
  p.has_fragment = part(u.get(), CURLUPART_FRAGMENT).has_value();
  return p;
}

std::optional<std::string> origin_of(const std::string& url) {
  auto p = parse_url(url);
  if (!p) return std::nullopt;
  return p->scheme + "://" + p->host + ":" + p->port;
}

bool is_loopback_host(const std::string& host) {
  std::string h = ascii_lower(host);
  if (h == "localhost" || h == "[::1]") return true;
  // 127.0.0.0/8 in dotted-quad form (curl writes IPv4 addresses that way).
  int octets = 0;
  std::size_t i = 0;
  std::string first;
  while (i <= h.size()) {
    std::size_t end = h.find('.', i);
    if (end == std::string::npos) end = h.size();
    std::string octet = h.substr(i, end - i);
    if (octet.empty() || octet.size() > 3 || !std::all_of(octet.begin(), octet.end(), ::isdigit)) return false;
    // At most three digits get this far, so stoi can neither overflow nor throw.
    if (std::stoi(octet) > 255) return false;
    if (octets == 0) first = octet;
    ++octets;
    // Steps past the dot. After "127.0.0.1." it equals the size, so one more round finds an empty
    // octet and refuses the host.
    i = end + 1;
  }
  return octets == 4 && first == "127";
}

}  // namespace mirel::net
