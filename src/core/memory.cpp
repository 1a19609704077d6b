#include "core/memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "platform/threads.h"

namespace pixavue {

std::atomic<int32_t> g_swapperCheck{0};

namespace {
std::atomic<CommittableMemoryQuery> g_memoryQuery{nullptr};
constexpr int kNoMemory = 8;  // the system's "not enough memory"

constexpr size_t kHugePage = kHugeBlockThreshold;

// A mapping of its own for `size` bytes, aligned to a huge page and rounded up to whole huge
// pages, with the kernel asked to use huge pages for it. Fresh anonymous pages are zero.
uint8_t* MapHugeBlock(size_t size, size_t& mapped) {
  if (size > SIZE_MAX - 2 * kHugePage) return nullptr;
  const size_t length = (size + kHugePage - 1) & ~(kHugePage - 1);
  // Map one huge page more than needed and trim both ends to the alignment.
  const size_t over = length + kHugePage;
  void* p = mmap(nullptr, over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(p, aligned - start);
  const size_t tail = over - (aligned - start) - length;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  // Only advice: without transparent huge pages the block works with small pages.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  mapped = length;
  return reinterpret_cast<uint8_t*>(aligned);
}

// The mapping of the block released last, kept for the next large block that fits it: a
// viewer's commands (resize, rotate, crop, the zoom backup) make one picture-sized block after
// another, and writing into pages that are already there is twice as fast as faulting fresh
// huge pages in each time (transform_bench). At most one mapping waits, never one larger than
// kSpareLimit, and one that does not fit the next request is given back at once.
constexpr size_t kSpareLimit = size_t{256} << 20;

struct Mapping {
  uint8_t* data = nullptr;
  size_t length = 0;
};
std::mutex g_spareMutex;
Mapping g_spare;

// Puts `next` in the spare's place and returns the mapping that was there.
Mapping ExchangeSpare(Mapping next) {
  std::lock_guard lock(g_spareMutex);
  std::swap(g_spare, next);
  return next;
}

void Unmap(const Mapping& m) {
  if (m.data) munmap(m.data, m.length);
}

// Takes the spare mapping when it holds `length` bytes without wasting more than a quarter of
// itself; else gives it back to the system. Null when there is none to take.
uint8_t* TakeSpareMapping(size_t length, size_t& mapped) {
  const Mapping spare = ExchangeSpare({});
  if (spare.data && spare.length >= length && spare.length - length <= spare.length / 4) {
    mapped = spare.length;
    return spare.data;
  }
  Unmap(spare);
  return nullptr;
}
}  // namespace

void ReleaseSpareMapping() { Unmap(ExchangeSpare({})); }

void BlockDeleter::operator()(uint8_t* p) const noexcept {
  if (!p) return;
  if (!mapped)
    std::free(p);
  else if (mapped <= kSpareLimit)
    Unmap(ExchangeSpare({p, mapped}));  // kept for the next block; the older one goes back
  else
    munmap(p, mapped);
}

Block Block::Allocate(size_t size, BlockFill fill) {
  Block b;
  if (kHugeBlocksMapped && size >= kHugeBlockThreshold) {
    size_t mapped = 0;
    const size_t length = (size + kHugePage - 1) & ~(kHugePage - 1);
    uint8_t* p = size > SIZE_MAX - 2 * kHugePage ? nullptr : TakeSpareMapping(length, mapped);
    if (p) {
      // A used mapping: zeroed where asked, as fresh pages are.
      if (fill == BlockFill::kZeros) std::memset(p, 0, size);
    } else {
      p = MapHugeBlock(size, mapped);
    }
    if (!p) return b;
    b.data_ = std::unique_ptr<uint8_t[], BlockDeleter>(p, BlockDeleter{mapped});
  } else {
    void* p = fill == BlockFill::kZeros ? std::calloc(size ? size : 1, 1)
                                          : std::malloc(size ? size : 1);
    if (!p) return b;
    b.data_.reset(static_cast<uint8_t*>(p));
  }
  b.size_ = size;
  return b;
}

bool QueryCommittableMemory(uint64_t& bytes) {
  CommittableMemoryQuery query = g_memoryQuery.load();
  if (query) return query(bytes);
  std::ifstream in("/proc/meminfo");
  if (!in) return false;
  std::string key;
  uint64_t value = 0;
  std::string unit;
  uint64_t available = 0, swapFree = 0;
  bool haveAvailable = false, haveSwap = false;
  while (in >> key >> value) {
    std::getline(in, unit);
    if (key == "MemAvailable:") {
      available = value * 1024;
      haveAvailable = true;
    } else if (key == "SwapFree:") {
      swapFree = value * 1024;
      haveSwap = true;
    }
  }
  if (!haveAvailable || !haveSwap) return false;
  bytes = available + swapFree;
  return true;
}

void SetCommittableMemoryQueryForTesting(CommittableMemoryQuery query) { g_memoryQuery = query; }

int CheckSwapperSpace(Block& out, size_t size, BlockFill fill) {
  out.Reset();
  if (SwapperCheckOn() && size > kSwapperCheckThreshold) {
    uint64_t free = 0;
    if (!QueryCommittableMemory(free)) {
      ErrorBox("Allocation Warning",
               "Couldn't check the swapper disk before allocating memory, check options "
               "configuration");
    } else if (free < size + kSwapperCheckMargin) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "About to allocate %ld KB while disk containing swap file shows %ld KB "
                    "available.  Terminate Pixavue ?",
                    static_cast<long>(size / 1000), static_cast<long>(free / 1000));
      if (AskYesNo("Allocation Warning", text, false, MsgIcon::Warning)) {
        // The program ends through the main window's close path, on the main thread, with exit
        // code 1; this may be a worker, so it never ends the process itself. From now on every
        // worker stops at its next safe point and nothing more is asked. The caller gets no
        // block and unwinds as from any failed allocation.
        BeginShutdown();
        CurrentPlatform().RequestClose(1);
        return kNoMemory;
      }
    }
  }
  out = Block::Allocate(size, fill);
  return out ? 0 : kNoMemory;
}

std::string TempDirectory() {
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "/tmp";
}

std::string MakeTempName(const std::string& prefix, const std::string& suffix) {
  std::string dir = TempDirectory();
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  std::string pattern = dir + "/" + prefix + "XXXXXX" + suffix;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  close(fd);
  return std::string(buffer.data());
}

}  // namespace pixavue
