#pragma once
// One document WebSocket connection and its three tasks (keep-alive,
// writer, reader), run on the asynchronous runtime.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/events.hpp"
#include "core/result.hpp"
#include "sync/outgoing.hpp"

namespace mirel {

struct SocketAddress {
  bool tls = false;
  std::string host;         // for resolving, SNI and certificate checks (no brackets)
  std::string port;         // explicit or the scheme's default
  std::string host_header;  // as the Host header carries it
  std::string target;       // path and query
  bool has_user = false;    // a user name, password or login options
};

Result<SocketAddress> parse_socket_address(const std::string& url);
// The socket may only go to the account API's origin (ws for http, wss for
// https, the same host and port), without a user part, and plain ws only on
// this machine's loopback addresses.
Result<void> check_socket_address(const std::string& url, const std::string& base_url);
// Bounds the connection's opening, each step of it (TCP, TLS, the upgrade).
std::chrono::milliseconds open_timeout();
// Events handed to the page and not yet taken by it, per connection: the
// reader waits while either bound is reached.
inline constexpr std::size_t kMaxPendingEvents = 1024;
inline constexpr std::size_t kMaxPendingEventBytes = 64u * 1024 * 1024;

// Opens the connection. On success its tasks are started (keep-alive,
// writer, reader, in that order) and `opened` receives a sender of its
// outgoing queue; on failure, the client's description. `opened` runs on the
// connection's strand, before any event of the reader.
// `current` is the socket's generation counter: the tasks stop once it has
// moved past `generation`.
void open_socket(const std::string& url, std::uint64_t generation,
                 std::shared_ptr<const std::atomic<std::uint64_t>> current, AppEvents& events,
                 std::function<void(Result<OutgoingSender>)> opened);

std::chrono::milliseconds keepalive_interval();
// How long a close handshake may wait for the server's answer.
std::chrono::milliseconds close_timeout();

#ifdef MIREL_TEST_BUILD
// Test builds: called on a connection's strand with each text frame as its
// writing starts, for the benchmarks' marks; none by default.
using TextWriteHook = void (*)(const std::string& text);
void set_text_write_hook(TextWriteHook hook);
#endif

}  // namespace mirel
