#include "core/memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/threads.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

int g_queries = 0;
uint64_t g_free = 0;
bool FakeQuery(uint64_t& bytes) {
  ++g_queries;
  bytes = g_free;
  return true;
}
bool FailingQuery(uint64_t&) {
  ++g_queries;
  return false;
}

class SwapperCheckTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    g_queries = 0;
    SetCommittableMemoryQueryForTesting(FakeQuery);
  }
  void TearDown() override {
    SetCommittableMemoryQueryForTesting(nullptr);
    PixavueTest::TearDown();
  }
};

TEST_F(SwapperCheckTest, CheckOffMakesNoQueryAndGivesAZeroFilledBlock) {
  g_swapperCheck = 3;  // drive only, check off
  Block b;
  ASSERT_EQ(CheckSwapperSpace(b, 5000000), 0);
  EXPECT_EQ(g_queries, 0);
  ASSERT_EQ(b.size(), 5000000u);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[4999999], 0);
}

TEST_F(SwapperCheckTest, OnlyRequestsAboveAMillionBytesAreChecked) {
  g_swapperCheck = 0x20003;
  g_free = 0;
  Block b;
  platform_.QueueAnswer(kAnswerNo);
  ASSERT_EQ(CheckSwapperSpace(b, 1000000), 0);
  EXPECT_EQ(g_queries, 0);
  ASSERT_EQ(CheckSwapperSpace(b, 1000001), 0);
  EXPECT_EQ(g_queries, 1);
}

TEST_F(SwapperCheckTest, ShortMemoryAsksAndNoAllocates) {
  g_swapperCheck = 0x20003;
  g_free = 5000000;
  Block b;
  platform_.QueueAnswer(kAnswerNo);
  ASSERT_EQ(CheckSwapperSpace(b, 1200000), 0);
  EXPECT_EQ(b.size(), 1200000u);
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "Allocation Warning");
  EXPECT_EQ(shown[0].request.text,
            "About to allocate 1200 KB while disk containing swap file shows 5000 KB available.  "
            "Terminate Pixavue ?");
  EXPECT_EQ(shown[0].request.buttons, MsgButtons::YesNo);
  EXPECT_EQ(shown[0].request.icon, MsgIcon::Warning);

  g_free = 5200000;  // exactly request + margin: no question
  ASSERT_EQ(CheckSwapperSpace(b, 1200000), 0);
  EXPECT_EQ(platform_.Messages().size(), 1u);
}

// "Terminate Pixavue ?" answered Yes, here on a worker: the main window is asked to close with
// exit code 1 (the process goes on until it has), every worker's stop signal is set, and the
// allocation fails for its caller.
TEST_F(SwapperCheckTest, YesOnAWorkerClosesThroughTheMainWindowAndTheAllocationFails) {
  g_swapperCheck = 0x20003;
  g_free = 0;
  platform_.QueueAnswer(kAnswerYes);
  Block b;
  int result = 0;
  bool stopping = false;
  ThreadSlot slot("load");
  ASSERT_TRUE(slot.Start([&](WorkerControl&) {
    result = CheckSwapperSpace(b, 2000000);
    stopping = LoadCancelled();
  }));
  ASSERT_TRUE(slot.Wait(std::chrono::seconds(10)));
  const bool shutdown = ShutdownBegun();
  ResetShutdownForTesting();
  EXPECT_NE(result, 0);
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(platform_.CloseRequested());
  EXPECT_EQ(platform_.CloseExitCode(), 1);
  EXPECT_TRUE(stopping);
  EXPECT_TRUE(shutdown);
}

TEST_F(SwapperCheckTest, FailedQueryWarnsAndStillAllocates) {
  SetCommittableMemoryQueryForTesting(FailingQuery);
  g_swapperCheck = 0x20003;
  Block b;
  ASSERT_EQ(CheckSwapperSpace(b, 2000000), 0);
  EXPECT_EQ(b.size(), 2000000u);
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.text,
            "Couldn't check the swapper disk before allocating memory, check options "
            "configuration");
}

TEST_F(SwapperCheckTest, ImpossibleRequestFailsWithoutABlock) {
  Block b;
  EXPECT_NE(CheckSwapperSpace(b, SIZE_MAX / 2), 0);
  EXPECT_TRUE(b.empty());
}

// The kernel's view of the mapping that holds `address`: its range and whether it carries the
// huge-page advice ("hg" among the VmFlags of /proc/self/smaps). False when no mapping holds it.
struct Mapping {
  uintptr_t start = 0, end = 0;
  bool hugeAdvice = false;
};
bool FindMapping(const void* address, Mapping& found) {
  std::ifstream in("/proc/self/smaps");
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    unsigned long long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &lo, &hi) == 2 && line.find(':') > line.find(' ')) {
      inside = a >= lo && a < hi;
      if (inside) found = {static_cast<uintptr_t>(lo), static_cast<uintptr_t>(hi), false};
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      found.hugeAdvice = line.find(" hg") != std::string::npos;
      return true;
    }
  }
  return false;
}

