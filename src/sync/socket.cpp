#include "sync/socket.hpp"

namespace mirel {

void doc_connect(SyncSocket&, platform::AppEvents&, std::string, std::function<void(Result<Json>)> done) {
  done(fail("doc_connect is not available yet"));
}
Result<Json> doc_send(SyncSocket&, const std::string&, std::uint64_t) { return fail("doc_send is not available yet"); }
void doc_disconnect(SyncSocket&, std::uint64_t) {}

}  // namespace mirel
