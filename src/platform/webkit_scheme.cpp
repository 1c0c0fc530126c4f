/*
 * Answers the page's requests for the app's own scheme from assets embedded in the program.
 * Registration starts a warm-up thread, then hands WebKit the request handler; both draw on one
 * cache, so whichever comes first unpacks a file. A request ends in a response with status 200,
 * 404 or 500, or in a plain error if building the response throws.
 */
#include "platform/webkit_scheme.hpp"

#include <libsoup/soup.h>

#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "core/result.hpp"
#include "main/assets.hpp"
#include "platform/callback_guard.hpp"
#include "platform/linux_origin.hpp"

namespace mirel::platform {
namespace {

// Decompressed assets, kept for the process: each file is unpacked once, by
// the warm-up thread or the first request, and every answer shares its bytes.
class AssetCache {
 public:
  // A new reference to the asset's bytes, or its error text.
  Result<GBytes*> get(const Asset& asset) {
    // Held while unpacking too, so a second caller for the same asset waits for the bytes and does
    // not unpack them again.
    std::lock_guard<std::mutex> lock(mutex_);
    // The key is the asset's address, so assets must stay where they are for the life of the
    // process.
    if (auto it = bytes_.find(&asset); it != bytes_.end()) return g_bytes_ref(it->second);
    auto data = decompress(asset);
    // A failure is not remembered; the next request tries again.
    if (!data) return fail(data.error());
    auto* owned = new std::string(std::move(data.value()));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    bytes_.emplace(&asset, bytes);
    // The map keeps the first reference; this second one is the caller's to release.
    return g_bytes_ref(bytes);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const Asset*, GBytes*> bytes_;
};

AssetCache& asset_cache() {
  // Never deleted, since the detached warm-up thread may still be using it while the process
  // exits.
  static AssetCache* cache = new AssetCache;
  return *cache;
}

// Unpacks the page, its script and stylesheet while the web process starts,
// so the first requests find them ready.
void warm_page_assets(std::span<const Asset> assets) {
  std::thread([assets] {
    for (const Asset& a : assets) {
      const std::string_view type = a.content_type;
      if (type.starts_with("text/html") || type.starts_with("text/javascript") || type.starts_with("text/css")) {
        GBytes* bytes = nullptr;
        // An error is dropped here, as a later request meets it again and reports it with status
        // 500.
        if (auto got = asset_cache().get(a)) bytes = got.value();
        if (bytes) g_bytes_unref(bytes);
      }
    }
  }).detach();
}

void serve(WebKitURISchemeRequest* request, const config::AppContext& context) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const Asset* asset = nullptr;
  if (is_app_uri(uri)) {
    std::string key = webkit_uri_scheme_request_get_path(request);
    // The bare root stands for the first window's start page.
    if (key.empty() || key == "/") key = std::string(context.windows.front().content);
    for (const Asset& a : all_assets())
      if (a.key == key) asset = &a;
  }
  guint status = 200;
  std::string type;
  GBytes* bytes = nullptr;
  std::string text;
  if (asset) {
    auto got = asset_cache().get(*asset);
    if (got) {
      bytes = got.value();
      type = asset->content_type;
    } else {
      status = 500;
      text = got.error();
    }
  } else {
    status = 404;
    text = "not found";
  }
  // Null only on the 404 and 500 paths, where the text becomes the body; an empty asset still has
  // its GBytes.
  if (!bytes) {
    type = "text/plain; charset=utf-8";
    bytes = g_bytes_new(text.data(), text.size());
  }
  auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference, so this one can go.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, status,
                                        status == 200   ? "OK"
                                        : status == 404 ? "Not Found"
                                                        : "Internal Server Error");
  // Once headers are set WebKit ignores the separate content type: carry it here.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(context.content_security_policy).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // The response takes ownership of the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  bool served = false;
  guarded("an asset request", [&] {
    serve(request, *static_cast<const config::AppContext*>(data));
    // Set last: if serve throws, the request is finished with an error below and does not stay
    // pending in the page.
    served = true;
  });
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the asset could not be served");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const config::AppContext& context) {
  warm_page_assets(all_assets());
  std::string scheme(config::kAssetScheme);
  // WebKit keeps this bare pointer and no destroy function is given, so the context must outlive
  // the web context. The handler reads it as const again.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), &on_scheme_request,
                                         const_cast<config::AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace mirel::platform
