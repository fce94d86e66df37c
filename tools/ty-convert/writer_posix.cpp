#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "tools/ty-convert/files.h"
#include "tools/ty-convert/interrupts.h"

namespace ty::tool {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMostLinks = 40;

std::string SystemReason(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);  // the GNU form: thread-safe, returns the text
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// One write call for the whole text; more only when the system takes less at a time. 0 or errno.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Writes all of bytes and closes fd. 0 or errno.
int WriteAndClose(int fd, std::string_view bytes) {
  int error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

bool Fail(int error, std::string& reason) {
  reason = SystemReason(error);
  return false;
}

// A free name for a temporary file in folder, made by `make` (which creates the file of that name
// or says errno); known to the interrupt clean-up from the moment it exists. 0 or errno.
int MakeTemporary(const fs::path& folder, fs::path& temp, const std::function<int(const fs::path&)>& make) {
  // Seeded once a thread: making a random_device for every file was a noticeable part of a
  // small picture's conversion.
  thread_local std::minstd_rand random(std::random_device{}());
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temp = folder / ("~ty" + std::to_string(random() % 1000000) + ".tmp");
    CreateTemporaryFile(temp, [&] { return (error = make(temp)) == 0; });
  }
  return error;
}

// The folder's new unnamed file (O_TMPFILE): it has no name until it is linked in, so nothing of it
// stays if the process is killed in between. -1 with errno where the file system has none.
int OpenUnnamed(const fs::path& folder) {
#ifdef O_TMPFILE
  return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

bool UnnamedRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives the unnamed file fd the name path, which must not exist. 0 or errno.
int LinkUnnamed(int fd, const fs::path& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: the direct way, which only a privileged process may take.
  return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

enum class NewFile { kWritten, kFailed, kExists };

// Writes path as a new file, without looking its name up first (each look-up of a missing name
// waits for the folder while another thread adds a file to it). When the name exists already,
// `written` keeps the unnamed file written (or -1 where there is none).
NewFile WriteNew(const fs::path& path, std::string_view bytes, int& written, std::string& reason) {
  const fs::path folder = FolderOf(path);
  const int fd = OpenUnnamed(folder);
  if (fd >= 0) {
    int error = WriteAll(fd, bytes);
    if (error == 0) error = LinkUnnamed(fd, path);
    if (error == EEXIST) {
      written = fd;
      return NewFile::kExists;
    }
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return NewFile::kWritten;
    reason = SystemReason(error);
    return NewFile::kFailed;
  }
  if (!UnnamedRefused(errno)) {
    reason = SystemReason(errno);
    return NewFile::kFailed;
  }
  // A named temporary file, renamed to the name only if it is free.
  fs::path temp;
  int made = -1;
  int error = MakeTemporary(folder, temp, [&](const fs::path& name) {
    made = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    return made >= 0 ? 0 : errno;
  });
  if (error == 0) {
    error = WriteAndClose(made, bytes);
    if (error != 0) RemoveTemporaryFile(temp);
  }
  if (error != 0) {
    reason = SystemReason(error);
    return NewFile::kFailed;
  }
  struct stat existing {};
  const bool moved = FinishTemporaryFile(temp, [&] {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS) return false;  // not a file system without it
    if (lstat(path.c_str(), &existing) == 0) {
      error = EEXIST;
      return false;
    }
    error = std::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
    return error == 0;
  });
  if (moved) return NewFile::kWritten;
  RemoveTemporaryFile(temp);
  if (error == EEXIST) return NewFile::kExists;
  reason = SystemReason(error);
  return NewFile::kFailed;
}

// Where the symbolic link path leads (through a chain of them), and its lstat: the name to create
// when the last link points nowhere (info.st_mode 0). 0 or errno.
int EndOfLinks(fs::path& path, struct stat& info) {
  for (int hops = 0; hops < kMostLinks; ++hops) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return ec.value();
    path = target.is_absolute() ? target : path.parent_path() / target;
    info = {};
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
  }
  return ELOOP;
}

// Refuses to replace a file that the user cannot write to: rename() would replace it whenever the
// folder is writable. A file with no write permission at all is read-only for everybody, root
// included, as a read-only file is on Windows.
bool Writable(const fs::path& path, const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(path.c_str(), W_OK) == 0;
}

// Replaces the regular file path whole: a temporary file in its folder, with its permissions and,
// where the process may set them, its owner and group, renamed over it. `written` is an unnamed
// file of path's folder already written (or -1).
bool ReplaceRegular(const fs::path& path, const struct stat& old, std::string_view bytes, int written,
                    std::string& reason) {
  if (!Writable(path, old)) {
    if (written >= 0) close(written);
    return Fail(EACCES, reason);
  }
  fs::path temp;
  int fd = -1;
  int error = MakeTemporary(FolderOf(path), temp, [&](const fs::path& name) {
    if (written >= 0) return LinkUnnamed(written, name);
    fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    return fd >= 0 ? 0 : errno;
  });
  if (written >= 0) {
    fd = written;
    if (error != 0) close(fd);
  }
  if (error != 0) return Fail(error, reason);
  // Only what differs is changed (mostly nothing: the user's own file of the usual mode), the
  // owner first: changing it clears the set-user and set-group bits.
  struct stat made {};
  const bool known = fstat(fd, &made) == 0;
  if ((!known || made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    const int ignored = fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // a group the user is in
    static_cast<void>(ignored);
  }
  if ((!known || (made.st_mode & 07777) != (old.st_mode & 07777) || made.st_uid != old.st_uid ||
       made.st_gid != old.st_gid) &&
      fchmod(fd, old.st_mode & 07777) != 0) {
    error = errno;
  }
  const int writeError = written >= 0 ? (close(fd) != 0 ? errno : 0) : WriteAndClose(fd, bytes);
  if (error == 0) error = writeError;
  auto rename = [&] {
    if (std::rename(temp.c_str(), path.c_str()) == 0) return true;
    error = errno;
    return false;
  };
  if (error == 0 && FinishTemporaryFile(temp, rename)) return true;
  RemoveTemporaryFile(temp);
  return Fail(error, reason);
}

// A device or a pipe: written in place, as cp does; nothing can be put in its place.
bool WriteInPlace(const fs::path& path, std::string_view bytes, std::string& reason) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(errno, reason);  // a socket: "No such device or address"
  const int error = WriteAndClose(fd, bytes);
  return error == 0 || Fail(error, reason);
}

bool Write(const fs::path& path, std::string_view bytes, std::string& reason, int tries) {
  int written = -1;
  const NewFile made = WriteNew(path, bytes, written, reason);
  if (made != NewFile::kExists) return made == NewFile::kWritten;
  struct stat end {};   // the file at the end of the links, if any
  struct stat name {};  // the name itself
  const bool ended = stat(path.c_str(), &end) == 0;
  const int error = ended ? 0 : errno;
  const bool linked = lstat(path.c_str(), &name) == 0 && S_ISLNK(name.st_mode);
  if (ended && S_ISREG(end.st_mode) && !linked) return ReplaceRegular(path, end, bytes, written, reason);
  if (written >= 0) close(written);  // of the link's folder, not of the file's
  if (ended && S_ISREG(end.st_mode)) {
    std::error_code ec;
    const fs::path file = fs::canonical(path, ec);
    return ec ? Fail(ec.value(), reason) : ReplaceRegular(file, end, bytes, -1, reason);
  }
  if (ended && S_ISDIR(end.st_mode)) return Fail(EISDIR, reason);
  // The system opens what a device's name leads to, /dev/stdout's too.
  if (ended) return WriteInPlace(path, bytes, reason);
  if (error != ENOENT || tries == 0) return Fail(error, reason);
  if (!linked) return Write(path, bytes, reason, tries - 1);  // gone meanwhile
  fs::path nowhere = path;
  struct stat info {};
  const int unresolved = EndOfLinks(nowhere, info);
  if (unresolved != 0) return Fail(unresolved, reason);
  return Write(nowhere, bytes, reason, tries - 1);  // made where the last link points
}

}  // namespace

bool WriteFileReplacing(const fs::path& path, std::string_view bytes, std::string& reason) {
  return Write(path, bytes, reason, 2);
}

}  // namespace ty::tool
