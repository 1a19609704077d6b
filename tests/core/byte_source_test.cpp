#include "core/byte_source.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Rows land in their places in either direction, whatever the buffer held when they began:
// short rows through the buffer, long ones straight from the file in batches of system calls
// (more rows than one call takes), and rows past the end come out zero with the flag set.
TEST_P(ByteSourceTest, RowsLandInPlaceAndPastTheEndAreZero) {
  std::vector<uint8_t> bytes(3 + 300 * 600);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  Open(bytes);
  struct Case {
    size_t rowBytes, rows;
    bool upwards;
  };
  for (const Case& c : {Case{600, 300, true}, Case{600, 20, false}, Case{40, 50, true},
                        Case{513, 7, false}}) {
    SCOPED_TRACE(testing::Message() << c.rowBytes << " x " << c.rows);
    src_.ClearEof();
    src_.Seek(0);
    src_.Get();
    src_.Get();
    src_.Get();  // the buffer holds part of the first row now
    std::vector<uint8_t> out(c.rowBytes * c.rows, 0xEE);
    uint8_t* first = c.upwards ? &out[(c.rows - 1) * c.rowBytes] : out.data();
    const ptrdiff_t step = c.upwards ? -static_cast<ptrdiff_t>(c.rowBytes) : static_cast<ptrdiff_t>(c.rowBytes);
    const size_t want = c.rowBytes * c.rows;
    const size_t real = std::min(want, bytes.size() - 3);
    EXPECT_EQ(src_.ReadRows(first, step, c.rowBytes, c.rows), real);
    EXPECT_EQ(src_.Eof(), real < want);
    for (size_t r = 0; r < c.rows; ++r) {
      const uint8_t* row = first + static_cast<ptrdiff_t>(r) * step;
      for (size_t i = 0; i < c.rowBytes; ++i) {
        const size_t at = 3 + r * c.rowBytes + i;
        ASSERT_EQ(row[i], at < bytes.size() ? bytes[at] : 0) << "row " << r << ", byte " << i;
      }
    }
    // Reading goes on after the rows.
    if (3 + want < bytes.size()) {
      EXPECT_EQ(src_.Get(), bytes[3 + want]);
    }
  }
  // More rows than the input holds: cut inside a row, the rest zero.
  src_.ClearEof();
  src_.Seek(bytes.size() - 1000);
  std::vector<uint8_t> tail(4 * 600, 0xEE);
  EXPECT_EQ(src_.ReadRows(tail.data(), 600, 600, 4), 1000u);
  EXPECT_TRUE(src_.Eof());
  EXPECT_EQ(tail[999], bytes.back());
  EXPECT_EQ(tail[1000], 0);
  EXPECT_EQ(tail[2399], 0);
}

TEST(ByteSource, MissingFileAndFolderCannotBeOpened) {
  ByteSource src;
  EXPECT_FALSE(src.OpenFile("/nonexistent/file.gif"));
  EXPECT_FALSE(src.OpenFile("/tmp"));
}

}  // namespace
}  // namespace pixavue
