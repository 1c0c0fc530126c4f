#pragma once
// Stand-ins for the desktop's services, for the harness and unit tests.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "main/credentials.hpp"
#include "save/save_dialog.hpp"

namespace mirel::platform {

// Answers every dialog with one fixed path, or cancels when it has none.
class FixedSaveDialog final : public SaveDialog {
 public:
  explicit FixedSaveDialog(std::optional<std::string> path) : path_(std::move(path)) {}
  Result<std::optional<std::string>> choose(const SaveRequest& request) override;
  std::optional<SaveRequest> last_request();

 private:
  std::optional<std::string> path_;
  std::mutex mutex_;
  std::optional<SaveRequest> last_;
};

class MemoryCredentialStore final : public CredentialStore {
 public:
  Result<void> set(const std::string& service, const std::string& account, const std::string& secret) override;
  Result<std::optional<std::string>> get(const std::string& service, const std::string& account) override;
  Result<void> remove(const std::string& service, const std::string& account) override;

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
};

}  // namespace mirel::platform
