// The computed texts of the Image Information window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/info_texts.h"

namespace pixavue {
namespace {

TEST(DistanceScaleText, Table) {
  struct Case {
    int32_t dw, dh, pw, ph;
    const char* text;
  };
  const Case cases[] = {
      {320, 200, 320, 200, " 0.00,  1.00"},   // own size
      {200, 100, 100, 100, " 1.00,  2.00"},   // stretched sideways: D = 2
      {100, 200, 100, 100, "-1.00,  2.00"},   // stretched upwards: D = 0.5, 1 - 1/D
      {320, 240, 640, 480, " 0.00,  0.50"},   // scaled down, proportions kept
      {1000, 999, 1000, 1000, " 0.00,  1.00"},  // D = 1.001001: just outside the band
      {999, 1000, 1000, 1000, " 0.00,  1.00"},  // D = 0.999: inside
      {998, 1000, 1000, 1000, "-0.00,  1.00"},  // D = 0.998: outside, below 1
      {3000, 100, 10, 10, "29.00, 300.00"},   // wider than the field: printf widens it
      {0, 100, 100, 100, ""},                  // any size 0 empties the field
      {100, 0, 100, 100, ""},
      {100, 100, 0, 100, ""},
      {100, 100, 100, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DistanceScaleText(c.dw, c.dh, c.pw, c.ph), c.text)
        << c.dw << "x" << c.dh << " of " << c.pw << "x" << c.ph;
}

TEST(DistanceScaleText, LargeSizesDoNotOverflow) {
  // dw x ph would overflow 32 bits.
  EXPECT_EQ(DistanceScaleText(60000, 30000, 60000, 30000), " 0.00,  1.00");
}

TEST(FieldText, StopsAtZeroOrFieldEnd) {
  char field[8] = {'a', 'b', 0, 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(FieldText(field), "ab");
  char full[4] = {'a', 'b', 'c', 'd'};  // no terminator: the field's size ends it
  EXPECT_EQ(FieldText(full), "abcd");
}

TEST(FieldText, DropsUtf8SequenceCutByTheFieldSize) {
  // "é" is C3 A9, "€" E2 82 AC, "𝄞" F0 9D 84 9E.
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"ab\xC3\xA9", "ab\xC3\xA9"},      // complete two-byte sequence kept
      {"ab\xC3", "ab"},                  // lead byte alone
      {"a\xE2\x82\xAC", "a\xE2\x82\xAC"},
      {"a\xE2\x82", "a"},
      {"\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E"},
      {"x\xF0\x9D\x84", "x"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    char field[16] = {};
    std::memcpy(field, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(FieldText(field), c.text) << c.bytes;
  }
}

TEST(InfoFileName, BaseNameOfTheFileNameText) {
  EXPECT_EQ(InfoFileName("/home/me/pics/photo.gif", "/home/me/pics/photo.gif"), "photo.gif");
  EXPECT_EQ(InfoFileName("Internal Image", "Internal Image"), "Internal Image");
  EXPECT_EQ(InfoFileName("photo.gif", "/home/me/photo.gif"), "photo.gif");
  EXPECT_EQ(InfoFileName("/home/me/Bilder/\xC3\xA9t\xC3\xA9.png", ""), "\xC3\xA9t\xC3\xA9.png");
  // The saved name replaces the text; an older load name does not matter then.
  EXPECT_EQ(InfoFileName("/tmp/out.bmp", "/home/me/in.gif"), "out.bmp");
}

TEST(InfoFileName, LongPathCutInTheFieldTakesTheLoadName) {
  const std::string path =
      "/home/someone/Pictures/Holidays 2023/Second week by the sea/sunset over the harbour.jpg";
  char field[70] = {};
  std::memcpy(field, path.data(), sizeof field - 1);  // as the 70-byte field cuts it
  EXPECT_EQ(InfoFileName(FieldText(field), path), "sunset over the harbour.jpg");
  // A short text that merely begins the load name is not a cut copy.
  EXPECT_EQ(InfoFileName("/home/x", "/home/x/y.gif"), "x");
}

}  // namespace
}  // namespace pixavue
