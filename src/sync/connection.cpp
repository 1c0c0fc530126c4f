/*
 * Opens a WebSocket to the sync server and carries text between it and the page. open_socket
 * parses the address and starts a Connection, which resolves, connects, does TLS for wss, upgrades
 * and then hands the caller an OutgoingSender. From there three loops share one strand: the reader
 * emits events, the writer drains the outgoing queue and the timer queues pings. No owner holds a
 * Connection; its pending handlers keep it alive. Each one compares its generation with a shared
 * counter, and on a mismatch it stops passing messages on.
 */
#include "sync/connection.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/json.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "net/tls.hpp"
#include "sync/frames.hpp"
#include "sync/sync_socket.hpp"

namespace mirel {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using beast::error_code;

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

#ifdef MIREL_TEST_BUILD
// Atomic because it may be set on one thread while strands on others read it; null means no hook.
std::atomic<TextWriteHook> text_write_hook{nullptr};
#endif

// Large enough for any document-session frame, including snapshots with images.
constexpr std::size_t kReadMessageMax = 64u * 1024 * 1024;

// Test builds accept a whole positive number: "250" gives 250 ms, while "250ms", "0" and "-5" give
// the fallback. Other builds do not look at the environment.
std::chrono::milliseconds env_millis(const char* name, std::chrono::milliseconds fallback) {
#ifdef MIREL_TEST_BUILD
  if (const char* v = std::getenv(name)) {
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 10);
    if (end != v && *end == '\0' && n > 0) return std::chrono::milliseconds(n);
  }
#endif
  return fallback;
}

