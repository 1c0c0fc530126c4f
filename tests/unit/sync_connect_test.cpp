// doc_connect and the connection's tasks against a hand-written loopback server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log.hpp"
#include "sync/connection.hpp"
#include "sync/socket.hpp"
#include "sync_test_server.hpp"

namespace {

using namespace std::chrono_literals;
using mirel::Json;
using synctest::TestServer;

// The payload is kept as the JSON text that was emitted, so a message must go through Json::parse
// before it can be compared with the text the server sent. The open and closed events carry the
// text "null".
struct Event {
  std::string name;
  std::string payload;
};

// Plays the page. Connection tasks emit from their own threads while the test thread reads, so m_
// guards the recorded events, the held callbacks and their high-water mark. The two public flags
// are plain bools outside that lock and are therefore set before a connect starts.
class RecordingEvents final : public mirel::AppEvents {
 public:
  bool emit(std::string_view event, const std::string& payload_json) override {
    {
      std::lock_guard<std::mutex> l(m_);
      events_.push_back({std::string(event), payload_json});
    }
    cv_.notify_all();
    // The event is recorded even when it is refused: false tells the caller that delivery failed,
    // while the counts still show the attempt.
    return !(refuse_open && event == "sync:open");
  }
  // Returns a copy, so the caller can walk the list without the lock while tasks go on adding to
  // it.
  std::vector<Event> events() {
    std::lock_guard<std::mutex> l(m_);
    return events_;
  }
  std::size_t count(const std::string& name) {
    std::size_t n = 0;
    // events() takes m_, which is not recursive, so this must not be called with m_ held. That is
    // why wait_count counts by hand inside its predicate.
    for (auto& e : events())
      if (e.name == name) ++n;
    return n;
  }
  // Waits for at least n events of that name since the recorder was made, not for n new ones. A
  // test that reuses the recorder has to add its earlier count. Returns false on timeout.
  bool wait_count(const std::string& name, std::size_t n, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, timeout, [&] {
      std::size_t k = 0;
      for (auto& e : events_)
        if (e.name == name) ++k;
      return k >= n;
    });
  }
  // A busy page: messages are recorded but taken only on release_held().
  bool emit_tracked(std::string_view event, const std::string& payload_json, std::function<void()> taken) override {
    // Messages are held back only while the flag is set; open and closed events take the base
    // class's route either way.
    if (!hold_messages || event != "sync:message")
      return AppEvents::emit_tracked(event, payload_json, std::move(taken));
    {
      std::lock_guard<std::mutex> l(m_);
      // The callback is stored before the event is recorded. Once wait_count has seen a message,
      // its callback is therefore already in held_, and release_held cannot miss it.
      held_.push_back(std::move(taken));
      max_held_ = std::max(max_held_, held_.size());
    }
    // The block above has to end first, because emit locks m_ again and would deadlock.
    return emit(event, payload_json);
  }
  std::size_t release_held() {
    std::vector<std::function<void()>> held;
    {
      std::lock_guard<std::mutex> l(m_);
      // The callbacks are swapped out under the lock and run outside it: one that led back into
      // emit_tracked on this thread would otherwise deadlock on m_.
      held.swap(held_);
    }
    for (auto& taken : held) taken();
    // The vector still has its callbacks after they ran, so its size is the number of messages
    // just taken.
    return held.size();
  }
  std::size_t max_held() {
    std::lock_guard<std::mutex> l(m_);
    return max_held_;
  }
  bool refuse_open = false;
  bool hold_messages = false;

