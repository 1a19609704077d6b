// Picture-sized memory blocks and temporary file names.
//
// Every large buffer (pixels, RGB work buffers, dither rows, ...) is obtained through
// CheckSwapperSpace, which may warn the user when the system is short of memory before
// the block is committed. Blocks are zero-filled and released automatically.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace pixavue {

// Blocks of at least this size are mapped on their own, aligned to and rounded up to whole
// 2 MiB pages, and the kernel is asked to back them with huge pages (transparent huge pages are
// in "madvise" mode on most distributions): a 17.9-megapixel picture then costs nine page faults
// instead of 4,400. Smaller blocks come from the heap.
constexpr size_t kHugeBlockThreshold = size_t{2} << 20;
// AddressSanitizer checks heap blocks only: its builds keep every block on the heap, so that
// reads and writes past a picture's end are still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHugeBlocksMapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHugeBlocksMapped = false;
#else
constexpr bool kHugeBlocksMapped = true;
#endif
#else
constexpr bool kHugeBlocksMapped = true;
#endif

// Releases a block the way it was allocated: `mapped` is the length of its own mapping, 0 for
// blocks from the heap (malloc, calloc).
struct BlockDeleter {
  size_t mapped = 0;
  void operator()(uint8_t* p) const noexcept;
};

// Whether a new block must be zero-filled. Blocks the caller overwrites completely (copies,
// transformation results) may skip the zeroing where it would cost anything: heap blocks then
// come from malloc instead of calloc. A large block in fresh pages is zero either way; one in
// the reused mapping of a released block (see ReleaseSpareMapping) is zeroed for kZeros only.
enum class BlockFill { kZeros, kUninitialized };

// An owned byte block. Empty when default-constructed or after Reset().
class Block {
 public:
  Block() = default;
  Block(Block&&) noexcept = default;
  Block& operator=(Block&&) noexcept = default;

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }
  explicit operator bool() const { return data_ != nullptr; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }

  void Reset() {
    data_.reset();
    size_ = 0;
  }
  // Takes ownership of a block that was allocated with malloc/calloc.
  static Block Adopt(uint8_t* p, size_t n) {
    Block b;
    b.data_.reset(p);
    b.size_ = p ? n : 0;
    return b;
  }
  // A block of `size` bytes (at least one byte is allocated), huge-page backed from
  // kHugeBlockThreshold on; empty when memory runs out. No swapper check: picture-sized
  // buffers go through CheckSwapperSpace.
  static Block Allocate(size_t size, BlockFill fill = BlockFill::kZeros);

 private:
  std::unique_ptr<uint8_t[], BlockDeleter> data_;
  size_t size_ = 0;
};

// Gives back to the system the mapping of the large block released last, which is otherwise
// kept for the next large block of about its size.
void ReleaseSpareMapping();

// "Use Swapper Check" and the drive number, as stored at offset 8 of the settings file: low 16
// bits drive number (kept for file compatibility), high 16 bits non-zero when the check is on.
extern std::atomic<int32_t> g_swapperCheck;
inline bool SwapperCheckOn() { return (static_cast<uint32_t>(g_swapperCheck.load()) >> 16) != 0; }

// Requests above this size are checked against the memory the system can still commit.
constexpr uint64_t kSwapperCheckThreshold = 1000000;
// The user is warned when less than request + this margin is available.
constexpr uint64_t kSwapperCheckMargin = 4000000;

// The allocation routine for picture-sized buffers. When "Use Swapper Check" is on and the
// request is larger than 1,000,000 bytes, compares it with the memory the system can still
// commit and asks whether to end the program when it is short; on Yes the program begins to end
// (through the main window, exit code 1) and the allocation fails. Returns 0 and stores a
// zero-filled block of exactly `size` bytes in `out` (left as it comes with kUninitialized, for
// callers that write every byte), or a non-zero error (out is then empty).
int CheckSwapperSpace(Block& out, size_t size, BlockFill fill = BlockFill::kZeros);

// Memory the system can still commit (MemAvailable + SwapFree of /proc/meminfo), in bytes.
// Returns false when it cannot be determined. Replaceable for tests.
bool QueryCommittableMemory(uint64_t& bytes);
using CommittableMemoryQuery = bool (*)(uint64_t& bytes);
void SetCommittableMemoryQueryForTesting(CommittableMemoryQuery query);  // nullptr: the real one

// Directory for temporary files: $TEMP, else $TMP, else $TMPDIR, else /tmp.
std::string TempDirectory();

// Makes a unique temporary file name in TempDirectory() that begins with `prefix` (and ends
// with `suffix`). The file is created exclusively (so no two runs collide) and left empty; the
// caller replaces or removes it. Returns an empty string on failure.
std::string MakeTempName(const std::string& prefix, const std::string& suffix = "");

}  // namespace pixavue
