// The palette colour commands change only the entries below the colour count.
#include "color/palette_commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;
using Command = void (*)(uint8_t*, uint8_t*, uint8_t*, int32_t);

// Each case loads entries 0..3 and passes a count of 3, so entries 0..2 must equal want while
// entry 3 must keep 9, 8, 7.
TEST(PaletteCommandsTest, EachCommandRewritesTheCountedEntries) {
  // Worked numbers: brighter adds 10 and stops at 255 (245 → 255, 0 → 10), darker takes 10 and
  // stops at 0 (5 → 0, 11 → 1), and invert gives 255 - v (10 → 245). AddToPalette clamps the same
  // way for any amount, so -300 gives 0 everywhere.
  struct Case {
    const char* name;
    Command command;
    Bytes in;    // red, green, blue of entries 0..3; the count is 3
    Bytes want;  // entries 0..2 afterwards
  } cases[] = {
      // (11 r + 16 g + 5 b) / 32: (200,100,50) -> 126, (0,255,0) -> 127, (250,5,5) -> 89.
      {"grey", GreyPalette, {200, 100, 50, 0, 255, 0, 250, 5, 5, 9, 8, 7}, {126, 126, 126, 127, 127, 127, 89, 89, 89}},
      {"grey of greys", GreyPalette, {0, 0, 0, 77, 77, 77, 255, 255, 255, 9, 8, 7}, {0, 0, 0, 77, 77, 77, 255, 255, 255}},
      {"invert", InvertPalette, {0, 255, 10, 128, 127, 1, 250, 5, 5, 9, 8, 7}, {255, 0, 245, 127, 128, 254, 5, 250, 250}},
      {"brighter", BrightenPalette, {250, 245, 246, 0, 100, 255, 9, 10, 11, 9, 8, 7}, {255, 255, 255, 10, 110, 255, 19, 20, 21}},
      {"darker", DarkenPalette, {5, 10, 11, 0, 100, 255, 9, 250, 3, 9, 8, 7}, {0, 0, 1, 0, 90, 245, 0, 240, 0}},
      // The script's "brighten n" and "darken n": kept within 0..255 whatever n is.
      {"brighten 20", [](uint8_t* r, uint8_t* g, uint8_t* b, int32_t n) { AddToPalette(r, g, b, n, 20); },
       {250, 235, 236, 0, 100, 255, 9, 10, 11, 9, 8, 7}, {255, 255, 255, 20, 120, 255, 29, 30, 31}},
      {"darken 5", [](uint8_t* r, uint8_t* g, uint8_t* b, int32_t n) { AddToPalette(r, g, b, n, -5); },
       {3, 5, 6, 0, 100, 255, 9, 10, 11, 9, 8, 7}, {0, 0, 1, 0, 95, 250, 4, 5, 6}},
      {"darken -2147483648", [](uint8_t* r, uint8_t* g, uint8_t* b, int32_t n) { AddToPalette(r, g, b, n, 2147483648LL); },
       {3, 5, 6, 0, 100, 255, 9, 10, 11, 9, 8, 7}, {255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"brighten -300", [](uint8_t* r, uint8_t* g, uint8_t* b, int32_t n) { AddToPalette(r, g, b, n, -300); },
       {3, 5, 6, 0, 100, 255, 9, 10, 11, 9, 8, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
    for (int i = 0; i < 4; ++i) {
      red[i] = c.in[3 * i];
      green[i] = c.in[3 * i + 1];
      blue[i] = c.in[3 * i + 2];
    }
    c.command(red, green, blue, 3);
    Bytes got;
    // Interleaving red, green and blue per entry matches the layout of in and want.
    for (int i = 0; i < 3; ++i) got.insert(got.end(), {red[i], green[i], blue[i]});
    EXPECT_EQ(got, c.want);
    EXPECT_EQ((Bytes{red[3], green[3], blue[3]}), (Bytes{9, 8, 7})) << "entry beyond the count changed";
  }
}

// A count of 256 must reach index 255: the identity ramp inverted gives 255 - i at every index.
TEST(PaletteCommandsTest, ACountOf256ReachesTheLastEntry) {
  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
  InvertPalette(red, green, blue, 256);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(red[i], 255 - i) << i;
    ASSERT_EQ(green[i], 255 - i) << i;
    ASSERT_EQ(blue[i], 255 - i) << i;
  }
}

}  // namespace
}  // namespace pixavue
