#pragma once
// Placeholder: the slot of the one current document socket.
namespace mirel {
class SyncSocket {
 public:
};
}  // namespace mirel
