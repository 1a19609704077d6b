#include "core/byte_source.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/test_support.h"

namespace pixavue {
namespace {

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// The same reads must give the same bytes from memory and from a file with a tiny buffer.
class ByteSourceTest : public ::testing::TestWithParam<bool> {
 protected:
  void Open(const std::vector<uint8_t>& bytes) {
    if (GetParam()) {
      path_ = dir_.File("data.bin");
      ASSERT_TRUE(test::WriteFileBytes(path_, bytes));
      ASSERT_TRUE(src_.OpenFile(path_.c_str(), 16));
    } else {
      bytes_ = bytes;
      src_.OpenMemory(bytes_.data(), bytes_.size());
    }
  }
  test::ScratchDir dir_;
  std::string path_;
  std::vector<uint8_t> bytes_;
  ByteSource src_;
};

TEST_P(ByteSourceTest, ReadsWordsAndGivesZerosWithFlagPastTheEnd) {
  Open({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
  EXPECT_EQ(src_.GetLE16(), 0x0201);
  EXPECT_EQ(src_.GetBE16(), 0x0304);
  EXPECT_FALSE(src_.Eof());
  EXPECT_EQ(src_.GetLE32(), 0x00070605u);  // one real byte short
  EXPECT_TRUE(src_.Eof());
  EXPECT_EQ(src_.Get(), 0);
  EXPECT_EQ(src_.Remaining(), 0u);
}

TEST_P(ByteSourceTest, BulkReadsSeeksAndSkipsStayInBounds) {
  auto bytes = Counting(200);
  Open(bytes);
  std::vector<uint8_t> buf(100, 0xEE);
  EXPECT_EQ(src_.Read(buf.data(), 40), 40u);
  EXPECT_EQ(buf[39], 39);
  src_.Skip(10);
  EXPECT_EQ(src_.Get(), 50);
  src_.Seek(190);
  EXPECT_EQ(src_.Read(buf.data(), 20), 10u);
  EXPECT_EQ(buf[9], 199);
  EXPECT_EQ(buf[10], 0);  // zero-filled past the end
  EXPECT_TRUE(src_.Eof());
  src_.ClearEof();
  src_.Seek(5);
  EXPECT_EQ(src_.Get(), 5);
  EXPECT_FALSE(src_.Eof());
  src_.Seek(1000);
  EXPECT_TRUE(src_.Eof());
  EXPECT_EQ(src_.Get(), 0);
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, ByteSourceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(ByteSource, MissingFileAndFolderCannotBeOpened) {
  ByteSource src;
  EXPECT_FALSE(src.OpenFile("/nonexistent/file.gif"));
  EXPECT_FALSE(src.OpenFile("/tmp"));
}

}  // namespace
}  // namespace pixavue
