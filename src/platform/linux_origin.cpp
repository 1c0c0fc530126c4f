#include "platform/linux_origin.hpp"

#include <glib.h>

#include <string>

#include "config/app_config.hpp"

namespace mirel::platform {

bool is_app_uri(const char* uri) {
  if (!uri) return false;
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  return scheme && host && g_ascii_strcasecmp(scheme, std::string(config::kAssetScheme).c_str()) == 0 &&
         g_ascii_strcasecmp(host, std::string(config::kAssetHost).c_str()) == 0 && g_uri_get_port(parsed) == -1 &&
         !g_uri_get_userinfo(parsed);
}

bool is_web_link(const char* uri) {
  if (!uri) return false;
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  return scheme && host && *host &&
         (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
}

}  // namespace mirel::platform