// A missing part and a failed lookup both come back as an empty string, so callers cannot tell
// them apart. libcurl allocates the text, hence the copy and the curl_free.
std::string curl_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string s(text);
  curl_free(text);
  return s;
}

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

 public:
  // Makes the streams without starting anything, since shared_from_this does not work until the
  // shared_ptr exists. A failure to load the roots is kept in tls_error_ for start() to report.
  Connection(net::any_io_executor strand, SocketAddress address, std::uint64_t generation,
             std::shared_ptr<const std::atomic<std::uint64_t>> current, AppEvents& events,
             std::function<void(Result<OutgoingSender>)> opened)
      : strand_(strand),
        resolver_(strand),
        timer_(strand),
        address_(std::move(address)),
        generation_(generation),
        counter_(std::move(current)),
        events_(events),
        opened_(std::move(opened)) {
    if constexpr (kTls) {
      // Peers are verified against our own roots only, never the system store.
      tls_.emplace(ssl::context::tls_client);
      std::string roots = trusted_roots_pem();
      tls_->add_certificate_authority(net::buffer(roots), tls_error_);
      tls_->set_verify_mode(ssl::verify_peer);
      // The TLS stream is built on the context, so the context has to be filled first; this is why
      // both are optionals.
      ws_.emplace(strand, *tls_);
    } else {
      ws_.emplace(strand);
    }
  }

  void start() {
    if (tls_error_) return fail(tls_error_);
    resolver_.async_resolve(address_.host, address_.port,
                            beast::bind_front_handler(&Connection::on_resolve, this->shared_from_this()));
  }

 private:
  // --- opening ---

  void fail(const error_code& ec) {
    // The callback is moved out before the call, so what it captured is released when this
    // function returns. Each way of failing to open ends here.
    auto opened = std::move(opened_);
    // Qualified because the member function of the same name hides the free one.
    opened(mirel::fail(ec.message()));
  }

  void on_resolve(error_code ec, tcp::resolver::results_type results) {
    if (ec) return fail(ec);
    // Connecting and the TLS handshake share one bound; the upgrade has its own.
    beast::get_lowest_layer(*ws_).expires_after(open_timeout());
    beast::get_lowest_layer(*ws_).async_connect(
        results, beast::bind_front_handler(&Connection::on_connect, this->shared_from_this()));
  }

  void on_connect(error_code ec, tcp::endpoint) {
    if (ec) return fail(ec);
    // Each message is flushed as it is written, never held back for more.
    error_code ignored;
    beast::get_lowest_layer(*ws_).socket().set_option(tcp::no_delay(true), ignored);
    if constexpr (kTls) {
      auto& tls = ws_->next_layer();
      error_code addr_ec;
      net::ip::make_address(address_.host, addr_ec);
      // SNI names hosts, never address literals.
      if (addr_ec && !SSL_set_tlsext_host_name(tls.native_handle(), address_.host.c_str())) {
        return fail(error_code(static_cast<int>(::ERR_get_error()), net::error::get_ssl_category()));
      }
      tls.set_verify_mode(ssl::verify_peer);
      // Checks the certificate against the host without brackets; a valid chain for another name
      // is not enough.
      tls.set_verify_callback(ssl::host_name_verification(address_.host));
      tls.async_handshake(ssl::stream_base::client,
                          beast::bind_front_handler(&Connection::on_tls_handshake, this->shared_from_this()));
    } else {
      // A plain connection goes on as if a handshake had succeeded, so both kinds share the
      // upgrade code.
      on_tls_handshake({});
    }
  }

  void on_tls_handshake(error_code ec) {
    if (ec) return fail(ec);
    // From here the WebSocket stream keeps its own time.
    beast::get_lowest_layer(*ws_).expires_never();
    // The three values are the handshake limit, no idle limit and no automatic pings; pings come
    // from on_tick instead.
    ws_->set_option(websocket::stream_base::timeout{open_timeout(), websocket::stream_base::none(), false});
    ws_->async_handshake(address_.host_header, address_.target,
                         beast::bind_front_handler(&Connection::on_handshake, this->shared_from_this()));
  }

  void on_handshake(error_code ec) {
    if (ec) return fail(ec);
    ws_->auto_fragment(false);
    ws_->read_message_max(kReadMessageMax);
    // Only the closing handshake is timed: a server that never answers a
    // close must not keep the connection open.
    websocket::stream_base::timeout limits{close_timeout(), websocket::stream_base::none(), false};
    ws_->set_option(limits);

    // The queue has two senders, one for the keep-alive and one for the caller. receiver_ must be
    // in place before wait_for_message uses it.
    auto [sender, receiver] = make_outgoing_queue();
    receiver_.emplace(std::move(receiver));
    keepalive_sender_.emplace(sender);
    start_keepalive();
    wait_for_message();
    // Reading begins before `opened` is called, yet on_read cannot run until this handler leaves
    // the strand, so the caller hears of the opening before the first message is emitted.
    read_next();
    auto opened = std::move(opened_);
    opened(std::move(sender));
  }

  // --- keep-alive: a ping every interval on a fixed grid from the opening ---

  void start_keepalive() {
    first_tick_ = std::chrono::steady_clock::now();
    ticks_ = 0;
    // The first tick is due at once and sends nothing; it just schedules the next. With 20 seconds
    // between ticks, pings are queued at 20, 40 and 60 seconds after the opening, however late a
    // single tick runs.
    timer_.expires_at(first_tick_);
    timer_.async_wait(beast::bind_front_handler(&Connection::on_tick, this->shared_from_this()));
  }

  void on_tick(error_code ec) {
    if (ec) return keepalive_sender_.reset();
    if (ticks_ > 0) {
      // Returning without a new wait ends the loop and drops the timer's hold on the connection. A
      // closed queue ends it the same way, through the failed send below.
      if (counter_->load() != generation_) return keepalive_sender_.reset();
      if (!keepalive_sender_->send(OutgoingMessage::ping())) return keepalive_sender_.reset();
    }
    ++ticks_;
    // Missed ticks fire at once, one after the other, and the grid stays put.
    timer_.expires_at(first_tick_ + ticks_ * keepalive_interval());
    timer_.async_wait(beast::bind_front_handler(&Connection::on_tick, this->shared_from_this()));
  }

  // --- writer: the outgoing queue onto the connection, one message at a time ---

  void wait_for_message() {
    // The callback does nothing but post, so whichever thread runs it, the stream is touched on
    // the strand alone.
    receiver_->wait(
        [self = this->shared_from_this()] { net::post(self->strand_, [self] { self->on_message_ready(); }); });
  }

  void on_message_ready() {
    std::optional<OutgoingMessage> message = receiver_->take();
    if (!message) return finish_writer();
    // The write below borrows this text, so it stays in a member until on_write. A stream allows
    // one write at a time, which holds because the next message is taken after on_write.
    current_ = std::move(*message);
    auto self = this->shared_from_this();
    switch (current_.kind) {
      case OutgoingMessage::Kind::Text:
#ifdef MIREL_TEST_BUILD
        if (auto hook = text_write_hook.load(std::memory_order_relaxed)) hook(current_.text);
#endif
        ws_->text(true);
        ws_->async_write(net::buffer(current_.text), [self](error_code ec, std::size_t) { self->on_write(ec, false); });
        break;
      case OutgoingMessage::Kind::Ping:
        ws_->async_ping({}, [self](error_code ec) { self->on_write(ec, false); });
        break;
      case OutgoingMessage::Kind::Close:
        ws_->async_close(websocket::close_reason{}, [self](error_code ec) { self->on_write(ec, true); });
        break;
    }
  }

  void on_write(error_code ec, bool was_close) {
    // clear alone would keep the capacity, and a large message would hold its memory while the
    // queue is idle.
    current_.text.clear();
    current_.text.shrink_to_fit();
    if (ec || was_close) return finish_writer();
    wait_for_message();
  }

  void finish_writer() {
    // From here on queueing fails: doc_send answers "sync socket closed".
    receiver_->close();
    // A stream that has failed or already closed is no longer open, so it gets no second close.
    if (ws_->is_open()) ws_->async_close(websocket::close_reason{}, [self = this->shared_from_this()](error_code) {});
  }

  // --- reader: text frames to the page, the end reported once ---

  void read_next() {
    ws_->async_read(buffer_, beast::bind_front_handler(&Connection::on_read, this->shared_from_this()));
  }

  void on_read(error_code ec, std::size_t) {
    if (ec) return finish_reader();
    if (!ws_->got_text()) {
      // Other frames than text are dropped, and their bytes must go or they would be joined to the
      // next message.
      buffer_.consume(buffer_.size());
      return read_next();
    }
    // Checked for each message, so text that arrives after a newer connection took over does not
    // reach the page.
    if (counter_->load() != generation_) return finish_reader();
    std::optional<std::string> event = sync_message_payload(beast::buffers_to_string(buffer_.data()));
    buffer_.consume(buffer_.size());
    // The client lets a message end inside a character when its last frame is empty.
    if (!event) return finish_reader();
    std::string payload = std::move(*event);
    std::size_t size = payload.size();
    // Counted before the event goes out, so the matching on_taken cannot come first. The size is
    // saved because on_taken must subtract exactly what was added here.
    ++pending_events_;
    pending_bytes_ += size;
    events_.emit_tracked("sync:message", payload, [self = this->shared_from_this(), size] {
      // Posting brings the count back to the strand, where plain integers suffice, and keeps
      // on_taken from running inside this function.
      net::post(self->strand_, [self, size] { self->on_taken(size); });
    });
    // While the page is behind, the frames wait in the server's socket, not in our memory.
    if (pending_events_ >= kMaxPendingEvents || pending_bytes_ >= kMaxPendingEventBytes) {
      paused_ = true;
      return;
    }
    read_next();
  }
  // Reading resumes when both limits are met again. The paused_ test matters: without it, each
  // event taken would start another read beside the one already pending.
  void on_taken(std::size_t size) {
    --pending_events_;
    pending_bytes_ -= size;
    if (paused_ && pending_events_ < kMaxPendingEvents && pending_bytes_ < kMaxPendingEventBytes) {
      paused_ = false;
      read_next();
    }
  }

  void finish_reader() {
    // The connection is over: from here on queueing fails at once instead of
    // losing a message in a failing write (before the page hears of it).
    receiver_->close();
    // A replaced connection keeps quiet, or the page would take the end of the old one for the end
    // of its successor. Example: generation 3 with the counter at 4 writes a log line and emits
    // nothing.
    if (counter_->load() != generation_) {
      append_log_line("[sync] socket " + std::to_string(generation_) +
                      " closed after being replaced; not reporting it");
    } else {
      append_log_line("[sync] socket closed");
      events_.emit("sync:closed", "null");
    }
  }

  net::any_io_executor strand_;
  tcp::resolver resolver_;
  net::steady_timer timer_;
  // Declared before ws_, so the context is destroyed after the stream built on it.
  std::optional<ssl::context> tls_;
  error_code tls_error_;
  std::optional<Stream> ws_;
  SocketAddress address_;
  std::uint64_t generation_;
  std::shared_ptr<const std::atomic<std::uint64_t>> counter_;
  // Borrowed: it must outlive the connection, which lasts as long as its last pending handler.
  AppEvents& events_;
  std::function<void(Result<OutgoingSender>)> opened_;

  std::optional<OutgoingReceiver> receiver_;
  std::optional<OutgoingSender> keepalive_sender_;
  OutgoingMessage current_{OutgoingMessage::Kind::Text, {}};
  std::chrono::steady_clock::time_point first_tick_;
  std::uint64_t ticks_ = 0;
  beast::flat_buffer buffer_;
  std::size_t pending_events_ = 0;
  std::size_t pending_bytes_ = 0;
  bool paused_ = false;
};

}  // namespace