// Blocks from 2 MiB on are mappings of their own: aligned to 2 MiB, whole 2 MiB pages, advised
// for huge pages, zero-filled, and unmapped whole when given back. Smaller ones come from the
// heap.
TEST(BlockTest, LargeBlocksAreHugePageMappingsReleasedWhole) {
  if (!kHugeBlocksMapped) GTEST_SKIP() << "sanitizer build: every block is on the heap";
  for (size_t size : {kHugeBlockThreshold, kHugeBlockThreshold + 1, size_t{3} << 20,
                      size_t{17920000}}) {
    SCOPED_TRACE(size);
    for (BlockFill fill : {BlockFill::kZeros, BlockFill::kUninitialized}) {
      Block b = Block::Allocate(size, fill);
      ASSERT_EQ(b.size(), size);
      const uintptr_t start = reinterpret_cast<uintptr_t>(b.data());
      EXPECT_EQ(start % kHugeBlockThreshold, 0u);
      EXPECT_EQ(b[0], 0);
      EXPECT_EQ(b[size / 2], 0);
      EXPECT_EQ(b[size - 1], 0);
      b[size - 1] = 1;
      Mapping m;
      ASSERT_TRUE(FindMapping(b.data(), m));
      EXPECT_TRUE(m.hugeAdvice);
      const uintptr_t rounded =
          (size + kHugeBlockThreshold - 1) / kHugeBlockThreshold * kHugeBlockThreshold;
      EXPECT_LE(m.start, start);
      EXPECT_GE(m.end, start + rounded);
      b.Reset();
      ReleaseSpareMapping();
      Mapping after;
      EXPECT_FALSE(FindMapping(reinterpret_cast<void*>(start), after) &&
                   after.start < start + rounded && after.end > start)
          << "still mapped after release";
    }
  }
  Block small = Block::Allocate(kHugeBlockThreshold - 1);
  Mapping m;
  ASSERT_TRUE(FindMapping(small.data(), m));
  EXPECT_FALSE(m.start == reinterpret_cast<uintptr_t>(small.data()) && m.hugeAdvice);
}

// The mapping of the large block released last serves the next one of about its size, zeroed
// again where asked.
TEST(BlockTest, TheLastReleasedMappingServesTheNextLargeBlock) {
  if (!kHugeBlocksMapped) GTEST_SKIP() << "sanitizer build: every block is on the heap";
  ReleaseSpareMapping();
  const size_t size = size_t{9} << 20;
  Block first = Block::Allocate(size);
  std::memset(first.data(), 0xCD, size);
  uint8_t* const where = first.data();
  first.Reset();
  Block again = Block::Allocate(size - 5);
  ASSERT_EQ(again.data(), where);
  EXPECT_EQ(again.size(), size - 5);
  EXPECT_EQ(again[0], 0);
  EXPECT_EQ(again[size - 6], 0);
  std::memset(again.data(), 0xCD, size - 5);
  again.Reset();
  Block raw = Block::Allocate(size, BlockFill::kUninitialized);
  ASSERT_EQ(raw.data(), where);
  raw.Reset();
  ReleaseSpareMapping();
}

// Moving blocks around keeps each one's own way of release (a heap block replaced by a mapped
// one and back); zero-filled heap blocks are zero even where the heap had been used before.
TEST(BlockTest, BlocksKeepTheirReleaseWhenMovedAndZerosWhereAsked) {
  Block heap = Block::Allocate(1000, BlockFill::kUninitialized);
  std::memset(heap.data(), 0xAB, 1000);
  heap = Block::Allocate(5u << 20);
  EXPECT_EQ(heap.size(), 5u << 20);
  Block other = Block::Allocate(64);
  std::swap(heap, other);
  EXPECT_EQ(heap.size(), 64u);
  other.Reset();
  for (int round = 0; round < 4; ++round) {
    Block dirty = Block::Allocate(4096, BlockFill::kUninitialized);
    std::memset(dirty.data(), 0xCD, 4096);
    dirty.Reset();
    Block clean = Block::Allocate(4096);
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(clean[i], 0) << i;
  }
  Block adopted = Block::Adopt(static_cast<uint8_t*>(std::calloc(10, 1)), 10);
  EXPECT_EQ(adopted.size(), 10u);
}

TEST(MakeTempName, NamesAreUniqueCreatedFilesInTheTempFolderWithThePrefix) {
  test::ScratchDir dir;
  setenv("TEMP", dir.path().c_str(), 1);
  std::string a = MakeTempName("pixpipe");
  std::string b = MakeTempName("pixpipe");
  unsetenv("TEMP");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(dir.path() + "/pixpipe", 0), 0u);
  struct stat st;
  EXPECT_EQ(stat(a.c_str(), &st), 0);
}

TEST(TempDirectory, FollowsTempThenTmpThenTmpdir) {
  setenv("TEMP", "/a", 1);
  setenv("TMP", "/b", 1);
  EXPECT_EQ(TempDirectory(), "/a");
  unsetenv("TEMP");
  EXPECT_EQ(TempDirectory(), "/b");
  unsetenv("TMP");
  const char* tmpdir = std::getenv("TMPDIR");
  EXPECT_EQ(TempDirectory(), tmpdir && *tmpdir ? tmpdir : "/tmp");
}

}  // namespace
}  // namespace pixavue