 private:
  std::vector<std::function<void()>> held_;
  std::size_t max_held_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// The account API's origin that a socket address belongs to ("ws://h:p/x" -> "http://h:p").
std::string base_of(const std::string& url) {
  auto scheme = url.find("://");
  // Addresses without a scheme, such as "not an address", still need some origin to pass along, so
  // that doc_connect itself gets to reject them.
  if (scheme == std::string::npos) return "http://127.0.0.1";
  auto path = url.find('/', scheme + 3);
  std::string origin = url.substr(0, path);
  if (origin.starts_with("wss:")) return "https:" + origin.substr(4);
  if (origin.starts_with("ws:")) return "http:" + origin.substr(3);
  return origin;
}

// One doc_connect in flight; the answer and what had been emitted by then.
class PendingConnect {
 public:
  PendingConnect(mirel::SyncSocket& state, RecordingEvents& events, const std::string& url) {
    // The callback owns the shared state together with this object. If wait() gives up and the
    // object is destroyed, a late answer still writes to live memory. The recorder is captured by
    // reference and must outlive the connect.
    auto self = shared_;
    mirel::doc_connect(state, events, url, base_of(url), [self, &events](mirel::Result<Json> r) {
      std::lock_guard<std::mutex> l(self->m);
      // Counted inside the callback, so it shows what had been emitted when the answer came, not
      // what arrived before the test got round to looking. The recorder's lock is taken while
      // self->m is held, in that order.
      self->opens_at_answer = events.count("sync:open");
      self->answer.emplace(std::move(r));
      self->cv.notify_all();
    });
  }
  mirel::Result<Json> wait() {
    std::unique_lock<std::mutex> l(shared_->m);
    // A missing answer becomes a failed result after 15 seconds instead of hanging the test run.
    if (!shared_->cv.wait_for(l, 15s, [&] { return shared_->answer.has_value(); }))
      return mirel::fail("test: doc_connect did not answer");
    // Copies the answer out, so wait() can be called again.
    return *shared_->answer;
  }
  // Meaningful after wait() has returned an answer; before that it is still 0.
  std::size_t opens_at_answer() {
    std::lock_guard<std::mutex> l(shared_->m);
    return shared_->opens_at_answer;
  }

 private:
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    std::optional<mirel::Result<Json>> answer;
    std::size_t opens_at_answer = 0;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Gives each test its own log directory, socket state and recorder, so generations, event counts
// and log lines start afresh.
class SyncConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mirel-sync-connect-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process: a shortened timer left set would carry over
    // into later tests.
    unsetenv("MIREL_TEST_KEEPALIVE_MS");
    unsetenv("MIREL_TEST_CLOSE_TIMEOUT_MS");
    // A connection's task may still write its last log line there.
    std::error_code ignored;
    // The error_code overload does not throw, so a file that appears while the directory is being
    // removed cannot fail the test.
    std::filesystem::remove_all(dir_, ignored);
  }

  std::uint64_t connect_ok(const std::string& url) {
    auto r = PendingConnect(state_, events_, url).wait();
    // A helper that returns a value cannot use ASSERT, so after a failed connect the test goes on
    // with generation 0.
    EXPECT_TRUE(r) << r.error();
    return r ? r->get<std::uint64_t>() : 0;
  }

