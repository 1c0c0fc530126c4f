#pragma once
// The slot of the one current document socket, and the connection
// generations that name sockets for the page and the socket's own tasks.
#include <atomic>
#include <cstdint>
#include <optional>

#include "main/poison.hpp"
#include "sync/outgoing.hpp"

namespace mirel {

struct SocketSlot {
  OutgoingSender sender;
  std::uint64_t generation;
};

class SyncSocket {
 public:
  PoisonLock<std::optional<SocketSlot>> slot;
};

// The generation the page currently means; never reset, not under the slot's lock.
inline std::atomic<std::uint64_t> SOCKET_GENERATION{0};

// Installs `sender` under `generation` (or empties the slot) and sends the
// socket that was there Close. A poisoned slot is left as it is.
void replace_socket_sender(SyncSocket& state, std::optional<OutgoingSender> sender, std::uint64_t generation);

}  // namespace mirel
