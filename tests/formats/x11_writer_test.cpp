// Exact text of the X11 bitmap writer's output: the names, the bit packing and the line wrap.
#include "formats/x11_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

class X11WriterTest : public test::PixavueTest {
 protected:
  std::string Write(const Bytes& pixels, int32_t w, int32_t h, const std::string& name = "pic.x11") {
    std::string path = dir_.File(name);
    EXPECT_EQ(WriteX11(pixels.data(), w, h, path.c_str()), 0);
    Bytes b = test::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  }
  test::ScratchDir dir_;
};

TEST_F(X11WriterTest, NamesAndBitsOfASmallPicture) {
  // Black, white, black: bits 0 and 2 set, bit 1 clear, bits 3-7 set.
  EXPECT_EQ(Write({0, 1, 0}, 3, 1),
            "#define pic_width 3\n#define pic_height 1\nstatic char pic_bits[] = {\n 0xfd};\n");
  // Rows start on a new byte; every value but 0 is white.
  EXPECT_EQ(Write({0, 0, 0, 0, 0, 0, 0, 0, 7, 0,  //
                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                  10, 2, "two.rows.x11"),
            "#define two_rows_width 10\n#define two_rows_height 2\n"
            "static char two_rows_bits[] = {\n 0xff,0xfe,0x00,0xfc};\n");
}

TEST_F(X11WriterTest, NameIsTheFileNameWithoutFolderAndExtension) {
  EXPECT_EQ(X11BitmapName("/pics/pic.x11"), "pic");
  EXPECT_EQ(X11BitmapName("pic"), "pic");
  EXPECT_EQ(X11BitmapName("/a.b/c.d.e"), "c_d");
  // Characters that cannot stand in a C name would make the text unreadable.
  EXPECT_EQ(X11BitmapName("/pics/my pic-2.xbm"), "my_pic_2");
}

TEST_F(X11WriterTest, LinesWrapAfterFifteenBytes) {
  // 16 x 8 = 16 bytes: 15 on the first line, the last alone on the second.
  std::string f = Write(Bytes(16 * 8, 1), 16, 8);
  std::string first;
  for (int i = 0; i < 15; ++i) first += "0x00,";
  EXPECT_EQ(f, "#define pic_width 16\n#define pic_height 8\nstatic char pic_bits[] = {\n " + first +
                   "\n 0x00};\n");
  // 30 bytes: the column count also passes 72 after the very last byte.
  f = Write(Bytes(8 * 30, 0), 8, 30);
  std::string line;
  for (int i = 0; i < 15; ++i) line += "0xff,";
  std::string last = line.substr(0, line.size() - 1);
  EXPECT_EQ(f, "#define pic_width 8\n#define pic_height 30\nstatic char pic_bits[] = {\n " + line +
                   "\n " + last + "\n };\n");
}

}  // namespace
}  // namespace pixavue