  std::vector<std::string> log_messages() {
    std::vector<std::string> out;
    std::ifstream in(mirel::log_file_path());
    // Drops everything up to the first space, which leaves the message. A line without a space is
    // kept whole, because npos + 1 wraps to 0. If the log does not exist yet, the loop never runs
    // and the list is empty.
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(' ') + 1));
    return out;
  }
  bool logged(const std::string& message) {
    for (auto& l : log_messages())
      if (l == message) return true;
    return false;
  }
  // Log lines are written by worker threads: wait for one, boundedly.
  bool wait_logged(const std::string& message) {
    // 200 tries 50 ms apart give the line about ten seconds to appear.
    for (int i = 0; i < 200; ++i) {
      if (logged(message)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  std::string dir_;
  // Connections' tasks may outlive a test by a little; they keep references
  // to these, so each test's pair is left allocated for the process.
  mirel::SyncSocket& state_ = *new mirel::SyncSocket;
  RecordingEvents& events_ = *new RecordingEvents;
};

// A connect and a disconnect of the current socket both move the counter by one. If g1 is 5, then
// g2 is 6, the disconnect makes it 7 and g3 is 8.
TEST_F(SyncConnectTest, GenerationsCountUpAndADisconnectSkipsOne) {
  TestServer server;
  std::uint64_t g1 = connect_ok(server.url());
  std::uint64_t g2 = connect_ok(server.url());
  EXPECT_EQ(g2, g1 + 1);
  mirel::doc_disconnect(state_, g2);
  std::uint64_t g3 = connect_ok(server.url());
  EXPECT_EQ(g3, g2 + 2);
  EXPECT_EQ(state_.generation->load(), g3);
}

TEST_F(SyncConnectTest, OpeningHandshakeCarriesNothingOfOurOwn) {
  TestServer server;
  PendingConnect c(state_, events_, server.url("/docs/socket?session=s3cret&x=1"));
  ASSERT_TRUE(c.wait());
  // sync:open goes out before doc_connect answers.
  EXPECT_EQ(c.opens_at_answer(), 1u);
  std::string req = server.snapshot(0).request;
  // rfind with position 0 can match only at the start, so this is a prefix test: the path and
  // query must go out unchanged in the request line.
  EXPECT_EQ(req.rfind("GET /docs/socket?session=s3cret&x=1 HTTP/1.1\r\n", 0), 0u) << req;
  EXPECT_NE(req.find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos) << req;
  EXPECT_NE(req.find("Sec-WebSocket-Version: 13\r\n"), std::string::npos) << req;
  for (const char* absent :
       {"Origin:", "Cookie:", "User-Agent:", "Sec-WebSocket-Protocol:", "Sec-WebSocket-Extensions:"})
    EXPECT_EQ(req.find(absent), std::string::npos) << absent << " in " << req;
}

TEST_F(SyncConnectTest, EachSendIsOneMaskedFinalTextFrame) {
  TestServer server;
  std::uint64_t g = connect_ok(server.url());
  // The empty text must still produce a frame, and the 3 MiB one must go out unfragmented. The
  // others check that quotes, a line break and non-ASCII bytes pass through untouched.
  const std::vector<std::string> texts = {"{\"t\":\"ops\",\"env\":{\"q\":\"\\\"\"}}", "",
                                          std::string(3 * 1024 * 1024, 'a'), "line\nbreak \xC3\xA9"};
  for (auto& t : texts) ASSERT_TRUE(mirel::doc_send(state_, t, g));
  // doc_send returning success does not mean the server has read the text yet, so wait before
  // taking the snapshot.
  ASSERT_TRUE(server.wait_frames(0, texts.size()));
  auto frames = server.snapshot(0).frames;
  ASSERT_EQ(frames.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(frames[i].opcode, 1);
    EXPECT_TRUE(frames[i].fin);
    EXPECT_TRUE(frames[i].masked);
    EXPECT_EQ(frames[i].payload, texts[i]);
  }
}

TEST_F(SyncConnectTest, ServerTextFramesReachThePageInOrderOthersAreIgnored) {
  TestServer server;
  connect_ok(server.url());
  ASSERT_TRUE(server.wait_handshakes(1));
  server.send_text(0, "{\"t\":\"hello\",\"s\":\"a\\\"b\\nc\"}");
  // Opcode 2 is binary and 9 is a ping. Both are sent between the two texts, so once the second
  // text has been recorded the reader has already passed them.
  server.send_frame(0, 2, "binary");
  server.send_frame(0, 9, "are you there");
  // At 102400 bytes this exceeds the 65535 that a 16-bit frame length can hold, so the 64-bit
  // length form is exercised too.
  server.send_text(0, std::string(100 * 1024, 'x'));
  ASSERT_TRUE(events_.wait_count("sync:message", 2));
  ASSERT_TRUE(server.wait_frames(0, 1));  // the client's own pong
  auto ev = events_.events();
  // One open and two messages: neither the binary frame nor the ping became an event.
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].name, "sync:open");
  EXPECT_EQ(ev[0].payload, "null");
  // The page gets the frame's text as a JSON string, not as the object written inside it, so
  // parsing the payload once gives back the exact text.
  EXPECT_EQ(Json::parse(ev[1].payload), "{\"t\":\"hello\",\"s\":\"a\\\"b\\nc\"}");
  EXPECT_EQ(Json::parse(ev[2].payload), std::string(100 * 1024, 'x'));
  auto pong = server.snapshot(0).frames.at(0);
  EXPECT_EQ(pong.opcode, 10);
  EXPECT_EQ(pong.payload, "are you there");
  EXPECT_EQ(events_.count("sync:closed"), 0u);
}

