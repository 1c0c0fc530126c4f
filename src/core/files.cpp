/*
 * Reads whole files under a size limit and replaces files by way of a temporary one.
 * replace_file() settles the real target first, then creates, fills and syncs the temporary file,
 * and renames it last; a failure before that leaves the target as it was. System errors become
 * text through os_error_text(), so errno has to be taken before a clean-up call can change it.
 */
#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/codec.hpp"

namespace mirel {
namespace {

Error os_error(int err) { return fail(os_error_text(err)); }

}  // namespace

std::string temp_folder() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = env && *env ? env : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string os_error_text(int err) {
  char buf[256];
  // This strerror_r may return a text of its own and leave buf alone, so the result is used, not
  // buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

std::optional<std::string> read_own_file(const std::string& path, std::size_t max_bytes) {
  // No link is followed and nothing but a regular file is read: a FIFO would hang.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // The checks are made on the open descriptor, so they hold for the very file that is read even
  // if the path changes meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
      static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    // The file may grow after fstat, so the limit is checked again for each piece.
    if (got < 0 || out.size() + static_cast<std::size_t>(got) > max_bytes) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    out.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return out;
}

Result<void> replace_file(const std::string& chosen, std::string_view bytes, bool follow_link) {
  std::string path = chosen;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode) && !follow_link) return os_error(ELOOP);
  if (exists && S_ISLNK(st.st_mode)) {
    // Replace what the link points at, not the link itself.
    char resolved[PATH_MAX];
    // The temporary file then goes into the target's own folder, not the link's, as a rename
    // cannot cross file systems.
    if (::realpath(path.c_str(), resolved)) path = resolved;
    exists = ::stat(path.c_str(), &st) == 0;
  }

  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary name must fit the system's name limit even when the target's barely does.
  std::string stem = base.substr(0, 128);
  // An existing file keeps its permissions; a new one gets the usual ones.
  mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0666;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // At most 1 + 128 + 1 + 12 + 5 = 147 bytes; a name already taken only costs another try.
    temp = dir + "." + stem + "." + random_hex(6) + ".part";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return os_error(errno);
  }
  if (fd < 0) return os_error(EEXIST);
  // open() masked the mode with the umask; this asks for the old file's exact bits.
  if (exists && S_ISREG(st.st_mode)) ::fchmod(fd, mode);

  auto abandon = [&](Error e) -> Result<void> {
    ::close(fd);
    ::unlink(temp.c_str());
    return e;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(os_error(errno));
    if (n == 0) return abandon(fail("failed to write whole buffer"));
    done += static_cast<std::size_t>(n);
  }
  // Without this a crash could leave the new name on data that never reached the disk.
  if (::fsync(fd) != 0) return abandon(os_error(errno));
  // The descriptor is gone even when close fails, so abandon(), which closes it, is not used.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return os_error(err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return os_error(err);
  }
  return {};
}

}  // namespace mirel
