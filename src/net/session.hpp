#pragma once
// Placeholder: the account session (tokens, base URL, signing keys).
namespace mirel {
class Session {
 public:
};
}  // namespace mirel
