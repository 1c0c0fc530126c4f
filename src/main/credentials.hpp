#pragma once
#include <optional>
#include <string>

#include "core/result.hpp"

namespace mirel {

// Secrets kept by the desktop's credential store, named by service and account.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Result<void> set(const std::string& service, const std::string& account, const std::string& secret) = 0;
  // Nothing when no entry exists.
  virtual Result<std::optional<std::string>> get(const std::string& service, const std::string& account) = 0;
  virtual Result<void> remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace mirel
