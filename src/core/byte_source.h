// The one bounds-checked byte reader that every image reader uses.
//
// A ByteSource reads a file through a private buffer of the reader's chosen size, or a block of
// memory. Reading never fails and never goes out of bounds: past the end it returns zeros and
// sets the end-of-file flag, which readers turn into a truncation note. Large reads and rows read
// with ReadRows go from the file straight to their place, without the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pixavue {

class ByteSource {
 public:
  ByteSource() = default;
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Opens a file for reading through a buffer of `bufferSize` bytes. False if it cannot be
  // opened (or is not a regular file).
  bool OpenFile(const char* path, size_t bufferSize = 65536);
  // Reads from memory that outlives the source (not copied).
  void OpenMemory(const uint8_t* data, size_t size);
  void Close();
  bool IsOpen() const { return fd_ >= 0 || memory_ != nullptr; }

  // Total size in bytes, position of the next byte, bytes left.
  uint64_t Size() const { return size_; }
  uint64_t Tell() const { return bufferStart_ + bufferPos_; }
  uint64_t Remaining() const { return Tell() < size_ ? size_ - Tell() : 0; }

  // Set once a read wanted bytes beyond the end.
  bool Eof() const { return eof_; }
  void ClearEof() { eof_ = false; }

  // Next byte, or 0 (and the end-of-file flag) past the end.
  uint8_t Get() {
    if (bufferPos_ < bufferLen_) return buffer_[bufferPos_++];
    return GetSlow();
  }
  uint16_t GetLE16();
  uint16_t GetBE16();
  uint32_t GetLE32();
  uint32_t GetBE32();

  // Copies up to n bytes into dst; bytes beyond the end are zero-filled and set the flag.
  // Returns the number of real bytes copied.
  size_t Read(uint8_t* dst, size_t n);
  // Reads `count` rows of `rowBytes` bytes that follow each other in the input into
  // first, first + step, first + 2 * step, ... (a negative step fills upwards, as pictures stored
  // bottom row first need). Whatever the buffer still holds is copied; the rest goes from the
  // file straight into the rows, many rows a system call. Bytes beyond the end are zero-filled
  // and set the flag. Returns the number of real bytes read.
  size_t ReadRows(uint8_t* first, ptrdiff_t step, size_t rowBytes, size_t count);
  // Skips n bytes (sets the flag when that passes the end).
  void Skip(uint64_t n);
  // Moves to an absolute position; positions past the end set the flag and read zeros.
  void Seek(uint64_t position);

  // Called before every buffer refill from a file, with the number of refills done so far
  // (readers use it for progress texts that follow the bytes read).
  void SetRefillHook(std::function<void(int refills)> hook) { refillHook_ = std::move(hook); }

 private:
  uint8_t GetSlow();
  bool Refill();  // loads the buffer at the current position; false at end of data

  // Reads straight from the file at the current position into the pieces (a size_t
  // each in `sizes`, destinations in `pieces`), past the buffer. Returns the bytes read.
  size_t ReadFileDirect(uint8_t* const* pieces, const size_t* sizes, size_t count);

  int fd_ = -1;
  const uint8_t* memory_ = nullptr;
  std::vector<uint8_t> storage_;
  const uint8_t* buffer_ = nullptr;  // storage_ for files, memory_ for memory
  size_t bufferCap_ = 0;
  uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  size_t bufferPos_ = 0;
  size_t bufferLen_ = 0;
  uint64_t size_ = 0;
  bool eof_ = false;
  int refills_ = 0;
  std::function<void(int)> refillHook_;
};

// Little-endian and big-endian words from a byte array (no bounds checks: callers index
// within a buffer they sized).
inline uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t BE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

}  // namespace pixavue
