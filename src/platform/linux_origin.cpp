/*
 * Tells the app's own addresses from ordinary web links. The app check compares the text first and
 * then the parsed parts, and both must agree; the web check relies on the parser and ignores the
 * scheme's case. Null or unparsable text is neither.
 */
#include "platform/linux_origin.hpp"

#include <glib.h>

#include <string>
#include <string_view>

#include "config/app_config.hpp"

namespace mirel::platform {

bool is_app_uri(const char* uri) {
  if (!uri) return false;
  // Exactly as the app's pages are addressed, case included: "mirel://APP/"
  // is another origin to the engine, and never the app's.
  const std::string origin = std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost);
  const std::string_view text(uri);
  if (!text.starts_with(origin)) return false;
  if (text.size() > origin.size() && text[origin.size()] != '/' && text[origin.size()] != '?' &&
      text[origin.size()] != '#')
    return false;
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  // GLib gives -1 for a port that the address does not name.
  return scheme && host && std::string_view(scheme) == config::kAssetScheme &&
         std::string_view(host) == config::kAssetHost && g_uri_get_port(parsed) == -1 && !g_uri_get_userinfo(parsed);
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
