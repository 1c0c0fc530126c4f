#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/files.hpp"
#include "core/folders.hpp"
#include "fonts/internal.hpp"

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

// No link and no one else's folder: either would send cache reads and
// writes elsewhere. Anything else (a file in the way) is answered as it is,
// and the caches find nothing in it.
bool real_folder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return true;
  if (S_ISLNK(st.st_mode)) return false;
  return !S_ISDIR(st.st_mode) || st.st_uid == ::getuid();
}

}  // namespace

std::uint64_t unix_now_secs(const FontService& fonts) {
  Clock& clock = fonts.clock ? *fonts.clock : system_clock();
  std::int64_t now = clock.unix_seconds();
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

std::optional<std::string> font_cache_dir_in(const std::optional<std::string>& local_data, const std::string& temp) {
  std::string dir;
  if (local_data) {
    dir = *local_data + "/fonts";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    if (!real_folder(dir)) return std::nullopt;
    return dir;
  }
  // The temporary folder is shared: other users must not read or plant cache files.
  std::string base = temp + "/app.mirel.desktop-" + std::to_string(::getuid());
  if (!private_folder(base)) return std::nullopt;
  dir = base + "/fonts";
  ::mkdir(dir.c_str(), 0700);
  if (!real_folder(dir)) return std::nullopt;
  return dir;
}

std::optional<std::string> font_cache_dir(const FontService& fonts) {
  if (fonts.cache_folder) {
    std::error_code ignored;
    std::filesystem::create_directories(*fonts.cache_folder, ignored);
    if (!real_folder(*fonts.cache_folder)) return std::nullopt;
    return fonts.cache_folder;
  }
  return font_cache_dir_in(local_data_folder(), temp_folder());
}

}  // namespace mirel
