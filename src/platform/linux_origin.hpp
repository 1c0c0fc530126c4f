#pragma once

namespace mirel::platform {

// True for "mirel://app/..." (the app's own origin: no port, no user info).
bool is_app_uri(const char* uri);
// True for absolute http and https addresses.
bool is_web_link(const char* uri);

}  // namespace mirel::platform
