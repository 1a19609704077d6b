#include "core/byte_source.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/input_file.h"

namespace pixavue {

namespace {
// Rows shorter than this are read through the buffer: a system call for a handful of bytes
// would cost more than the copy it saves.
constexpr size_t kDirectRowMin = 512;
// Rows a system call reads at most (well below IOV_MAX, and small enough for the stack).
constexpr size_t kMaxPieces = 256;
}  // namespace

ByteSource::~ByteSource() { Close(); }

bool ByteSource::OpenFile(const char* path, size_t bufferSize) {
  Close();
  // Regular files only, opened without blocking: a FIFO or a device is refused, never waited on.
  int fd = OpenInputFile(path);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  // No larger than the file: a buffer of pages that are never filled would still be cleared.
  bufferCap_ = static_cast<size_t>(std::clamp<uint64_t>(size_, 16, std::max<size_t>(bufferSize, 16)));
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
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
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
  if (fd_ < 0 || pos >= size_) return false;
  if (refillHook_) refillHook_(refills_);
  ++refills_;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(bufferCap_, size_ - pos));
  ssize_t n;
  do {
    n = pread(fd_, storage_.data(), want, static_cast<off_t>(pos));
  } while (n < 0 && errno == EINTR);
  bufferStart_ = pos;
  bufferPos_ = 0;
  bufferLen_ = n > 0 ? static_cast<size_t>(n) : 0;
  return bufferLen_ > 0;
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

size_t ByteSource::ReadFileDirect(uint8_t* const* pieces, const size_t* sizes, size_t count) {
  // The buffer is used up: the data goes around it, from the current position on.
  const uint64_t start = Tell();
  uint64_t pos = start;
  size_t piece = 0, offset = 0;  // the first byte not yet read: pieces[piece] + offset
  while (piece < count && pos < size_) {
    iovec io[kMaxPieces];
    size_t n = 0;
    uint64_t wanted = 0;
    for (size_t k = piece; k < count && n < kMaxPieces && pos + wanted < size_; ++k, ++n) {
      const size_t skip = k == piece ? offset : 0;
      io[n].iov_base = pieces[k] + skip;
      io[n].iov_len = static_cast<size_t>(std::min<uint64_t>(sizes[k] - skip, size_ - pos - wanted));
      wanted += io[n].iov_len;
    }
    if (refillHook_) refillHook_(refills_);
    ++refills_;
    ssize_t got;
    do {
      got = preadv(fd_, io, static_cast<int>(n), static_cast<off_t>(pos));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) break;
    pos += static_cast<uint64_t>(got);
    // Move past what arrived.
    size_t left = static_cast<size_t>(got);
    while (left > 0) {
      const size_t rest = sizes[piece] - offset;
      if (left < rest) {
        offset += left;
        left = 0;
      } else {
        left -= rest;
        ++piece;
        offset = 0;
      }
    }
    if (static_cast<uint64_t>(got) < wanted) break;  // the file shrank under us
  }
  bufferStart_ = pos;
  bufferPos_ = bufferLen_ = 0;
  return static_cast<size_t>(pos - start);
}

size_t ByteSource::Read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (bufferPos_ >= bufferLen_) {
      // Large reads from a file go straight to the destination.
      if (fd_ >= 0 && Tell() < size_ && n - done >= bufferCap_) {
        uint8_t* piece = dst + done;
        const size_t want = n - done;
        const size_t got = ReadFileDirect(&piece, &want, 1);
        done += got;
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

size_t ByteSource::ReadRows(uint8_t* first, ptrdiff_t step, size_t rowBytes, size_t count) {
  if (count == 0 || rowBytes == 0) return 0;
  if (fd_ < 0 || rowBytes < kDirectRowMin) {
    size_t real = 0;
    for (size_t r = 0; r < count; ++r) real += Read(first + static_cast<ptrdiff_t>(r) * step, rowBytes);
    return real;
  }
  // What the buffer holds goes first, into as many rows as it fills.
  size_t row = 0, offset = 0, real = 0;
  while (row < count && bufferPos_ < bufferLen_) {
    uint8_t* dst = first + static_cast<ptrdiff_t>(row) * step;
    const size_t take = std::min(rowBytes - offset, bufferLen_ - bufferPos_);
    std::memcpy(dst + offset, buffer_ + bufferPos_, take);
    bufferPos_ += take;
    real += take;
    offset += take;
    if (offset == rowBytes) {
      ++row;
      offset = 0;
    }
  }
  // The other rows straight from the file.
  while (row < count) {
    uint8_t* pieces[kMaxPieces];
    size_t sizes[kMaxPieces];
    size_t n = 0;
    for (size_t r = row; r < count && n < kMaxPieces; ++r, ++n) {
      const size_t skip = r == row ? offset : 0;
      pieces[n] = first + static_cast<ptrdiff_t>(r) * step + skip;
      sizes[n] = rowBytes - skip;
    }
    size_t wanted = 0;
    for (size_t k = 0; k < n; ++k) wanted += sizes[k];
    const size_t got = Tell() < size_ ? ReadFileDirect(pieces, sizes, n) : 0;
    real += got;
    if (got < wanted) {
      // Past the end: the rest of this row and all later rows are zeros.
      size_t left = got;
      for (size_t k = 0; k < n; ++k) {
        const size_t have = std::min(left, sizes[k]);
        left -= have;
        std::memset(pieces[k] + have, 0, sizes[k] - have);
      }
      for (size_t r = row + n; r < count; ++r)
        std::memset(first + static_cast<ptrdiff_t>(r) * step, 0, rowBytes);
      eof_ = true;
      return real;
    }
    row += n;
    offset = 0;
  }
  return real;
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
