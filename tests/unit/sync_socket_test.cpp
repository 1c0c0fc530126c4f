// The socket slot and the generation counter, without a network.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "sync/connection.hpp"
#include "sync/socket.hpp"

namespace {

using mirel::OutgoingMessage;

// The tests hold the receiving end of the queue themselves, in the place of a connection's writer,
// and so can see exactly what the slot sends. No connection task is running, so the socket state
// can live on the test's stack.
class SyncSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mirel-sync-slot-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::vector<std::string> log_messages() {
    std::vector<std::string> out;
    std::ifstream in(mirel::log_file_path());
    // Keeps what follows the first space. Without a space, npos + 1 wraps to 0 and the line stays
    // whole.
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(' ') + 1));
    return out;
  }

  // Takes a generation as doc_connect does and installs a socket of our own.
  std::uint64_t install(mirel::SyncSocket& state, std::optional<mirel::OutgoingReceiver>& receiver) {
    // fetch_add returns the old value: with the counter at 4 it stores 5, and adding 1 makes g 5
    // as well.
    std::uint64_t g = state.generation->fetch_add(1) + 1;
    auto [sender, r] = mirel::make_outgoing_queue();
    // The receiver goes into the caller's optional so that a test can close it or destroy it at a
    // moment of its choosing.
    receiver.emplace(std::move(r));
    EXPECT_EQ(mirel::install_socket(state, sender, g), mirel::Install::Installed);
    return g;
  }

  // Takes what is queued now and does not wait. An empty result can mean an empty queue or an
  // ended one.
  static std::vector<OutgoingMessage> drain(mirel::OutgoingReceiver& r) {
    std::vector<OutgoingMessage> out;
    while (auto m = r.take()) out.push_back(std::move(*m));
    return out;
  }

  std::string dir_;
};

TEST_F(SyncSlotTest, SendOnAnEmptySlotIsNotOpen) {
  mirel::SyncSocket state;
  // With nothing in the slot the generation plays no part: 0, 1 and 99 get the same error, and
  // each attempt logs one line.
  for (std::uint64_t g : {0ull, 1ull, 99ull}) {
    auto r = mirel::doc_send(state, "x", g);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "sync socket is not open");
  }
  auto lines = log_messages();
  ASSERT_EQ(lines.size(), 3u);
  for (auto& l : lines) EXPECT_EQ(l, "[sync] send attempted with no open socket");
}

TEST_F(SyncSlotTest, SendQueuesTextUnchangedInOrder) {
  mirel::SyncSocket state;
  std::optional<mirel::OutgoingReceiver> rx;
  std::uint64_t g = install(state, rx);
  // The empty text counts as a message of its own and must be queued like the others.
  const std::vector<std::string> texts = {"{\"t\":\"ops\",\"q\":\"a\\\"b\"}", "", "line\nbreak",
                                          std::string(200000, 'z')};
  for (auto& t : texts) {
    auto r = mirel::doc_send(state, t, g);
    ASSERT_TRUE(r) << r.error();
    // Success is a JSON null, and the empty log below shows that a normal send writes no line.
    EXPECT_TRUE(r->is_null());
  }
  auto got = drain(*rx);
  ASSERT_EQ(got.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(got[i].kind, OutgoingMessage::Kind::Text);
    EXPECT_EQ(got[i].text, texts[i]);
  }
  EXPECT_TRUE(log_messages().empty());
}

TEST_F(SyncSlotTest, SendWithAnotherGenerationIsReplacedAndLogsTheGivenOne) {
  mirel::SyncSocket state;
  std::optional<mirel::OutgoingReceiver> rx;
  std::uint64_t g = install(state, rx);
  // A generation has to match exactly: zero, the next one and a later one are all treated as
  // replaced, although two of them are newer than the installed socket.
  for (std::uint64_t other : {std::uint64_t{0}, g + 1, g + 5}) {
    auto r = mirel::doc_send(state, "lost", other);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "sync socket was replaced");
    EXPECT_EQ(log_messages().back(), "[sync] dropped a send for replaced socket " + std::to_string(other));
  }
  EXPECT_TRUE(drain(*rx).empty());
}

