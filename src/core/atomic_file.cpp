#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace pixavue {

namespace {

// Temporary files are named ".pixavue-" and six letters or digits, whatever the target's
// name, so that a name of up to 255 bytes can still be written. Earlier versions named them
// after the target ("out.bmp.pixavue-XXXXXX"); leftovers of both kinds are removed.
constexpr char kTempPrefix[] = ".pixavue-";
constexpr size_t kTempPrefixLength = sizeof kTempPrefix - 1;
constexpr size_t kTempRandomLength = 6;

std::atomic<bool> g_namedTemporary{false};

std::string RandomSuffix() {
  static constexpr char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t bytes[kTempRandomLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy yet (very early boot): the clock and a counter still make names unlikely to
    // collide, and every create is exclusive anyway.
    static std::atomic<uint64_t> counter{0};
    uint64_t v = static_cast<uint64_t>(
                     std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<uint64_t>(getpid()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15ull);
    for (auto& b : bytes) {
      b = static_cast<uint8_t>(v);
      v = (v >> 8) | (v << 56);
    }
  }
  std::string s;
  for (uint8_t b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links from `path` to the name that is finally replaced or created (a link
// to a missing file creates that file). Returns 0 or an errno value.
int ResolveLinks(std::string path, std::string& out) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      out = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = path;
      return 0;
    }
    char link[PATH_MAX + 1];
    ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n < 0) return errno;
    if (n == 0 || static_cast<size_t>(n) >= sizeof link) return ENAMETOOLONG;
    std::string next(link, static_cast<size_t>(n));
    if (next[0] != '/') {
      std::string dir = DirName(path);
      next = (dir == "/" ? "/" : dir + "/") + next;
    }
    path = std::move(next);
  }
  return ELOOP;
}

bool IsTemporaryName(const char* name) {
  const size_t n = std::strlen(name);
  if (n < kTempPrefixLength + kTempRandomLength) return false;
  const char* tail = name + n - (kTempPrefixLength + kTempRandomLength);
  if (std::memcmp(tail, kTempPrefix, kTempPrefixLength) != 0) return false;
  for (size_t i = kTempPrefixLength; i < kTempPrefixLength + kTempRandomLength; ++i)
    if (!std::isalnum(static_cast<unsigned char>(tail[i]))) return false;
  return true;
}

// The name an unnamed temporary file for `finalPath` is first linked under before the rename:
// fixed for each target name, so that the next write of that target finds it if a run was
// killed between the link and the rename.
std::string LinkName(const std::string& finalPath) {
  static constexpr char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const size_t slash = finalPath.rfind('/');
  uint64_t hash = 14695981039346656037ull;  // FNV-1a of the name within its folder
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < finalPath.size(); ++i)
    hash = (hash ^ static_cast<uint8_t>(finalPath[i])) * 1099511628211ull;
  std::string name = DirName(finalPath) + "/" + kTempPrefix;
  for (size_t i = 0; i < kTempRandomLength; ++i, hash /= sizeof kChars - 1)
    name += kChars[hash % (sizeof kChars - 1)];
  return name;
}

// Removes the temporary file `name` in the folder `dfd` when a run ended in the middle of a
// write (killed, or the machine went down) left it: a regular file of ours that no writer holds
// locked.
void RemoveIfAbandoned(int dfd, const char* name) {
  struct stat named;
  if (fstatat(dfd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_uid != geteuid())
    return;
  int fd = openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat opened;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
      fstatat(dfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino)
    unlinkat(dfd, name, 0);
  close(fd);
}

// Where temporary files have names for the whole write (file systems without unnamed files),
// a killed run leaves one with a random name: the folder is searched for them, once per run.
// Names of earlier versions (after their target) are removed too.
void RemoveLeftovers(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> done;
  {
    std::lock_guard lock(mutex);
    if (!done.insert(folder).second) return;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const int dfd = dirfd(dir);
  while (const dirent* entry = readdir(dir))
    if (IsTemporaryName(entry->d_name)) RemoveIfAbandoned(dfd, entry->d_name);
  closedir(dir);
}

}  // namespace

void AtomicFile::SetNamedTemporaryForTesting(bool named) { g_namedTemporary = named; }

std::string AtomicFile::LinkNameForTesting(const std::string& targetPath) {
  return LinkName(targetPath);
}

std::string AtomicFile::Reason() const {
  if (!reason_.empty()) return reason_;
  if (!failed_ && errno_ == 0) return {};
  return std::strerror(errno_ ? errno_ : EIO);
}

AtomicFile::AtomicFile(size_t bufferSize)
    : capacity_(bufferSize ? bufferSize : 4096),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(capacity_)) {}

AtomicFile::~AtomicFile() { Abort(); }

void AtomicFile::Fail(int error) {
  if (!failed_) errno_ = error ? error : EIO;
  failed_ = true;
}

