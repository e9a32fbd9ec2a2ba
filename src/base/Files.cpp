/*
 * Writes the bytes to an mkstemp file beside the target, gives it the target's permission bits or
 * the umask default, syncs it and renames it over the target. Each failure after the temporary
 * file exists unlinks that file before throwing.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace shado::base {

namespace {
[[noreturn]] void fail(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}
}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string tmpl = path + ".tmpXXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) fail(errno, "cannot write '" + path + "'");
  const std::string tmp(name.data());
  // Used for every failure once the temporary file exists, so no temporary file is left behind.
  auto abandon = [&](int err, const std::string& what) {
    ::unlink(tmp.c_str());
    fail(err, what);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so it is reported as EIO rather than looping forever.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      abandon(err, "cannot write '" + path + "'");
    }
    done += static_cast<std::size_t>(n);
  }
  struct stat st {};
  // mkstemp creates the file with mode 0600, so the mode is set explicitly here.
  if (::stat(path.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    // umask can only be read by setting it; restoring it at once leaves the process mask
    // unchanged.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  // Syncing before the rename makes the new name point only at data already on disk.
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    abandon(err, "cannot write '" + path + "'");
  }
  if (::close(fd) != 0) abandon(errno, "cannot write '" + path + "'");
  if (std::rename(tmp.c_str(), path.c_str()) != 0) abandon(errno, "cannot replace '" + path + "'");
}

}  // namespace shado::base
