// The document socket's WebSocket client reading any bytes from a server
// after a valid opening handshake, with the shell's settings: it never
// crashes, holds no message past its limit, and every text it hands on is
// UTF-8 that becomes the page's JSON string.
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/json.hpp"

namespace beast = boost::beast;
namespace websocket = beast::websocket;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMessageMax = 64 * 1024;
  boost::asio::io_context ioc;
  beast::test::stream client(ioc);
  beast::test::stream server(ioc);
  client.connect(server);
  websocket::stream<beast::test::stream&> ws(client);

  beast::error_code ec;
  ws.async_handshake("127.0.0.1", "/socket", [&](beast::error_code e) { ec = e; });
  ioc.poll();  // the request is written; the answer is awaited
  ioc.restart();
  std::string request(server.str());
  auto at = request.find("Sec-WebSocket-Key: ");
  if (at == std::string::npos) std::abort();
  auto key = request.substr(at + 19, request.find("\r\n", at) - at - 19);
  websocket::detail::sec_ws_accept_type accept;
  websocket::detail::make_sec_ws_accept(accept, key);
  std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: " + std::string(accept.data(), accept.size()) + "\r\n\r\n";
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
    if (buffer.size() > kMessageMax) std::abort();
    if (ws.got_text()) {
      std::string text = beast::buffers_to_string(buffer.data());
      std::string payload = mirel::Json(text).dump(-1, ' ', false, mirel::Json::error_handler_t::replace);
      auto back = mirel::read_json(payload);
      if (!back.value || back.value->get<std::string>() != text) std::abort();
    }
    buffer.consume(buffer.size());
  }
  return 0;
}