bool AtomicFile::Open(const std::string& targetPath) {
  Abort();
  target_ = targetPath;
  finalPath_.clear();
  folder_.clear();
  syncBeforeRename_ = false;
  written_ = 0;
  failed_ = false;
  errno_ = 0;
  reason_.clear();
  if (targetPath.empty()) {
    Fail(ENOENT);
    return false;
  }

  struct stat st;
  if (stat(targetPath.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      reason_ = "It is a folder, not a file";
      Fail(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or a FIFO (also reached through a link such as /dev/stdout) is written into;
      // replacing it would take the device away from everybody.
      int fd = open(targetPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        Fail(errno);
        return false;
      }
      fd_ = fd;
      mode_ = Mode::Straight;
      // A pipe cannot go back to patch a length field: its output is held until complete.
      holding_ = lseek(fd, 0, SEEK_CUR) < 0;
      return true;
    }
  } else if (errno != ENOENT) {
    Fail(errno);  // a name too long, a part of the path that is no folder, no permission, ...
    return false;
  }

  if (int error = ResolveLinks(targetPath, finalPath_)) {
    Fail(error);
    return false;
  }
  folder_ = DirName(finalPath_);
  OldFile old;
  bool replacing = false;
  if (lstat(finalPath_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {  // changed under our feet since the first look
      Fail(EEXIST);
      return false;
    }
    // A file the user may not write is not replaced behind its back, even where the folder
    // would allow it: the same answer as the shell's `>` gives.
    if (faccessat(AT_FDCWD, finalPath_.c_str(), W_OK, AT_EACCESS) != 0) {
      Fail(errno);
      return false;
    }
    if (MustWriteInPlace(st)) return OpenInPlace(st);
    old = {st.st_mode, st.st_uid, st.st_gid};
    replacing = true;
  }
  if (!CreateTemporary(replacing ? &old : nullptr)) return false;
  mode_ = Mode::Replace;
  syncBeforeRename_ = replacing;
  return true;
}

bool AtomicFile::MustWriteInPlace(const struct stat& file) const {
  // Replacing would split the hard links: the other names would keep the old picture.
  if (file.st_nlink > 1) return true;
  // No new name can be made in the folder, or the old name cannot be taken over: a folder
  // with the sticky bit (/tmp) keeps a file of another owner from being renamed over.
  if (faccessat(AT_FDCWD, folder_.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return true;
  struct stat dir;
  const uid_t me = geteuid();
  return me != 0 && stat(folder_.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
         file.st_uid != me && dir.st_uid != me;
}

bool AtomicFile::OpenInPlace(const struct stat& file) {
  int fd = open(finalPath_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || opened.st_dev != file.st_dev || opened.st_ino != file.st_ino) {
    close(fd);
    Fail(EEXIST);  // replaced by another file since the first look
    return false;
  }
  // The old contents stay until Commit, so that a failed or stopped write leaves them whole;
  // only the final write itself can be cut short.
  fd_ = fd;
  mode_ = Mode::InPlace;
  holding_ = true;
  return true;
}

bool AtomicFile::CreateTemporary(const OldFile* old) {
  // A new file gets 0666 less the umask, as an ordinary create would; a replaced file's mode is
  // set below once the file can no longer be opened by others in between.
  const mode_t mode = old ? 0600 : 0666;
  int fd = -1;
  static const bool procFds = access("/proc/self/fd", X_OK) == 0;
  if (!g_namedTemporary && (procFds || geteuid() == 0)) {
    fd = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      Fail(errno);
      return false;
    }
  }
  if (fd >= 0) {
    flock(fd, LOCK_EX);  // it gets a name for a moment before the rename: not a leftover then
    // Only that name can have been left by a killed write of this target.
    RemoveIfAbandoned(AT_FDCWD, LinkName(finalPath_).c_str());
  } else {
    // No unnamed files on this file system: a short name that a later run recognises.
    RemoveLeftovers(folder_);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      std::string name = folder_ + "/" + kTempPrefix + RandomSuffix();
      fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        Fail(errno);
        return false;
      }
      // Locked while it exists, so that another run does not take it for a leftover. Another
      // run may have removed it as one just before the lock: then start again.
      flock(fd, LOCK_EX);
      struct stat st;
      if (fstat(fd, &st) != 0 || st.st_nlink == 0) {
        close(fd);
        fd = -1;
        continue;
      }
      tempPath_ = std::move(name);
    }
    if (fd < 0) {
      Fail(EEXIST);
      return false;
    }
  }
  if (old) {
    // Only root may give a file away; otherwise the new file stays ours, and keeps the old
    // group when we belong to it. The mode follows the owner change (which clears the set-id
    // bits), without a set-id bit for an owner or group the file no longer has.
    const bool ownerKept = fchown(fd, old->uid, old->gid) == 0;
    const bool groupKept = ownerKept || fchown(fd, static_cast<uid_t>(-1), old->gid) == 0;
    mode_t mode = old->mode & 07777;
    if (!ownerKept) mode &= ~static_cast<mode_t>(S_ISUID);
    if (!groupKept) mode &= ~static_cast<mode_t>(S_ISGID);
    fchmod(fd, mode);
  }
  fd_ = fd;
  return true;
}

void AtomicFile::WriteOut(const uint8_t* data, size_t size) {
  while (size > 0 && !failed_) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      return;
    }
    if (n == 0) {
      Fail(EIO);
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void AtomicFile::Flush() {
  if (used_ == 0) return;
  if (!failed_) {
    if (holding_)
      held_.insert(held_.end(), buffer_.get(), buffer_.get() + used_);
    else if (mode_ != Mode::Closed)
      WriteOut(buffer_.get(), used_);
  }
  written_ += used_;
  used_ = 0;
}

void AtomicFile::Write(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (used_ == capacity_) Flush();
    size_t take = std::min(size, capacity_ - used_);
    std::memcpy(buffer_.get() + used_, p, take);
    used_ += take;
    p += take;
    size -= take;
  }
}

void AtomicFile::PutLE16(uint16_t v) {
  Put(static_cast<uint8_t>(v));
  Put(static_cast<uint8_t>(v >> 8));
}
void AtomicFile::PutLE32(uint32_t v) {
  PutLE16(static_cast<uint16_t>(v));
  PutLE16(static_cast<uint16_t>(v >> 16));
}
void AtomicFile::PutBE16(uint16_t v) {
  Put(static_cast<uint8_t>(v >> 8));
  Put(static_cast<uint8_t>(v));
}
void AtomicFile::PutBE32(uint32_t v) {
  PutBE16(static_cast<uint16_t>(v >> 16));
  PutBE16(static_cast<uint16_t>(v));
}

void AtomicFile::PatchLE32(uint64_t offset, uint32_t value) {
  if (offset + 4 > Written()) {
    Fail(EINVAL);
    return;
  }
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  for (int i = 0; i < 4; ++i) {
    const uint64_t at = offset + i;
    if (at >= written_) {
      buffer_[at - written_] = bytes[i];  // still in the buffer
    } else if (failed_) {
      continue;
    } else if (holding_) {
      held_[at] = bytes[i];
    } else if (mode_ != Mode::Closed) {
      if (pwrite(fd_, &bytes[i], 1, static_cast<off_t>(at)) != 1) Fail(errno);
    }
  }
}

bool AtomicFile::LinkTemporary() {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The target's own link name first; random ones while another write of it holds that.
    std::string name =
        attempt == 0 ? LinkName(finalPath_) : folder_ + "/" + kTempPrefix + RandomSuffix();
    int rc = linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    int error = errno;
    // Without /proc, root can link the descriptor itself.
    if (rc != 0 && error == ENOENT && access("/proc/self/fd", X_OK) != 0)
      rc = linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (rc == 0) {
      tempPath_ = std::move(name);
      return true;
    }
    if (error != EEXIST) {
      Fail(error);
      return false;
    }
  }
  Fail(EEXIST);
  return false;
}

bool AtomicFile::Commit() {
  if (mode_ == Mode::Closed) {
    Fail(EBADF);
    return false;
  }
  Flush();
  if (mode_ == Mode::Straight || mode_ == Mode::InPlace) {
    if (!failed_ && holding_) WriteOut(held_.data(), held_.size());
    if (mode_ == Mode::InPlace) {
      // Written over from the start, then cut to the new length and synced.
      if (!failed_ && ftruncate(fd_, static_cast<off_t>(held_.size())) != 0) Fail(errno);
      if (!failed_ && fsync(fd_) != 0) Fail(errno);
    }
    if (close(fd_) != 0 && errno != EINTR) Fail(errno);
    fd_ = -1;
    held_.clear();
    held_.shrink_to_fit();
    holding_ = false;
    mode_ = Mode::Closed;
    return !failed_;
  }
  // See the header for when the data is synced.
  if (!failed_ && syncBeforeRename_ && fsync(fd_) != 0) Fail(errno);
  if (!failed_ && tempPath_.empty()) LinkTemporary();
  if (!failed_ && std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) Fail(errno);
  if (failed_ && !tempPath_.empty()) unlink(tempPath_.c_str());
  tempPath_.clear();
  close(fd_);  // after the rename: the lock marks the named file as in use until then
  fd_ = -1;
  mode_ = Mode::Closed;
  return !failed_;
}

void AtomicFile::Abort() {
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  held_.clear();
  held_.shrink_to_fit();
  holding_ = false;
  used_ = 0;
  mode_ = Mode::Closed;
}

}  // namespace pixavue
