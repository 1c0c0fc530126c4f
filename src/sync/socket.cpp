#include "sync/socket.hpp"

#include <utility>

#include "core/log.hpp"
#include "net/url.hpp"
#include "sync/connection.hpp"

namespace mirel {
namespace {

// Ignored when the socket's writer has already stopped.
void send_close(const std::optional<SocketSlot>& taken) {
  if (taken) taken->sender.send(OutgoingMessage::close());
}

}  // namespace

Result<void> check_socket_address(const std::string& url, const std::string& base_url) {
  auto address = parse_socket_address(url);
  if (!address) return fail(address.error());
  // The session's address is a credential: it goes nowhere but where the tokens do.
  if (address->has_user) return fail("the socket address must not carry a user name or password");
  auto base = net::parse_url(base_url);
  // Written as the base URL's parser writes it: lower case, IPv6 in brackets.
  std::string host = net::ascii_lower(address->host);
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  const bool same_scheme = base && (base->scheme == "https" ? address->tls : base->scheme == "http" && !address->tls);
  if (!base || !same_scheme || host != base->host || address->port != base->port)
    return fail("the socket address must be on the account API's origin");
  if (!address->tls && !net::is_loopback_host(host))
    return fail("plain ws is allowed only for this machine's loopback addresses");
  return {};
}

Install install_socket(SyncSocket& state, const OutgoingSender& sender, std::uint64_t generation) {
  std::optional<SocketSlot> displaced;
  {
    auto slot = state.slot.lock();
    if (!slot) return Install::Poisoned;
    if (state.generation->load() != generation) return Install::Superseded;
    displaced = std::exchange(**slot, SocketSlot{sender, generation});
  }
  send_close(displaced);
  return Install::Installed;
}

void doc_connect(SyncSocket& state, AppEvents& events, std::string url, const std::string& base_url,
                 std::function<void(Result<Json>)> done) {
  std::uint64_t g = 0;
  std::optional<SocketSlot> previous;
  {
    // Taking the generation and emptying the slot is one step, so an older
    // socket is never left installed beside a newer one.
    auto slot = state.slot.lock();
    g = state.generation->fetch_add(1) + 1;
    if (slot) previous = std::exchange(**slot, std::nullopt);
  }
  send_close(previous);
  append_log_line("[sync] connecting to " + url);
  // The socket belongs to the account API: no other host gets the session's address.
  if (auto allowed = check_socket_address(url, base_url); !allowed) {
    append_log_line("[sync] connect FAILED: " + allowed.error());
    done(fail("sync connect failed: " + allowed.error()));
    return;
  }

  open_socket(url, g, state.generation, events,
              [&state, &events, g, done = std::move(done)](Result<OutgoingSender> opened) {
                if (!opened) {
                  append_log_line("[sync] connect FAILED: " + opened.error());
                  done(fail("sync connect failed: " + opened.error()));
                  return;
                }
                append_log_line("[sync] connected");
                OutgoingSender sender = std::move(opened.value());
                Install installed = install_socket(state, sender, g);
                if (installed == Install::Poisoned) {
                  // Nothing can be installed: close the new socket rather than leave it
                  // running unreachable behind a reported success.
                  sender.send(OutgoingMessage::close());
                  done(fail("sync state poisoned"));
                  return;
                }
                if (installed == Install::Superseded) {
                  append_log_line("[sync] socket " + std::to_string(g) + " was superseded while connecting");
                  sender.send(OutgoingMessage::close());
                  done(Json(g));
                  return;
                }
                // The socket is installed and working; an undelivered event does not undo that.
                if (!events.emit("sync:open", "null")) append_log_line("[sync] could not deliver sync:open");
                done(Json(g));
              });
}

Result<Json> doc_send(SyncSocket& state, const std::string& text, std::uint64_t generation) {
  auto slot = state.slot.lock();
  if (!slot) return fail("sync state poisoned");
  std::optional<SocketSlot>& current = **slot;
  if (!current) {
    append_log_line("[sync] send attempted with no open socket");
    return fail("sync socket is not open");
  }
  if (current->generation != generation) {
    append_log_line("[sync] dropped a send for replaced socket " + std::to_string(generation));
    return fail("sync socket was replaced");
  }
  if (!current->sender.send(OutgoingMessage::make_text(text))) return fail("sync socket closed");
  return Json(nullptr);
}

void doc_disconnect(SyncSocket& state, std::uint64_t generation) {
  std::uint64_t expected = generation;
  state.generation->compare_exchange_strong(expected, generation + 1);
  std::optional<SocketSlot> removed;
  {
    auto slot = state.slot.lock();
    if (slot && **slot && (**slot)->generation == generation) removed = std::exchange(**slot, std::nullopt);
  }
  send_close(removed);
}

}  // namespace mirel