TEST_F(SyncSlotTest, SendAfterTheWriterStoppedIsClosed) {
  mirel::SyncSocket state;
  std::optional<mirel::OutgoingReceiver> rx;
  std::uint64_t g = install(state, rx);
  // Closing the receiver and then destroying it must look the same to a sender. The slot stays
  // filled in both cases, so the error is "closed" and not "not open".
  rx->close();
  auto r = mirel::doc_send(state, "x", g);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "sync socket closed");
  rx.reset();
  r = mirel::doc_send(state, "x", g);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "sync socket closed");
}

TEST_F(SyncSlotTest, ReplacingSendsTheOldSocketClose) {
  mirel::SyncSocket state;
  std::optional<mirel::OutgoingReceiver> first, second;
  std::uint64_t g1 = install(state, first);
  std::uint64_t g2 = install(state, second);
  auto old = drain(*first);
  // Close is the one message the old queue gets: the replaced socket is told to end, and later
  // sends with its generation never reach it.
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].kind, OutgoingMessage::Kind::Close);
  EXPECT_EQ(mirel::doc_send(state, "x", g1).error(), "sync socket was replaced");
  EXPECT_TRUE(mirel::doc_send(state, "x", g2));
  // Disconnecting the installed one closes it too.
  mirel::doc_disconnect(state, g2);
  auto last = drain(*second);
  // The "x" sent above comes first and Close second, so texts queued before a disconnect still go
  // out ahead of the close.
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1].kind, OutgoingMessage::Kind::Close);
  EXPECT_EQ(mirel::doc_send(state, "x", g2).error(), "sync socket is not open");
}

TEST_F(SyncSlotTest, DisconnectOfTheCurrentGenerationMovesTheCounterAndClosesOnce) {
  mirel::SyncSocket state;
  std::optional<mirel::OutgoingReceiver> rx;
  std::uint64_t g = install(state, rx);
  mirel::doc_disconnect(state, g);
  EXPECT_EQ(state.generation->load(), g + 1);
  auto got = drain(*rx);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, OutgoingMessage::Kind::Close);
  EXPECT_EQ(mirel::doc_send(state, "x", g).error(), "sync socket is not open");
  // A second disconnect of the same generation changes nothing.
  mirel::doc_disconnect(state, g);
  EXPECT_EQ(state.generation->load(), g + 1);
  EXPECT_TRUE(drain(*rx).empty());
}

TEST_F(SyncSlotTest, DisconnectOfAnotherGenerationLeavesCounterAndSlot) {
  mirel::SyncSocket state;
  std::optional<mirel::OutgoingReceiver> rx;
  std::uint64_t g = install(state, rx);
  // g is at least 1, because install adds one to the counter, so g - 1 cannot wrap below zero.
  for (std::uint64_t other : {g + 7, g - 1, std::uint64_t{0}}) {
    mirel::doc_disconnect(state, other);
    EXPECT_EQ(state.generation->load(), g);
  }
  EXPECT_TRUE(drain(*rx).empty());
  EXPECT_TRUE(mirel::doc_send(state, "still here", g));
}

TEST_F(SyncSlotTest, PoisonedSlotIsLeftAloneButTheCounterMoves) {
  mirel::SyncSocket state;
  std::optional<mirel::OutgoingReceiver> rx;
  std::uint64_t g = install(state, rx);
  state.slot.poison_for_test();
  // The generation is the right one here, so the error comes from the poisoned slot alone.
  EXPECT_EQ(mirel::doc_send(state, "x", g).error(), "sync state poisoned");

  // A replacement is dropped: the installed socket is not sent Close.
  auto [sender, other_rx] = mirel::make_outgoing_queue();
  // Neither side hears of the refusal: the old queue gets no Close and the new one stays empty, so
  // closing the refused socket is left to the caller.
  EXPECT_EQ(mirel::install_socket(state, sender, g), mirel::Install::Poisoned);
  EXPECT_TRUE(drain(*rx).empty());
  EXPECT_FALSE(other_rx.take());

  mirel::doc_disconnect(state, g);
  // The counter moves even though the slot cannot be used, so a task that compares its generation
  // still learns that it is out of date.
  EXPECT_EQ(state.generation->load(), g + 1);
  EXPECT_TRUE(drain(*rx).empty());
  EXPECT_EQ(mirel::doc_send(state, "x", g).error(), "sync state poisoned");
}

