#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/events.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "sync/sync_socket.hpp"

namespace mirel {

// Opens the document socket; `done` is called once with the generation. The
// address must be on the host of `base_url`, the account API's.
void doc_connect(SyncSocket& state, AppEvents& events, std::string url, const std::string& base_url,
                 std::function<void(Result<Json>)> done);
Result<Json> doc_send(SyncSocket& state, const std::string& text, std::uint64_t generation);
void doc_disconnect(SyncSocket& state, std::uint64_t generation);

}  // namespace mirel
