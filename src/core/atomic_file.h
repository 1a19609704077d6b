// The safe output file every writer uses.
//
// Writers never leave a half-written file in place of a good one: output goes to a new file
// beside the target, which replaces the target only when everything was written and flushed.
// Write errors are detected and reported, never passed off as success.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pixavue {

// An output file written beside its target and renamed over it on Commit(). Buffered; the
// first error is remembered and every later write is skipped. Destroying an uncommitted file
// removes the partial output and leaves the target untouched.
class AtomicFile {
 public:
  explicit AtomicFile(size_t bufferSize = 50000);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file in the target's folder. False if that is impossible.
  bool Open(const std::string& targetPath);
  bool IsOpen() const { return file_ != nullptr; }

  void Put(uint8_t byte) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = byte;
  }
  void Write(const void* data, size_t size);
  void PutLE16(uint16_t v);
  void PutLE32(uint32_t v);
  void PutBE16(uint16_t v);
  void PutBE32(uint32_t v);
  void PutText(const std::string& text) { Write(text.data(), text.size()); }

  // Overwrites 4 bytes already written at `offset` (a length field known only at the end).
  void PatchLE32(uint64_t offset, uint32_t value);

  // Bytes written so far (including what is still buffered).
  uint64_t Written() const { return written_ + used_; }
  bool Failed() const { return failed_; }

  // The target path, and the system's reason for the first failure ("No space left on device"),
  // empty while nothing failed.
  const std::string& Target() const { return target_; }
  std::string Reason() const;

  // Flushes, syncs, closes and renames over the target. False (and the target untouched) on
  // any error, including an earlier failed write.
  bool Commit();
  // Drops the partial output.
  void Abort();

 private:
  void Flush();
  // Remembers the first failure and its errno.
  void Fail() {
    if (!failed_) errno_ = errno;
    failed_ = true;
  }

  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  bool failed_ = false;
  int errno_ = 0;  // errno of the first failure
};

}  // namespace pixavue