TEST(OutgoingQueue, WaitWakesOnMessageOnLastSenderAndOnClose) {
  {
    auto [sender, rx] = mirel::make_outgoing_queue();
    int woken = 0;
    // The callback runs inside the call that causes the wake-up, which is why the plain int can be
    // checked right after send without waiting.
    rx.wait([&] { ++woken; });
    EXPECT_EQ(woken, 0);
    EXPECT_TRUE(sender.send(OutgoingMessage::ping()));
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(rx.take()->kind, OutgoingMessage::Kind::Ping);
  }
  {
    auto [sender, rx] = mirel::make_outgoing_queue();
    std::optional<mirel::OutgoingSender> copy(sender);
    int woken = 0;
    // The queue ends when its last sender goes. Moving one sender into a scope and destroying it
    // there leaves the copy, so the wake-up comes only at copy.reset().
    rx.wait([&] { ++woken; });
    { auto gone = std::move(sender); }
    EXPECT_EQ(woken, 0);  // one sender is still there
    copy.reset();
    EXPECT_EQ(woken, 1);  // the queue has ended
    EXPECT_FALSE(rx.take());
  }
  {
    auto [sender, rx] = mirel::make_outgoing_queue();
    sender.send(OutgoingMessage::make_text("dropped"));
    int woken = 0;
    rx.wait([&] { ++woken; });
    // With a message already queued, wait calls back at once; otherwise a message sent just before
    // the wait would go unnoticed.
    EXPECT_EQ(woken, 1);  // something was already queued
    rx.close();
    // Closing discards what was still queued, so "dropped" is never taken, and later sends report
    // false.
    EXPECT_FALSE(rx.take());
    EXPECT_FALSE(sender.send(OutgoingMessage::close()));
  }
}

}  // namespace

namespace {

TEST(SocketAddress, SchemesPortsHostsAndTargets) {
  struct Case {
    std::string url;
    bool tls;
    // host is the name to connect to, without the brackets of an IPv6 address. host_header keeps
    // the brackets and names the port when the address gave one other than the default.
    std::string host, port, host_header, target;
  };
  // Missing parts are filled in: port 80 for ws, 443 for wss, and "/" as the target. In the fourth
  // case the scheme matches in capitals, the host keeps its case, and "?x=1" becomes "/?x=1".
  const std::vector<Case> cases = {
      {"ws://127.0.0.1:8803/docs/socket?session=abc&v=1", false, "127.0.0.1", "8803", "127.0.0.1:8803",
       "/docs/socket?session=abc&v=1"},
      {"wss://api.mirel.app/docs/socket?session=abc", true, "api.mirel.app", "443", "api.mirel.app",
       "/docs/socket?session=abc"},
      {"ws://example.test", false, "example.test", "80", "example.test", "/"},
      {"WSS://Example.Test:9443?x=1", true, "Example.Test", "9443", "Example.Test:9443", "/?x=1"},
      {"ws://[::1]:9000/s", false, "::1", "9000", "[::1]:9000", "/s"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto a = mirel::parse_socket_address(c.url);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->tls, c.tls);
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->host_header, c.host_header);
    EXPECT_EQ(a->target, c.target);
  }
  // Rejected are an empty text, a wrong scheme, no scheme at all, an unclosed bracket and a port
  // above 65535.
  for (std::string bad : {"", "http://example.test/", "not an address", "ws://[::1/x", "ws://host:99999/"}) {
    SCOPED_TRACE(bad);
    auto a = mirel::parse_socket_address(bad);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().rfind("invalid socket address: ", 0), 0u) << a.error();
  }
}

}  // namespace
