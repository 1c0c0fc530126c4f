#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "fonts/internal.hpp"
#include "platform/folders.hpp"

namespace mirel {
namespace {

// A folder that only this user can enter: created 0700, and refused when
// someone else owns it or it is not a real folder.
bool private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::uint64_t unix_now_secs(const FontService& fonts) {
  platform::Clock& clock = fonts.clock ? *fonts.clock : platform::system_clock();
  std::int64_t now = clock.unix_seconds();
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

std::optional<std::string> font_cache_dir_in(const std::optional<std::string>& local_data, const std::string& temp) {
  std::string dir;
  if (local_data) {
    dir = *local_data + "/fonts";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
  }
  // The temporary folder is shared: other users must not read or plant cache files.
  std::string base = temp + "/app.mirel.desktop-" + std::to_string(::getuid());
  if (!private_folder(base)) return std::nullopt;
  dir = base + "/fonts";
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

std::optional<std::string> font_cache_dir(const FontService& fonts) {
  if (fonts.cache_folder) {
    std::error_code ignored;
    std::filesystem::create_directories(*fonts.cache_folder, ignored);
    return fonts.cache_folder;
  }
  return font_cache_dir_in(platform::local_data_folder(), platform::temp_folder());
}

}  // namespace mirel
