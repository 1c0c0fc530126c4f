/*
 * Keeps the last save request and the stored secrets in memory, each method holding its object's
 * mutex for the whole call and returning copies.
 */
#include "platform/test_doubles.hpp"

namespace mirel::platform {

Result<std::optional<std::string>> FixedSaveDialog::choose(const SaveRequest& request) {
  std::lock_guard<std::mutex> l(mutex_);
  last_ = request;
  return path_;
}

std::optional<SaveRequest> FixedSaveDialog::last_request() {
  std::lock_guard<std::mutex> l(mutex_);
  return last_;
}

Result<void> MemoryCredentialStore::set(const std::string& service, const std::string& account,
                                        const std::string& secret) {
  std::lock_guard<std::mutex> l(mutex_);
  entries_[{service, account}] = secret;
  return {};
}

Result<std::optional<std::string>> MemoryCredentialStore::get(const std::string& service, const std::string& account) {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = entries_.find({service, account});
  // An unknown pair is a success holding no value, so callers can tell it from a failure.
  if (it == entries_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Result<void> MemoryCredentialStore::remove(const std::string& service, const std::string& account) {
  std::lock_guard<std::mutex> l(mutex_);
  // Erasing a pair that was never set changes nothing and still succeeds.
  entries_.erase({service, account});
  return {};
}

}  // namespace mirel::platform
