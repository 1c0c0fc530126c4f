#pragma once
// The slot of the one current document socket, and the connection
// generations that name sockets for the page and the socket's own tasks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/poison.hpp"
#include "sync/outgoing.hpp"

namespace mirel {

struct SocketSlot {
  OutgoingSender sender;
  std::uint64_t generation;
};

class SyncSocket {
 public:
  PoisonLock<std::optional<SocketSlot>> slot;
  // The generation the page currently means; never reset, not under the
  // slot's lock. Shared with the connections' tasks, which may outlive a
  // connect call.
  std::shared_ptr<std::atomic<std::uint64_t>> generation = std::make_shared<std::atomic<std::uint64_t>>(0);
};

enum class Install { Installed, Superseded, Poisoned };
// Installs `sender` as socket `generation` if the counter still names it,
// in one holding of the slot's lock, and sends the socket it displaces Close.
Install install_socket(SyncSocket& state, const OutgoingSender& sender, std::uint64_t generation);

}  // namespace mirel
