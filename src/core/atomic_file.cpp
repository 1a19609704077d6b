#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pixavue {

std::string AtomicFile::Reason() const {
  if (!failed_ && errno_ == 0) return {};
  return std::strerror(errno_ ? errno_ : EIO);
}

AtomicFile::AtomicFile(size_t bufferSize) : buffer_(bufferSize ? bufferSize : 4096) {}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& targetPath) {
  Abort();
  target_ = targetPath;
  // The temporary file lives in the target's folder so that the final rename stays on one
  // file system and is atomic.
  std::string pattern = targetPath + ".pixavue-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    errno_ = errno;
    return false;
  }
  // Give the new file the permissions an ordinary create would (mkstemp uses 0600); keep the
  // mode of a file that is being replaced.
  struct stat st;
  if (stat(targetPath.c_str(), &st) == 0) {
    fchmod(fd, st.st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    unlink(name.data());
    return false;
  }
  temp_ = name.data();
  used_ = 0;
  written_ = 0;
  failed_ = false;
  errno_ = 0;
  return true;
}

void AtomicFile::Flush() {
  if (used_ == 0) return;
  if (!failed_ && file_) {
    if (std::fwrite(buffer_.data(), 1, used_, file_) != used_) Fail();
  }
  written_ += used_;
  used_ = 0;
}

void AtomicFile::Write(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (used_ == buffer_.size()) Flush();
    size_t take = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, p, take);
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
    Fail();
    return;
  }
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  for (int i = 0; i < 4; ++i) {
    uint64_t at = offset + i;
    if (at >= written_) {
      buffer_[at - written_] = bytes[i];  // still in the buffer
      continue;
    }
    if (failed_ || !file_) continue;
    // Already on disk: write through the file position and come back to the end.
    if (std::fflush(file_) != 0 || std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fputc(bytes[i], file_) == EOF || std::fseek(file_, 0, SEEK_END) != 0)
      Fail();
  }
}

bool AtomicFile::Commit() {
  if (!file_) return false;
  Flush();
  if (std::fflush(file_) != 0) Fail();
  if (!failed_ && fsync(fileno(file_)) != 0) Fail();
  if (std::fclose(file_) != 0) Fail();
  file_ = nullptr;
  if (!failed_ && std::rename(temp_.c_str(), target_.c_str()) != 0) Fail();
  if (failed_) unlink(temp_.c_str());
  temp_.clear();
  return !failed_;
}

void AtomicFile::Abort() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
  used_ = 0;
}

}  // namespace pixavue
