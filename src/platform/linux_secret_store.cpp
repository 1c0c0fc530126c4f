#include "platform/secret_store.hpp"

namespace mirel::platform {
namespace {
class UnavailableStore final : public CredentialStore {
 public:
  Result<void> set(const std::string&, const std::string&, const std::string&) override { return fail(kText); }
  Result<std::optional<std::string>> get(const std::string&, const std::string&) override { return fail(kText); }
  Result<void> remove(const std::string&, const std::string&) override { return fail(kText); }

 private:
  static constexpr const char* kText = "the credential store is not available yet";
};
}  // namespace

CredentialStore& secret_store() {
  static UnavailableStore store;
  return store;
}

}  // namespace mirel::platform