TEST_F(SyncConnectTest, TheServerEndingTheConnectionIsReportedOnceAndSendsFailAtOnce) {
  enum class End { CloseFrame, Dropped, InvalidText };
  for (End end : {End::CloseFrame, End::Dropped, End::InvalidText}) {
    SCOPED_TRACE(static_cast<int>(end));
    TestServer server;
    // The recorder and the socket state are shared by the three rounds, so closed events are
    // counted from here and not from zero.
    std::size_t closed_before = events_.count("sync:closed");
    std::uint64_t g = connect_ok(server.url());
    ASSERT_TRUE(server.wait_handshakes(1));
    // In the invalid text, C3 opens a two-byte UTF-8 sequence but 28 is not a continuation byte.
    if (end == End::CloseFrame) server.send_close(0);
    else if (end == End::Dropped) server.drop(0);
    else server.send_text(0, "bad \xC3\x28 utf-8");  // a protocol violation ends the reader
    ASSERT_TRUE(events_.wait_count("sync:closed", closed_before + 1));
    EXPECT_EQ(events_.events().back().payload, "null");
    auto r = mirel::doc_send(state_, "after", g);
    ASSERT_FALSE(r);
    // The dead socket still occupies the slot, hence "closed" and not the "not open" of an empty
    // slot.
    EXPECT_EQ(r.error(), "sync socket closed");
    // Checked without waiting: the line has to be in the log by the time the closed event has been
    // seen.
    EXPECT_TRUE(logged("[sync] socket closed"));
    // Leaves time for a second report to show up, which the next count would catch.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(events_.count("sync:closed"), closed_before + 1);
  }
  EXPECT_EQ(events_.count("sync:message"), 0u);
}

TEST_F(SyncConnectTest, ASecondConnectSupersedesOneStillConnecting) {
  TestServer server;
  server.hold_handshakes();
  PendingConnect first(state_, events_, server.url());
  // The first attempt must be stuck in its handshake before the second starts; otherwise it could
  // finish first and nothing would be superseded while connecting.
  ASSERT_TRUE(server.wait_peers(1));
  PendingConnect second(state_, events_, server.url());
  ASSERT_TRUE(server.wait_peers(2));
  server.release_handshakes();
  auto r1 = first.wait();
  auto r2 = second.wait();
  // Being superseded is not an error to the caller: both connects succeed, and the older
  // generation is found out on its first send.
  ASSERT_TRUE(r1) << r1.error();
  ASSERT_TRUE(r2) << r2.error();
  std::uint64_t g1 = r1->get<std::uint64_t>(), g2 = r2->get<std::uint64_t>();
  EXPECT_EQ(g2, g1 + 1);
  EXPECT_TRUE(wait_logged("[sync] socket " + std::to_string(g1) + " was superseded while connecting"));
  EXPECT_EQ(events_.count("sync:open"), 1u);
  // The superseded socket is closed with an empty close frame; the other one works.
  std::size_t superseded = 0;
  // Which peer belongs to which connect is not assumed. The one whose first frame is a close
  // (opcode 8) is the superseded one.
  ASSERT_TRUE(server.wait([&](auto& ps) {
    for (std::size_t i = 0; i < ps.size(); ++i)
      if (!ps[i]->frames.empty() && ps[i]->frames[0].opcode == 8) {
        superseded = i;
        return true;
      }
    return false;
  }));
  EXPECT_EQ(server.snapshot(superseded).frames[0].payload, "");
  EXPECT_EQ(mirel::doc_send(state_, "x", g1).error(), "sync socket was replaced");
  ASSERT_TRUE(mirel::doc_send(state_, "to the second", g2));
  // There are two peers, 0 and 1, so 1 - superseded is the other one.
  ASSERT_TRUE(server.wait_frames(1 - superseded, 1));
  EXPECT_EQ(server.snapshot(1 - superseded).frames[0].payload, "to the second");
  EXPECT_TRUE(wait_logged("[sync] socket " + std::to_string(g1) + " closed after being replaced; not reporting it"));
  EXPECT_EQ(events_.count("sync:closed"), 0u);
}

TEST_F(SyncConnectTest, AFailedConnectHasAlreadyClosedTheLiveSocket) {
  TestServer server;
  std::uint64_t g1 = connect_ok(server.url());
  // A server is started just to learn a port and then destroyed, which leaves a port where nothing
  // listens and the connection is refused.
  int dead_port;
  {
    TestServer gone;
    dead_port = gone.port();
  }
  auto r = PendingConnect(state_, events_, "ws://127.0.0.1:" + std::to_string(dead_port) + "/s").wait();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "sync connect failed: Connection refused");
  EXPECT_TRUE(logged("[sync] connect FAILED: Connection refused"));
  // The live socket gets its close frame although the new one never opened: the old one is given
  // up at the start of a connect, not on its success.
  ASSERT_TRUE(server.wait_frames(0, 1));
  EXPECT_EQ(server.snapshot(0).frames[0].opcode, 8);
  EXPECT_EQ(server.snapshot(0).frames[0].payload, "");
  // The slot was emptied and never refilled, so this is "not open" and not "replaced". The failed
  // attempt still used up a generation.
  EXPECT_EQ(mirel::doc_send(state_, "x", g1).error(), "sync socket is not open");
  EXPECT_EQ(state_.generation->load(), g1 + 1);
}

