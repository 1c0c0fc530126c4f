// The baseline for bench/socket: a minimal synchronous Beast client doing the
// same echo exchange as the harness, without the shell in between.
// Usage: mirel-bench-beast-echo HOST PORT TARGET SIZE ROUNDS BURST
// Prints one JSON line: round-trip p50/p95 (ms) and burst throughput.
#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using clock_type = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: mirel-bench-beast-echo HOST PORT TARGET SIZE ROUNDS BURST\n";
    return 2;
  }
  const std::string host = argv[1], port = argv[2], target = argv[3];
  const std::size_t size = std::stoul(argv[4]), rounds = std::stoul(argv[5]), burst = std::stoul(argv[6]);
  try {
    net::io_context ioc;
    net::ip::tcp::resolver resolver(ioc);
    websocket::stream<beast::tcp_stream> ws(ioc);
    beast::get_lowest_layer(ws).connect(resolver.resolve(host, port));
    ws.handshake(host + ":" + port, target);
    ws.auto_fragment(false);
    ws.read_message_max(64u * 1024 * 1024);
    ws.text(true);
    const std::string message(size, 'm');
    beast::flat_buffer buffer;

    auto exchange = [&] {
      ws.write(net::buffer(message));
      ws.read(buffer);
      buffer.consume(buffer.size());
    };
    for (int i = 0; i < 10; ++i) exchange();
    std::vector<double> rtt;
    rtt.reserve(rounds);
    for (std::size_t i = 0; i < rounds; ++i) {
      auto start = clock_type::now();
      exchange();
      rtt.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
    }
    std::sort(rtt.begin(), rtt.end());
    auto at = [&](double q) { return rtt[std::min(rtt.size() - 1, static_cast<std::size_t>(q * rtt.size()))]; };

    // Burst: every message written, then every echo read (the server buffers).
    auto start = clock_type::now();
    for (std::size_t i = 0; i < burst; ++i) ws.write(net::buffer(message));
    for (std::size_t i = 0; i < burst; ++i) {
      ws.read(buffer);
      buffer.consume(buffer.size());
    }
    double secs = std::chrono::duration<double>(clock_type::now() - start).count();
    ws.close(websocket::close_code::normal);
    std::printf("{\"p50\":%.4f,\"p95\":%.4f,\"msgs_per_s\":%.1f,\"mib_per_s\":%.2f}\n", at(0.5), at(0.95), burst / secs,
                burst * size / secs / (1024.0 * 1024.0));
  } catch (const std::exception& e) {
    std::cerr << "beast echo client: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
