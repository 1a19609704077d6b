// The safe output file every writer uses.
//
// Writers never leave a half-written file in place of a good one, and writing never swaps a
// file the user did not mean out from under them:
//   - a regular file (or a new name) is written to an unnamed temporary file in the same
//     folder, which gets a name and replaces the target only when everything was written; a
//     process killed while writing leaves nothing behind;
//   - the replaced file keeps its mode, and its owner and group where the process may give
//     them; a file the user may not write is refused ("Permission denied"), as the shell's `>`
//     would refuse it;
//   - a file with more than one name (hard links), or in a folder where it cannot be replaced
//     (no right to write the folder, or another owner's file in a sticky folder such as /tmp),
//     is written in place: the output is held until complete and then written over the old
//     contents and cut to length. Only such a write can be cut short by a failure of the final
//     write itself (a full disk, a crash); until then the old contents stay whole;
//   - a symbolic link is followed to the file it names, which is replaced; the link stays;
//   - a device or a FIFO is written straight into (it is never replaced) and its errors (a full
//     /dev/full) are reported; output to a FIFO or pipe is held until it is complete, as it
//     cannot go back to patch a length field;
//   - a folder is refused.
// Write errors are detected and reported, never passed off as success.
//
// What is synced to the disk, so that a crash of the machine never leaves a damaged file where
// a good one was:
//   - a file that replaces an existing one has its data synced (fsync) before the rename: else
//     the rename could reach the disk before the data, and a crash leave an empty or partly
//     written file in place of the old one;
//   - a file written under a new name is not synced (as cp or djpeg do): a crash can lose or
//     cut only the new file, nothing the user had;
//   - the folder is not synced after the rename: a crash may undo the rename itself, and then
//     the old file is still there whole;
//   - a file written in place (see above) is synced once written.
//
// Temporary files left by a write that was killed (or by a crash):
//   - an unnamed temporary file goes with its process. It has a name only for a moment before
//     the rename, and that name is fixed for each target name: the next write of the same
//     target looks at that one name and removes such a leftover;
//   - on file systems without unnamed files the temporary file is named for the whole write
//     (".pixavue-" and six letters or digits): there the first write into a folder in each run
//     looks through the folder and removes what killed runs left.
//   A temporary file of a write still running is locked by its writer and never removed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pixavue {

// An output file, buffered; the first error is remembered and every later write is skipped.
// Destroying an uncommitted file removes the partial output and leaves the target untouched.
class AtomicFile {
 public:
  explicit AtomicFile(size_t bufferSize = 50000);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Prepares the output for `targetPath` as described above. False (with Reason() telling
  // why) when that is impossible: a missing or read-only folder, a name too long, a folder as
  // target, no permission, ...
  bool Open(const std::string& targetPath);
  bool IsOpen() const { return fd_ >= 0; }

  void Put(uint8_t byte) {
    if (used_ == capacity_) Flush();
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

  // The target path as given, and the reason for the first failure ("No space left on
  // device"), empty while nothing failed.
  const std::string& Target() const { return target_; }
  std::string Reason() const;

  // Completes the output: flushes, syncs a file that replaces another (see above) and renames
  // over the target, or writes everything into a device, a FIFO or (in place) the old file.
  // False (and a replaced target untouched) on any error, including an earlier failed write.
  bool Commit();
  // Drops the partial output.
  void Abort();

  // Tests only: make the temporary file with a short name (".pixavue-XXXXXX" in the target's
  // folder) instead of an unnamed one, as on file systems without unnamed files.
  static void SetNamedTemporaryForTesting(bool named);
  // Tests only: the name an unnamed temporary file for `targetPath` (no symbolic link) gets just
  // before its rename.
  static std::string LinkNameForTesting(const std::string& targetPath);

 private:
  enum class Mode { Closed, Replace, Straight, InPlace };
  struct OldFile {
    mode_t mode;
    uid_t uid;
    gid_t gid;
  };

  void Flush();
  void WriteOut(const uint8_t* data, size_t size);
  // True when the existing regular file `file` must be written in place (see above).
  bool MustWriteInPlace(const struct stat& file) const;
  bool OpenInPlace(const struct stat& file);
  // The temporary file in folder_; `old` describes the file it replaces (null for a new one).
  bool CreateTemporary(const OldFile* old);
  bool LinkTemporary();
  // Remembers the first failure and its errno.
  void Fail(int error);

  Mode mode_ = Mode::Closed;
  int fd_ = -1;
  std::string target_;     // as given
  std::string finalPath_;  // the file that is replaced (the target, or what its link names)
  std::string folder_;     // folder of finalPath_
  std::string tempPath_;   // name of the temporary file while it has one
  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;  // not cleared: a small output touches few of its pages
  size_t used_ = 0;
  uint64_t written_ = 0;
  bool syncBeforeRename_ = false;  // the new file replaces an existing one
  bool holding_ = false;  // into a pipe, or in place: the whole output is held until Commit
  std::vector<uint8_t> held_;
  bool failed_ = false;
  int errno_ = 0;        // errno of the first failure
  std::string reason_;   // a reason of our own (a folder as target), else strerror(errno_)
};

}  // namespace pixavue