TEST_F(SyncConnectTest, OpeningFailuresAreAnsweredWithTheirDescription) {
  TestServer server;
  server.set_mode(TestServer::Mode::Refuse);
  struct Case {
    std::string url, description;
  };
  // Only the start of each error is compared; for the last two the rest is the parser's own
  // wording. The http address is rejected for its scheme, not for a failed connection to port 1.
  const std::vector<Case> cases = {
      {server.url(), "The WebSocket handshake was declined by the remote peer"},
      {"http://127.0.0.1:1/x", "invalid socket address: the scheme must be ws or wss"},
      {"not an address", "invalid socket address: "},
      {"ws://", "invalid socket address: "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = PendingConnect(state_, events_, c.url).wait();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("sync connect failed: " + c.description, 0), 0u) << r.error();
  }
  EXPECT_EQ(events_.count("sync:open"), 0u);
}

TEST_F(SyncConnectTest, DisconnectOfTheCurrentGenerationClosesQuietly) {
  TestServer server;
  std::uint64_t g = connect_ok(server.url());
  mirel::doc_disconnect(state_, g);
  EXPECT_EQ(state_.generation->load(), g + 1);
  ASSERT_TRUE(server.wait_frames(0, 1));
  auto f = server.snapshot(0).frames[0];
  EXPECT_EQ(f.opcode, 8);
  EXPECT_EQ(f.payload, "");  // no status code, no reason
  // Waiting for this line means the task has reached its end, so the later check for zero closed
  // events is not merely too early.
  EXPECT_TRUE(wait_logged("[sync] socket " + std::to_string(g) + " closed after being replaced; not reporting it"));
  EXPECT_TRUE(server.wait_eof(0));
  EXPECT_EQ(events_.count("sync:closed"), 0u);
}

TEST_F(SyncConnectTest, DisconnectOfAnOldGenerationLeavesTheCurrentSocket) {
  TestServer server;
  std::uint64_t g1 = connect_ok(server.url());
  std::uint64_t g2 = connect_ok(server.url());
  // A late disconnect from an earlier page must not hit its successor: g1 no longer matches the
  // counter, so neither the counter nor the slot changes.
  mirel::doc_disconnect(state_, g1);
  EXPECT_EQ(state_.generation->load(), g2);
  ASSERT_TRUE(mirel::doc_send(state_, "still current", g2));
  ASSERT_TRUE(server.wait_frames(1, 1));
  EXPECT_EQ(server.snapshot(1).frames[0].payload, "still current");
}

TEST_F(SyncConnectTest, AFrameForAReplacedSocketIsDroppedAndItsCloseIsBounded) {
  setenv("MIREL_TEST_CLOSE_TIMEOUT_MS", "300", 1);
  TestServer server;
  // The server stays silent after the client's close frame, so only the shortened close timeout
  // can end this connection.
  server.set_answer_close(false);
  std::uint64_t g1 = connect_ok(server.url());
  connect_ok(server.url());
  ASSERT_TRUE(server.wait_frames(0, 1));  // socket 1 was sent Close and never answered
  // Sent after the replacement, while the old socket is still waiting for its close to be
  // answered. The text must not reach the page.
  server.send_text(0, "too late");
  EXPECT_TRUE(wait_logged("[sync] socket " + std::to_string(g1) + " closed after being replaced; not reporting it"));
  // The client gives up on the unanswered close and drops the connection.
  EXPECT_TRUE(server.wait_eof(0));
  EXPECT_EQ(events_.count("sync:message"), 0u);
  EXPECT_EQ(events_.count("sync:closed"), 0u);
}

