#include "platform/test_doubles.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include "net/tls.hpp"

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

Result<std::optional<std::string>> MemoryCredentialStore::get(const std::string& service,
                                                              const std::string& account) {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = entries_.find({service, account});
  if (it == entries_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Result<void> MemoryCredentialStore::remove(const std::string& service, const std::string& account) {
  std::lock_guard<std::mutex> l(mutex_);
  entries_.erase({service, account});
  return {};
}

Result<HarnessOptions> parse_harness_options(int argc, char** argv) {
  HarnessOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) return fail("missing value for " + flag);
    std::string value = argv[++i];
    if (flag == "--save-dialog") o.save_dialog = value == "cancel" ? std::nullopt : std::optional(value);
    else if (flag == "--font-origin") o.font_origin = value;
    else if (flag == "--ca-file") o.ca_file = value;
    else return fail("unknown flag " + flag);
  }
  return o;
}

void apply_harness_options(const HarnessOptions& o, App& app) {
  if (o.font_origin) {
    app.fonts.catalogue_url = *o.font_origin + "/metadata/fonts";
    app.fonts.css_origin = *o.font_origin;
    app.fonts.file_prefix = *o.font_origin + "/";
  }
#ifdef MIREL_TEST_BUILD
  if (o.ca_file) {
    std::ifstream in(*o.ca_file);
    std::stringstream ss;
    ss << in.rdbuf();
    add_test_root_pem(ss.str());
  }
#endif
}

}  // namespace mirel::platform
