#include "core/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/input_file.h"

namespace pixavue {

ByteSource::~ByteSource() { Close(); }

bool ByteSource::OpenFile(const char* path, size_t bufferSize) {
  Close();
  // Regular files only, opened without blocking: a FIFO or a device is refused, never waited on.
  int fd = OpenInputFile(path);
  if (fd < 0) return false;
  struct stat st;
  FILE* f = fstat(fd, &st) == 0 ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    close(fd);
    return false;
  }
  file_ = f;
  size_ = static_cast<uint64_t>(st.st_size);
  bufferCap_ = std::max<size_t>(bufferSize, 16);
  storage_.assign(bufferCap_, 0);
  buffer_ = storage_.data();
  return true;
}

void ByteSource::OpenMemory(const uint8_t* data, size_t size) {
  Close();
  static const uint8_t kEmpty = 0;
  memory_ = data ? data : &kEmpty;
  size_ = data ? size : 0;
  buffer_ = memory_;
  bufferLen_ = static_cast<size_t>(size_);
  bufferCap_ = bufferLen_;
}

void ByteSource::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  memory_ = nullptr;
  buffer_ = nullptr;
  storage_.clear();
  storage_.shrink_to_fit();
  bufferCap_ = bufferStart_ = bufferPos_ = bufferLen_ = 0;
  size_ = 0;
  eof_ = false;
  refills_ = 0;
}

bool ByteSource::Refill() {
  uint64_t pos = Tell();
  if (!file_ || pos >= size_) return false;
  if (refillHook_) refillHook_(refills_);
  ++refills_;
  if (std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0) return false;
  size_t n = std::fread(storage_.data(), 1, bufferCap_, file_);
  bufferStart_ = pos;
  bufferPos_ = 0;
  bufferLen_ = n;
  return n > 0;
}

uint8_t ByteSource::GetSlow() {
  if (Refill()) return buffer_[bufferPos_++];
  eof_ = true;
  return 0;
}

uint16_t ByteSource::GetLE16() {
  uint16_t lo = Get();
  return static_cast<uint16_t>(lo | (Get() << 8));
}
uint16_t ByteSource::GetBE16() {
  uint16_t hi = Get();
  return static_cast<uint16_t>((hi << 8) | Get());
}
uint32_t ByteSource::GetLE32() {
  uint32_t lo = GetLE16();
  return lo | (static_cast<uint32_t>(GetLE16()) << 16);
}
uint32_t ByteSource::GetBE32() {
  uint32_t hi = GetBE16();
  return (hi << 16) | GetBE16();
}

size_t ByteSource::Read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (bufferPos_ >= bufferLen_) {
      // Large reads from a file go straight to the destination.
      uint64_t pos = Tell();
      if (file_ && pos < size_ && n - done >= bufferCap_) {
        if (refillHook_) refillHook_(refills_);
        ++refills_;
        if (std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0) break;
        size_t want = static_cast<size_t>(std::min<uint64_t>(n - done, size_ - pos));
        size_t got = std::fread(dst + done, 1, want, file_);
        done += got;
        bufferStart_ = pos + got;
        bufferPos_ = bufferLen_ = 0;
        if (got < want) break;
        continue;
      }
      if (!Refill()) break;
    }
    size_t take = std::min(n - done, bufferLen_ - bufferPos_);
    std::memcpy(dst + done, buffer_ + bufferPos_, take);
    bufferPos_ += take;
    done += take;
  }
  if (done < n) {
    std::memset(dst + done, 0, n - done);
    eof_ = true;
  }
  return done;
}

void ByteSource::Skip(uint64_t n) { Seek(Tell() + n); }

void ByteSource::Seek(uint64_t position) {
  if (position > size_) {
    eof_ = true;
    position = size_;
  }
  if (position >= bufferStart_ && position - bufferStart_ <= bufferLen_) {
    bufferPos_ = static_cast<size_t>(position - bufferStart_);
    return;
  }
  // Outside the buffer (files only: memory sources hold everything): reload lazily.
  bufferStart_ = position;
  bufferPos_ = bufferLen_ = 0;
}

}  // namespace pixavue