TEST_F(SyncConnectTest, KeepAlivePingsOnAGridFromTheOpening) {
  setenv("MIREL_TEST_KEEPALIVE_MS", "150", 1);
  TestServer server;
  std::uint64_t g = connect_ok(server.url());
  ASSERT_TRUE(server.wait_frames(0, 3));
  auto peer = server.snapshot(0);
  // With a 150 ms interval the three pings may arrive no sooner than 150, 300 and 450 ms after the
  // opening. Only lateness is tolerated, so a slow machine does not fail this.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(peer.frames[k].opcode, 9);
    EXPECT_EQ(peer.frames[k].payload, "");
    // Never early: ping k+1 is due (k+1) intervals after the opening.
    EXPECT_GE(peer.frames[k].at - peer.opened, (k + 1) * 150ms) << k;
  }
  // Once the page has moved on, the pings stop.
  mirel::doc_disconnect(state_, g);
  ASSERT_TRUE(server.wait_eof(0));
  // Counted after the end of the stream, so the close frame is already included. The 450 ms that
  // follow would have room for three more pings.
  std::size_t n = server.snapshot(0).frames.size();
  std::this_thread::sleep_for(450ms);
  EXPECT_EQ(server.snapshot(0).frames.size(), n);
}

TEST_F(SyncConnectTest, PoisonedSlotRefusesTheNewSocketAndClosesIt) {
  TestServer server;
  // The slot is poisoned before the connect, so the handshake still succeeds and the failure comes
  // when the new socket is to be installed. The server therefore sees a close frame, but the page
  // never sees an open event.
  state_.slot.poison_for_test();
  auto r = PendingConnect(state_, events_, server.url()).wait();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "sync state poisoned");
  ASSERT_TRUE(server.wait_frames(0, 1));
  EXPECT_EQ(server.snapshot(0).frames[0].opcode, 8);
  EXPECT_EQ(events_.count("sync:open"), 0u);
  EXPECT_EQ(mirel::doc_send(state_, "x", state_.generation->load()).error(), "sync state poisoned");
}

TEST_F(SyncConnectTest, AnUndeliveredOpenEventDoesNotFailTheConnect) {
  TestServer server;
  // The open event will be recorded but reported as undelivered; the connect must succeed and the
  // socket must work all the same.
  events_.refuse_open = true;
  std::uint64_t g = connect_ok(server.url());
  ASSERT_NE(g, 0u);
  ASSERT_TRUE(mirel::doc_send(state_, "works", g));
  ASSERT_TRUE(server.wait_frames(0, 1));
  EXPECT_EQ(server.snapshot(0).frames[0].payload, "works");
}

TEST_F(SyncConnectTest, TheSessionIdIsHiddenInTheLog) {
  TestServer server;
  connect_ok(server.url("/socket?session=s3cret&v=2"));
  // E2 80 A6 is the ellipsis in UTF-8. It replaces the session value alone, and the other
  // parameters stay readable.
  EXPECT_TRUE(logged("[sync] connecting to ws://127.0.0.1:" + std::to_string(server.port()) +
                     "/socket?session=\xE2\x80\xA6&v=2"));
  EXPECT_TRUE(logged("[sync] connected"));
  std::ifstream in(mirel::log_file_path());
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. The raw file is searched, so the value may not appear in any line, whatever its
  // form.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find("s3cret"), std::string::npos);
}

}  // namespace

namespace {

// Back-pressure: while the page has not taken its messages, the client must stop reading instead
// of queueing without limit, and then carry on where it stopped.
TEST_F(SyncConnectTest, ABusyPageHoldsTheReaderBackAndLosesNoFrame) {
  TestServer server;
  events_.hold_messages = true;
  connect_ok(server.url());
  ASSERT_TRUE(server.wait_handshakes(1));
  // Three full windows and a partial one, so the reader has to stop and resume several times and
  // also finish on an incomplete window.
  const std::size_t n = 3 * mirel::kMaxPendingEvents + 7;
  // The server's writes block once the client stops reading: send from a thread.
  std::thread sender([&] {
    for (std::size_t i = 0; i < n; ++i) server.send_text(0, std::to_string(i));
  });
  std::size_t taken = 0;
  while (taken < n) {
    // Everything counted in taken has been released, so one more message than that must arrive.
    // Its callback is held by then, so each round releases at least one and the loop moves on.
    ASSERT_TRUE(events_.wait_count("sync:message", taken + 1)) << "after " << taken;
    taken += events_.release_held();
  }
  sender.join();
  // The high-water mark proves the limit held throughout, not just at the moments when the test
  // looked.
  EXPECT_LE(events_.max_held(), mirel::kMaxPendingEvents);
  std::vector<std::string> got;
  for (auto& e : events_.events())
    if (e.name == "sync:message") got.push_back(Json::parse(e.payload).get<std::string>());
  ASSERT_EQ(got.size(), n);
  // The frames carry their own index, so a lost, doubled or reordered one shows up at its
  // position.
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], std::to_string(i));
}

}  // namespace
