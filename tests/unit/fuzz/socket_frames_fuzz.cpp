// The document socket's WebSocket client reading any bytes from a server
// after a valid opening handshake, with the shell's settings: it never
// crashes, holds no message past its limit, and every text the shell hands
// on reaches the page unchanged (one that is not UTF-8 ends the connection).
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "sync/frames.hpp"

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {
[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMessageMax = 64 * 1024;
  boost::asio::io_context ioc;
  beast::test::stream client(ioc);
  beast::test::stream server(ioc);
  client.connect(server);
  websocket::stream<beast::test::stream&> ws(client);

  beast::error_code ec;
  ws.async_handshake("127.0.0.1", "/socket", [&](beast::error_code e) { ec = e; });
  // Until the request is written; the answer is then awaited.
  while (server.str().find("\r\n\r\n") == std::string::npos && ioc.poll_one() > 0) {
  }
  ioc.restart();
  std::string request(server.str());
  auto at = request.find("Sec-WebSocket-Key: ");
  if (at == std::string::npos) broken("no opening request was written");
  auto key = request.substr(at + 19, request.find("\r\n", at) - at - 19);
  websocket::detail::sec_ws_accept_type accept;
  websocket::detail::make_sec_ws_accept(accept, key);
  std::string answer =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      std::string(accept.data(), accept.size()) + "\r\n\r\n";
  answer.append(reinterpret_cast<const char*>(data), size);
  server.write_some(boost::asio::buffer(answer), ec);
  server.close();
  ioc.run();
  ioc.restart();
  if (ec) return 0;

  ws.auto_fragment(false);
  ws.read_message_max(kMessageMax);
  beast::flat_buffer buffer;
  for (;;) {
    beast::error_code read_ec;
    ws.async_read(buffer, [&](beast::error_code e, std::size_t) { read_ec = e; });
    ioc.run();
    ioc.restart();
    if (read_ec) break;
    if (buffer.size() > kMessageMax) broken("a message past the limit was read");
    if (ws.got_text()) {
      std::string text = beast::buffers_to_string(buffer.data());
      auto payload = mirel::sync_message_payload(text);
      if (!payload) break;  // the shell ends the connection here
      auto back = mirel::read_json(*payload);
      if (!back.value || back.value->get<std::string>() != text) broken("a text did not reach the page unchanged");
    }
    buffer.consume(buffer.size());
  }
  return 0;
}