std::chrono::milliseconds keepalive_interval() {
  return env_millis("MIREL_TEST_KEEPALIVE_MS", std::chrono::seconds(20));
}

std::chrono::milliseconds open_timeout() {
  return env_millis("MIREL_TEST_CONNECT_TIMEOUT_MS", std::chrono::seconds(30));
}

std::chrono::milliseconds close_timeout() { return env_millis("MIREL_TEST_CLOSE_TIMEOUT_MS", std::chrono::seconds(5)); }

Result<SocketAddress> parse_socket_address(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return fail("out of memory");
  // The flag lets libcurl parse schemes it has no support for itself; the check on ws and wss
  // follows below.
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return fail(std::string("invalid socket address: ") + curl_url_strerror(rc));
  SocketAddress a;
  std::string scheme = curl_part(handle.get(), CURLUPART_SCHEME);
  if (scheme == "wss") a.tls = true;
  else if (scheme != "ws") return fail("invalid socket address: the scheme must be ws or wss");
  std::string host = curl_part(handle.get(), CURLUPART_HOST);
  if (host.empty()) return fail("invalid socket address: no host");
  // The header keeps the brackets of an IPv6 address, while resolving and certificate checks need
  // the bare address.
  a.host_header = host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  a.host = host;
  std::string port = curl_part(handle.get(), CURLUPART_PORT);
  if (port.empty()) {
    a.port = a.tls ? "443" : "80";
  } else {
    a.port = port;
    a.host_header += ":" + port;
  }
  // Recorded, not refused: the caller decides what to do with an address that carries credentials.
  a.has_user = !curl_part(handle.get(), CURLUPART_USER).empty() ||
               !curl_part(handle.get(), CURLUPART_PASSWORD).empty() ||
               !curl_part(handle.get(), CURLUPART_OPTIONS).empty();
  a.target = curl_part(handle.get(), CURLUPART_PATH);
  if (a.target.empty()) a.target = "/";
  std::string query = curl_part(handle.get(), CURLUPART_QUERY);
  if (!query.empty()) a.target += "?" + query;
  return a;
}

