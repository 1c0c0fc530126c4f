/*
 * Accepts connections on one thread and gives each its own thread, which reads the handshake,
 * answers it and then parses frames until reading fails. What those threads see goes into Peer
 * records in accept order, and tests block on the wait functions or copy a record with snapshot().
 * One mutex guards the records and the settings, and one condition variable signals changes to
 * both. Peer indexes stay valid for the server's lifetime because records are only appended.
 */
#pragma once
// A loopback WebSocket server for the socket tests, written directly on
// POSIX sockets (handshake and frames by hand) so it shares nothing with the
// client under test. It records every frame the client sends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace synctest {

// One frame as it came off the wire. Fragments are not joined, so a message sent in three parts
// gives three entries, the later ones with opcode 0.
struct Frame {
  bool fin;
  bool masked;
  int opcode;  // 1 text, 2 binary, 8 close, 9 ping, 10 pong
  std::string payload;
  // Stamped once the whole payload has been read, not when the first byte arrives.
  std::chrono::steady_clock::time_point at;
};

struct Peer {
  int fd = -1;
  std::string request;  // the opening handshake as received
  // Stays at the clock's epoch until the 101 answer has been written; wait_handshakes() uses that
  // zero as "not open yet".
  std::chrono::steady_clock::time_point opened;
  std::vector<Frame> frames;
  bool eof = false;  // the client closed the TCP connection
};

class TestServer {
 public:
  enum class Mode { Normal, Refuse };

  TestServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zeroing the address leaves the port at 0, so the kernel picks a free one; getsockname()
    // below reads it back. Since the socket is already listening when the constructor returns, a
    // client may connect before the first accept().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    accept_thread_ = std::thread([this] { accept_loop(); });
  }

  ~TestServer() {
    // The order matters: shutting down the sockets wakes the threads blocked in accept() or
    // recv(), and clearing hold_ under the lock frees those waiting to answer a handshake. Joining
    // the accept thread first means threads_ can no longer grow while it is walked. Descriptors
    // are closed last, when no thread uses them.
    stopping_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    ::close(listen_fd_);
    {
      std::lock_guard<std::mutex> l(m_);
      hold_ = false;
      for (auto& p : peers_)
        if (p->fd >= 0) ::shutdown(p->fd, SHUT_RDWR);
    }
    cv_.notify_all();
    accept_thread_.join();
    for (auto& t : threads_) t.join();
    for (auto& p : peers_)
      if (p->fd >= 0) ::close(p->fd);
  }

  int port() const { return port_; }
  std::string url(const std::string& target = "/socket?session=s3cret") const {
    return "ws://127.0.0.1:" + std::to_string(port_) + target;
  }

  // Settings for connections accepted from now on.
  void set_mode(Mode m) {
    std::lock_guard<std::mutex> l(m_);
    mode_ = m;
  }
  // Holds back the handshake answers until release_handshakes().
  void hold_handshakes() {
    std::lock_guard<std::mutex> l(m_);
    hold_ = true;
  }
  void release_handshakes() {
    {
      std::lock_guard<std::mutex> l(m_);
      hold_ = false;
    }
    cv_.notify_all();
  }
  // Whether the server answers a client's close frame.
  void set_answer_close(bool answer) {
    std::lock_guard<std::mutex> l(m_);
    answer_close_ = answer;
  }

  // Waits until `pred` holds over the peers; false after the timeout.
  bool wait(const std::function<bool(const std::vector<std::shared_ptr<Peer>>&)>& pred,
            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // The predicate runs with m_ held, so it must not call snapshot(), send_frame() or anything
    // else that locks m_, or it would deadlock.
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, timeout, [&] { return pred(peers_); });
  }
  bool wait_peers(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return wait([n](auto& ps) { return ps.size() >= n; }, timeout);
  }
  bool wait_handshakes(std::size_t n) {
    return wait([n](auto& ps) {
      std::size_t opened = 0;
      for (auto& p : ps)
        if (p->opened.time_since_epoch().count() != 0) ++opened;
      return opened >= n;
    });
  }
  bool wait_frames(std::size_t peer, std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return wait([=](auto& ps) { return ps.size() > peer && ps[peer]->frames.size() >= n; }, timeout);
  }
  bool wait_eof(std::size_t peer, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return wait([=](auto& ps) { return ps.size() > peer && ps[peer]->eof; }, timeout);
  }
  // Returns a copy, so the caller can inspect it unlocked while the connection goes on. Throws
  // std::out_of_range if that peer has not been accepted yet.
  Peer snapshot(std::size_t peer) {
    std::lock_guard<std::mutex> l(m_);
    return *peers_.at(peer);
  }

  void send_frame(std::size_t peer, int opcode, const std::string& payload) {
    // Only the descriptor is fetched under the lock; a send that blocks must not stop the serving
    // threads from recording frames.
    int fd;
    {
      std::lock_guard<std::mutex> l(m_);
      fd = peers_.at(peer)->fd;
    }
    write_frame(fd, opcode, payload);
  }
  void send_text(std::size_t peer, const std::string& t) { send_frame(peer, 1, t); }
  // The server starts the closing handshake (status 1000).
  void send_close(std::size_t peer) { send_frame(peer, 8, std::string("\x03\xe8", 2)); }
  // Drops the TCP connection without a closing handshake.
  void drop(std::size_t peer) {
    std::lock_guard<std::mutex> l(m_);
    ::shutdown(peers_.at(peer)->fd, SHUT_RDWR);
  }

 private:
  // Loops because send() may take only part of the data. MSG_NOSIGNAL turns a write to a closed
  // connection into an error return instead of a SIGPIPE that would kill the test process.
  static void write_all(int fd, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<std::size_t>(n);
    }
  }

  static void write_frame(int fd, int opcode, const std::string& payload) {
    std::string h;
    // The high bit marks a final frame, so a text frame starts with 0x81. The length byte that
    // follows keeps its own high bit clear, as server frames are unmasked.
    h += static_cast<char>(0x80 | opcode);
    std::uint64_t n = payload.size();
    // Lengths below 126 fit in the byte itself; 126 and 127 announce a 16-bit or 64-bit big-endian
    // length. A payload of 300 bytes gives 126, 0x01, 0x2c.
    if (n < 126) {
      h += static_cast<char>(n);
    } else if (n < 65536) {
      h += static_cast<char>(126);
      h += static_cast<char>(n >> 8);
      h += static_cast<char>(n & 0xff);
    } else {
      h += static_cast<char>(127);
      for (int i = 7; i >= 0; --i) h += static_cast<char>((n >> (8 * i)) & 0xff);
    }
    write_all(fd, h + payload);
  }

  // Here n is the total size buf must reach, not the number of bytes to add. A read may bring in
  // more than that, and the surplus stays in buf for the next frame.
  static bool read_exact(int fd, std::string& buf, std::size_t n) {
    while (buf.size() < n) {
      char tmp[65536];
      ssize_t r = ::recv(fd, tmp, sizeof tmp, 0);
      if (r <= 0) return false;
      buf.append(tmp, static_cast<std::size_t>(r));
    }
    return true;
  }

  static std::string accept_key(const std::string& key) {
    std::string in = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
    // The 20-byte digest encodes to 28 characters plus a terminating NUL, which fits easily; len
    // leaves the NUL out.
    unsigned char out[64];
    int len = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(len));
  }

  void accept_loop() {
    while (!stopping_) {
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      auto peer = std::make_shared<Peer>();
      peer->fd = fd;
      {
        std::lock_guard<std::mutex> l(m_);
        peers_.push_back(peer);
        threads_.emplace_back([this, peer] { serve(peer); });
      }
      cv_.notify_all();
    }
  }

  void serve(std::shared_ptr<Peer> peer) {
    int fd = peer->fd;
    std::string buf;
    while (buf.find("\r\n\r\n") == std::string::npos) {
      char tmp[4096];
      ssize_t r = ::recv(fd, tmp, sizeof tmp, 0);
      if (r <= 0) return mark_eof(peer);
      buf.append(tmp, static_cast<std::size_t>(r));
    }
    std::size_t end = buf.find("\r\n\r\n") + 4;
    std::string request = buf.substr(0, end);
    // Bytes after the blank line already belong to the first frame, so they stay in buf for the
    // loop below.
    buf.erase(0, end);
    Mode mode;
    {
      std::unique_lock<std::mutex> l(m_);
      // Stored before the hold, so a test can read the request while its answer is still held
      // back.
      peer->request = request;
      cv_.wait(l, [&] { return !hold_ || stopping_; });
      // Read after the hold ends, so a set_mode() call made during the hold still decides how this
      // connection is answered.
      mode = mode_;
    }
    if (mode == Mode::Refuse) {
      write_all(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      ::shutdown(fd, SHUT_WR);
      // Sets eof without waiting for the client to close, so wait_eof() also succeeds for a
      // refused peer.
      return mark_eof(peer);
    }
    std::string key;
    std::size_t k = request.find("Sec-WebSocket-Key: ");
    if (k != std::string::npos) {
      std::size_t e = request.find("\r\n", k);
      // 19 is the length of "Sec-WebSocket-Key: ", so this takes just the value up to the line
      // end.
      key = request.substr(k + 19, e - k - 19);
    }
    // Taken before the answer goes out: the client cannot have opened earlier.
    auto opened = std::chrono::steady_clock::now();
    write_all(fd,
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: " +
                  accept_key(key) + "\r\n\r\n");
    {
      std::lock_guard<std::mutex> l(m_);
      peer->opened = opened;
    }
    cv_.notify_all();
    // Each pass starts with buf at a frame boundary and widens the required size as the header
    // reveals more: 2 bytes, then 4 or 10, then header, mask and payload.
    for (;;) {
      if (!read_exact(fd, buf, 2)) return mark_eof(peer);
      Frame f;
      unsigned char b0 = static_cast<unsigned char>(buf[0]), b1 = static_cast<unsigned char>(buf[1]);
      f.fin = b0 & 0x80;
      f.opcode = b0 & 0x0f;
      f.masked = b1 & 0x80;
      std::uint64_t len = b1 & 0x7f;
      std::size_t head = 2;
      if (len == 126) {
        if (!read_exact(fd, buf, 4)) return mark_eof(peer);
        len = (static_cast<unsigned char>(buf[2]) << 8) | static_cast<unsigned char>(buf[3]);
        head = 4;
      } else if (len == 127) {
        if (!read_exact(fd, buf, 10)) return mark_eof(peer);
        len = 0;
        for (int i = 0; i < 8; ++i) len = (len << 8) | static_cast<unsigned char>(buf[2 + i]);
        head = 10;
      }
      // The four mask bytes sit between the length and the payload. Payload byte i is XORed with
      // mask byte i % 4, so byte 5 uses mask byte 1.
      std::size_t mask_at = head;
      if (f.masked) head += 4;
      if (!read_exact(fd, buf, head + len)) return mark_eof(peer);
      f.payload = buf.substr(head, len);
      if (f.masked)
        for (std::size_t i = 0; i < f.payload.size(); ++i) f.payload[i] ^= buf[mask_at + (i % 4)];
      buf.erase(0, head + len);
      f.at = std::chrono::steady_clock::now();
      bool answer;
      {
        std::lock_guard<std::mutex> l(m_);
        peer->frames.push_back(f);
        answer = answer_close_;
      }
      // Waiters are woken before any pong or close answer is written, so seeing a ping recorded
      // does not mean its pong has gone out.
      cv_.notify_all();
      if (f.opcode == 9) write_frame(fd, 10, f.payload);
      // Only the sending side is shut after the close answer; the loop keeps reading, so later
      // frames and the client's own disconnect are still recorded.
      if (f.opcode == 8 && answer) {
        write_frame(fd, 8, f.payload);
        ::shutdown(fd, SHUT_WR);
      }
    }
  }

  void mark_eof(const std::shared_ptr<Peer>& peer) {
    {
      std::lock_guard<std::mutex> l(m_);
      peer->eof = true;
    }
    cv_.notify_all();
  }

  int listen_fd_ = -1;
  int port_ = 0;
  // Atomic because accept_loop() reads it without taking m_.
  std::atomic<bool> stopping_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::shared_ptr<Peer>> peers_;
  std::vector<std::thread> threads_;
  std::thread accept_thread_;
  Mode mode_ = Mode::Normal;
  bool hold_ = false;
  bool answer_close_ = true;
};

}  // namespace synctest
