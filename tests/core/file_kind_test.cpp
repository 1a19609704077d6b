// What a file is, told from its first bytes: pictures, slide-show lists, scripts, REXX macros,
// and X11 bitmaps that begin with a C comment (read by the X11 reader like any other).
#include "core/file_kind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/x11_reader.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

FileKind Kind(const std::string& text) {
  return ClassifyFileStart(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(FileKind, FirstBytes) {
  struct Case {
    std::string text;
    FileKind kind;
  } cases[] = {
      {"Pixavue SlideShow File\n2\n", FileKind::kSlideShow},
      {"Pixavue", FileKind::kSlideShow},
      {"PixScript\ngrayscale\n", FileKind::kScript},
      {"PixScriptXYZ", FileKind::kScript},
      {"PixScrip", FileKind::kPicture},
      {" PixScript", FileKind::kPicture},  // the loader compares the first bytes only
      {std::string("\0PixScript", 10), FileKind::kPicture},
      {"/* a macro */\nsay 'hi'\n", FileKind::kRexx},
      {"/*", FileKind::kRexx},
      {"/* unclosed\n#define a_width 8\n", FileKind::kRexx},
      {"/* note */ say '#define'\n", FileKind::kRexx},
      {"/* Copyright 1988 */\n#define star_width 16\n", FileKind::kX11Bitmap},
      {"/* one */\r\n\r\n/* two\n * lines */\n  #define a_width 8\n", FileKind::kX11Bitmap},
      {"/**/#define x_width 1", FileKind::kX11Bitmap},
      {"#define x_width 1\n", FileKind::kPicture},
      {"GIF89a", FileKind::kPicture},
      {"", FileKind::kPicture},
  };
  for (const Case& c : cases) EXPECT_EQ(Kind(c.text), c.kind) << c.text;
  EXPECT_TRUE(RunsCode(FileKind::kScript));
  EXPECT_TRUE(RunsCode(FileKind::kRexx));
  EXPECT_FALSE(RunsCode(FileKind::kX11Bitmap));
}

TEST(FileKind, CommentedX11BitmapFromTheXDistribution) {
  PIXAVUE_REQUIRE_TESTDATA();
  test::ScratchDir dir;
  const std::vector<uint8_t> plain = test::ReadFileBytes(test::TestDataPath("xbm/x11_star.xbm"));
  ASSERT_FALSE(plain.empty());
  const std::string comment =
      "/*\n * Copyright 1988 Massachusetts Institute of Technology\n */\n";
  const std::string commented = comment + std::string(plain.begin(), plain.end());
  const std::string path = dir.File("star.xbm");
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(commented.begin(), commented.end())));
  EXPECT_EQ(ClassifyFile(path), FileKind::kX11Bitmap);

  // The reader passes over the comment: the same picture as without it.
  int32_t w = 0, h = 0;
  uint8_t r[256], g[256], b[256];
  PictureInfo info{};
  Block pixels = LoadX11(path.c_str(), &w, &h, r, g, b, nullptr, &info, *SettingsSnapshot());
  int32_t pw = 0, ph = 0;
  Block expected = LoadX11(test::TestDataPath("xbm/x11_star.xbm").c_str(), &pw, &ph, r, g, b, nullptr, &info, *SettingsSnapshot());
  ASSERT_TRUE(pixels && expected);
  ASSERT_EQ(w, pw);
  ASSERT_EQ(h, ph);
  EXPECT_EQ(0, std::memcmp(pixels.data(), expected.data(), static_cast<size_t>(w) * h));

  // A comment longer than what is looked at makes a macro.
  std::string longComment = "/* " + std::string(kClassifyBytes, 'x') + " */\n#define a_width 8\n";
  ASSERT_TRUE(test::WriteFileBytes(dir.File("long.xbm"),
                                   std::vector<uint8_t>(longComment.begin(), longComment.end())));
  EXPECT_EQ(ClassifyFile(dir.File("long.xbm")), FileKind::kRexx);
  EXPECT_EQ(ClassifyFile(dir.File("missing")), FileKind::kPicture);
}

}  // namespace
}  // namespace pixavue
