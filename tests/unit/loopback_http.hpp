/*
 * Serves canned HTTP answers to code under test over a real loopback socket. The constructor
 * binds, listens and only then starts the thread, so origin() is usable as soon as the object
 * exists. The thread takes one connection at a time, passes the request target to the handler and
 * writes back its status and body. The destructor wakes the thread and joins it before the members
 * go away.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for unit tests: one thread, one request per
// connection, answers from a handler, counts what it served.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// The handler runs on the server's thread, so whatever it shares with the test needs its own
// synchronization.
class LoopbackHttp {
 public:
  // Gets the request target ("/css2?...") and answers status and body.
  using Handler = std::function<std::pair<int, std::string>(const std::string& target)>;

  explicit LoopbackHttp(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the kernel pick a free one; getsockname reads it back below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttp() {
    // Shutting the listening socket down makes a blocked accept return with an error on Linux,
    // which ends serve() and lets join finish.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int requests() const { return requests_; }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[4096];
      // Reads up to the blank line that ends the headers, which may take several reads.
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      auto sp1 = req.find(' ');
      auto sp2 = req.find(' ', sp1 + 1);
      // For "GET /css2 HTTP/1.1" the spaces are at 3 and 9, so 5 characters from 4 on give
      // "/css2".
      std::string target = sp1 == std::string::npos ? "" : req.substr(sp1 + 1, sp2 - sp1 - 1);
      // Counted before the answer is sent, so a client that has its answer finds its request in
      // requests().
      ++requests_;
      auto [status, body] = handler_(target);
      std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n";
      std::string all = head + body;
      // One write may take only part of the data, so the rest is sent from where it stopped.
      for (std::size_t done = 0; done < all.size();) {
        ssize_t n = ::write(c, all.data() + done, all.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(c);
    }
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};
