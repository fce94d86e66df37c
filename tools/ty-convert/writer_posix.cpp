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

// Gives the file fd the owner, group and permissions of `old`. Only what differs is changed (mostly
// nothing: the user's own file of the usual mode), the owner first: changing it clears the set-user
// and set-group bits. 0 or errno.
int TakeOwnerAndMode(int fd, const struct stat& old) {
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
    return errno;
  }
  return 0;
}

}  // namespace

// Where the bytes go and how they are put in place.
//   kNew      a file that does not exist yet: given its name only if the name is still free then
//   kReplace  a regular file: the temporary file, with its owner and permissions, renamed over it
//   kInPlace  a device or a pipe, opened and written as it is
// The temporary file is unnamed (O_TMPFILE) where the file system allows, so that nothing of it
// stays even if the process is killed; otherwise it has a name known to the interrupt clean-up.
struct OutputFile::State {
  enum class Kind { kNew, kReplace, kInPlace };
  Kind kind = Kind::kNew;
  fs::path target;
  fs::path temp;  // the named temporary file, if any
  int fd = -1;
  int error = 0;  // the first failure: every later step gives it
  struct stat old {};

  ~State() { Abort(); }

  void Abort() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (!temp.empty()) RemoveTemporaryFile(temp);
    temp.clear();
  }

  // The temporary file in path's folder: unnamed where the file system has them, else named.
  int OpenTemporary(mode_t namedMode) {
    const fs::path folder = FolderOf(target);
    fd = OpenUnnamed(folder);
    if (fd >= 0) return 0;
    if (!UnnamedRefused(errno)) return errno;
    return MakeTemporary(folder, temp, [&](const fs::path& name) {
      fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, namedMode);
      return fd >= 0 ? 0 : errno;
    });
  }

  int Start(const fs::path& path, int tries) {
    target = path;
    struct stat name {};
    if (lstat(path.c_str(), &name) != 0) {
      if (errno != ENOENT) return errno;
      kind = Kind::kNew;
      return OpenTemporary(0666);
    }
    if (S_ISLNK(name.st_mode)) {
      struct stat end {};
      if (stat(path.c_str(), &end) != 0) {
        if (errno != ENOENT) return errno;
        fs::path nowhere = path;
        struct stat info {};
        if (const int unresolved = EndOfLinks(nowhere, info); unresolved != 0) return unresolved;
        return tries > 0 ? Start(nowhere, tries - 1) : ENOENT;  // made where the last link points
      }
      if (S_ISREG(end.st_mode)) {
        std::error_code ec;
        const fs::path file = fs::canonical(path, ec);
        if (ec) return ec.value();
        target = file;
      }
      name = end;
    }
    if (S_ISDIR(name.st_mode)) return EISDIR;
    if (!S_ISREG(name.st_mode)) {
      // The system opens what a device's name leads to, /dev/stdout's too; a socket: "No such
      // device or address".
      kind = Kind::kInPlace;
      fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      return fd >= 0 ? 0 : errno;
    }
    return StartReplacing(name);
  }

  int StartReplacing(const struct stat& existing) {
    if (!Writable(target, existing)) return EACCES;
    kind = Kind::kReplace;
    old = existing;
    if (const int error = OpenTemporary(0600); error != 0) return error;
    return TakeOwnerAndMode(fd, old);
  }

  // The written temporary file given the target's name. 0 or errno.
  int PutInPlace() {
    if (kind == Kind::kInPlace) {
      const int closed = close(fd) == 0 ? 0 : errno;
      fd = -1;
      return closed;
    }
    if (temp.empty()) {
      // An unnamed file: a new one takes the name only if it is free; one that replaces is first
      // given a temporary name, so that the rename replaces the old file in one step.
      if (kind == Kind::kNew) {
        const int linked = LinkUnnamed(fd, target);
        if (linked != EEXIST) return Closed(linked);
        if (const int error = ReplaceAfterAll(); error != 0) return Closed(error);
      }
      const int fdToLink = fd;
      if (const int error = MakeTemporary(FolderOf(target), temp,
                                          [&](const fs::path& name) { return LinkUnnamed(fdToLink, name); });
          error != 0) {
        temp.clear();
        return Closed(error);
      }
    }
    if (const int closed = Closed(0); closed != 0) return closed;
    int error = 0;
    const bool moved = FinishTemporaryFile(temp, [&] {
      if (kind == Kind::kReplace) {
        error = std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
        return error == 0;
      }
      if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
      error = errno;
      if (error != EINVAL && error != ENOSYS) return false;  // not a file system without it
      struct stat existing {};
      if (lstat(target.c_str(), &existing) == 0) {
        error = EEXIST;
        return false;
      }
      error = std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
      return error == 0;
    });
    if (moved) {
      temp.clear();
      return 0;
    }
    if (error == EEXIST && kind == Kind::kNew) {
      // The name was taken while the text was written.
      error = ReplaceAfterAll();
      if (error == 0) return PutInPlaceByName();
    }
    return error;
  }

  // A new file whose name another program took meanwhile: replaced as the file it now is, when it is
  // a regular file (only the plain case: its owner and permissions taken now). 0 or errno.
  int ReplaceAfterAll() {
    struct stat existing {};
    if (lstat(target.c_str(), &existing) != 0) return errno;
    if (!S_ISREG(existing.st_mode)) return EEXIST;
    if (!Writable(target, existing)) return EACCES;
    kind = Kind::kReplace;
    old = existing;
    if (fd >= 0) return TakeOwnerAndMode(fd, old);
    if (chown(temp.c_str(), old.st_uid, old.st_gid) != 0) {
      const int ignored = chown(temp.c_str(), static_cast<uid_t>(-1), old.st_gid);
      static_cast<void>(ignored);
    }
    return chmod(temp.c_str(), old.st_mode & 07777) == 0 ? 0 : errno;
  }

  int PutInPlaceByName() {
    int error = 0;
    const bool moved = FinishTemporaryFile(temp, [&] {
      error = std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
      return error == 0;
    });
    if (moved) temp.clear();
    return error;
  }

  // Closes fd; `error`, or close's own when there was none.
  int Closed(int error) {
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
    fd = -1;
    return error;
  }
};

namespace {

bool Fail(int error, std::string& reason) {
  reason = SystemReason(error);
  return false;
}

}  // namespace

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

bool OutputFile::Open(const fs::path& path, std::string& reason) {
  state_ = std::make_unique<State>();
  state_->error = state_->Start(path, kMostLinks);
  if (state_->error == 0) return true;
  state_->Abort();
  reason = SystemReason(state_->error);
  return false;
}

bool OutputFile::Write(std::string_view bytes, std::string& reason) {
  if (!state_) return Fail(EBADF, reason);
  if (state_->error == 0 && (state_->error = WriteAll(state_->fd, bytes)) != 0) state_->Abort();
  if (state_->error == 0) return true;
  reason = SystemReason(state_->error);
  return false;
}

bool OutputFile::Commit(std::string& reason) {
  if (!state_) return Fail(EBADF, reason);
  if (state_->error == 0) {
    state_->error = state_->PutInPlace();
    if (state_->error == 0) {
      state_.reset();
      return true;
    }
    state_->Abort();
  }
  reason = SystemReason(state_->error);
  return false;
}

void OutputFile::Abort() { state_.reset(); }

}  // namespace ty::tool