// `opened` is called once with the outcome: on the caller's thread before this returns when the
// address is bad, otherwise later on the connection's strand.
void open_socket(const std::string& url, std::uint64_t generation,
                 std::shared_ptr<const std::atomic<std::uint64_t>> current, AppEvents& events,
                 std::function<void(Result<OutgoingSender>)> opened) {
  Result<SocketAddress> address = parse_socket_address(url);
  if (!address) return opened(fail(address.error()));
  auto strand = net::make_strand(runtime().get_executor());
  // Everything a connection does, from its first step on, runs on its strand.
  if (address->tls) {
    auto c = std::make_shared<Connection<TlsStream>>(strand, std::move(*address), generation, current, events,
                                                     std::move(opened));
    // The lambda holds the first reference; once start() has begun an operation, that operation's
    // handler holds the next.
    net::dispatch(strand, [c] { c->start(); });
  } else {
    auto c = std::make_shared<Connection<PlainStream>>(strand, std::move(*address), generation, current, events,
                                                       std::move(opened));
    net::dispatch(strand, [c] { c->start(); });
  }
}

#ifdef MIREL_TEST_BUILD
void set_text_write_hook(TextWriteHook hook) { text_write_hook.store(hook, std::memory_order_relaxed); }
#endif

}  // namespace mirel
