/*
 * Exercises the display-palette code: counting distinct system colours to learn how many of the
 * 256 slots are free, building a palette from a picture's colour tables and writing into the
 * picture info how many colours it got, capturing the window's first palette once and putting it
 * back in the reset modes, and reporting a palette that cannot be created. Before each test the
 * fixture counts twenty test greys, so every case starts with 236 free slots. Afterwards it
 * recounts the platform's own colours. The palette state shared between calls is global, and SetUp
 * resets it before counting.
 */
#include "color/display_palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/system_palette.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// Twenty distinct system colours (236 free slots): greys 0x0A0A0A, 0x141414, ... given with
// repeats, which must not take extra slots.
std::vector<uint32_t> TwentySystemColors() {
  // k runs 1..20 with v = 10k, so the greys are 10 to 200; at k = 3, 6, ..., 18 the first grey is
  // pushed again, giving 26 entries of which 20 differ.
  std::vector<uint32_t> colors;
  for (int k = 1; k <= 20; ++k) {
    uint32_t v = static_cast<uint32_t>(10 * k);
    colors.push_back(v << 16 | v << 8 | v);
    if (k % 3 == 0) colors.push_back(colors.front());  // a repeated colour
  }
  return colors;
}

class DisplayPaletteTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    ResetDisplayPaletteStateForTesting();
    std::vector<uint32_t> sys = TwentySystemColors();
    CountSystemColorsFrom(sys.data(), static_cast<int>(sys.size()));
    ClearInfo(info_);
  }
  void TearDown() override {
    ResetDisplayPaletteStateForTesting();
    // Counting the platform's colours again replaces the twenty test greys, leaving
    // kDistinctSystemColors in the global table as the first test shows.
    CountSystemColors();
    PixavueTest::TearDown();
  }

  // n picture colours; the first `matching` equal system colours, cycling through the first
  // `cycle` of them; the others are no system colour.
  void MakePicture(int n, int matching, int cycle = 20) {
    // A matching entry i gets grey 10 * (1 + i % cycle): with cycle 20 entries 0..3 are 10, 20,
    // 30, 40, each a system grey; with cycle 1 all are 10.
    for (int i = 0; i < n; ++i) {
      if (i < matching) {
        uint8_t v = static_cast<uint8_t>(10 * (1 + i % cycle));
        red_[i] = green_[i] = blue_[i] = v;
      } else {
        // Red i, green 1 and blue 255 - i is never a grey, so no such entry matches a system
        // colour.
        red_[i] = static_cast<uint8_t>(i);
        green_[i] = 1;  // greys only are system colours here
        blue_[i] = static_cast<uint8_t>(255 - i);
      }
    }
  }

  uint8_t red_[256] = {}, green_[256] = {}, blue_[256] = {};
  PictureInfo info_{};
};

// 236 = 256 - 20: the six repeats of the first grey take no slot, and red[19] = 200 is the
// twentieth grey.
TEST_F(DisplayPaletteTest, SystemColourCountIgnoresRepeats) {
  EXPECT_EQ(FreePaletteSlots(), 236);
  EXPECT_EQ(g_systemColorTable.count, 20);
  EXPECT_EQ(g_systemColorTable.red[0], 10);
  EXPECT_EQ(g_systemColorTable.red[19], 200);

  // Six values, three distinct, leave 253 slots; the table keeps first-seen order 0x102030,
  // 0x405060, 0x708090, which the checks below read back.
  const uint32_t repeats[] = {0x102030, 0x405060, 0x102030, 0x102030, 0x708090, 0x405060};
  CountSystemColorsFrom(repeats, 6);
  EXPECT_EQ(FreePaletteSlots(), 253);
  ASSERT_EQ(g_systemColorTable.count, 3);
  EXPECT_EQ(g_systemColorTable.red[1], 0x40);
  EXPECT_EQ(g_systemColorTable.green[2], 0x80);
  EXPECT_EQ(g_systemColorTable.blue[2], 0x90);

  CountSystemColors();  // the platform's 41 system colours hold 15 different ones
  EXPECT_EQ(FreePaletteSlots(), 256 - kDistinctSystemColors);
  EXPECT_EQ(g_systemColorTable.count, kDistinctSystemColors);
}

struct MessageCase {
  int n;
  int matching;
  int cycle;
  bool override;
  const char* text;
  uint32_t options;
};

TEST_F(DisplayPaletteTest, ColoursTextAndOptions) {
  // With 236 free slots any n up to 236 fits. At 240, four matching entries leave 236 to place;
  // with three, 237 need a slot, so 236 + 3 = 239 are got. Override then gives up one system
  // colour and adds kPaletteOverrideDefaults. At 256 with none matching, 236 are got, or all with
  // 20 killed.
  const MessageCase cases[] = {
      {200, 0, 20, false, "Got all 200 colors.", kPalettePureColor},
      {236, 0, 20, true, "Got all 236 colors.", kPalettePureColor},
      {240, 4, 20, false, "Lucky stiff, got all 240 colors.", kPalettePureColor},
      {240, 10, 20, true, "Lucky stiff, got all 240 colors.", kPalettePureColor},
      {240, 3, 20, false, "Got 239 out of 240.", kPalettePureColor},
      {240, 3, 20, true, "Got all 240, killed 1 sys colors.",
       kPalettePureColor | kPaletteOverrideDefaults},
      // One system colour four times: repeated picture entries each count.
      {240, 4, 1, false, "Lucky stiff, got all 240 colors.", kPalettePureColor},
      {256, 0, 20, false, "Got 236 out of 256.", kPalettePureColor},
      {256, 0, 20, true, "Got all 256, killed 20 sys colors.",
       kPalettePureColor | kPaletteOverrideDefaults},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The snapshot handed to the build is taken after this change, so each case runs with its own
    // override setting.
    ChangeSettings([&](Settings& s) { s.overrideSystemColors = c.override; });
    MakePicture(c.n, c.matching, c.cycle);
    PaletteHandle palette = BuildDisplayPalette(red_, green_, blue_, c.n, PaletteMode::Build,
                                                *SettingsSnapshot(), info_);
    ASSERT_TRUE(palette);
    EXPECT_STREQ(info_.colors, c.text);
    EXPECT_EQ(palette->options, c.options);
    ASSERT_EQ(palette->count, c.n);
    // Whatever the text says, the palette holds every picture colour in order, packed as 0xRRGGBB.
    for (int i = 0; i < c.n; ++i)
      ASSERT_EQ(palette->entries[i], static_cast<uint32_t>(red_[i] << 16 | green_[i] << 8 | blue_[i]));
  }
  EXPECT_TRUE(platform_.Messages().empty());
}

// The first build captures the window's default palette, 256 four-byte entries equal to
// kSystemRealColors. A later build makes a palette with a new serial but leaves the capture and
// the selection alone. ResetOnly returns nothing, keeps the info text and selects the captured
// palette; ResetAndBuild selects it too and still builds and reports the 16 colours.
TEST_F(DisplayPaletteTest, InitialPaletteIsCapturedOnceAndPutBackByTheResetModes) {
  MakePicture(16, 0);
  // Nothing selected yet: the window shows the platform's default palette.
  PaletteHandle first = BuildDisplayPalette(red_, green_, blue_, 16, PaletteMode::Build,
                                            *SettingsSnapshot(), info_);
  ASSERT_TRUE(g_initialPalette.captured);
  ASSERT_EQ(g_initialPalette.count, 256);
  EXPECT_EQ(0, std::memcmp(g_initialPalette.entries, kSystemRealColors.data(), 1024));

  SelectWindowPalette(first);
  PaletteHandle second = BuildDisplayPalette(red_, green_, blue_, 16, PaletteMode::Build,
                                             *SettingsSnapshot(), info_);
  ASSERT_TRUE(second);
  EXPECT_NE(second->serial, first->serial);
  EXPECT_EQ(g_initialPalette.count, 256) << "captured again";
  EXPECT_EQ(SelectedWindowPalette(), first) << "mode Build must not select anything";

  // A sentinel text shows whether ResetOnly writes the info.
  std::strcpy(info_.colors, "unchanged");
  PaletteHandle none = BuildDisplayPalette(red_, green_, blue_, 16, PaletteMode::ResetOnly,
                                           *SettingsSnapshot(), info_);
  EXPECT_FALSE(none);
  EXPECT_STREQ(info_.colors, "unchanged");
  PaletteHandle selected = SelectedWindowPalette();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->count, 256);
  EXPECT_EQ(0, std::memcmp(selected->entries, kSystemRealColors.data(), 1024));

  SelectWindowPalette(first);
  PaletteHandle rebuilt =
      BuildDisplayPalette(red_, green_, blue_, 16, PaletteMode::ResetAndBuild, *SettingsSnapshot(),
                          info_);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->count, 16);
  EXPECT_EQ(SelectedWindowPalette()->count, 256);
  EXPECT_STREQ(info_.colors, "Got all 16 colors.");
}

// The capture takes whatever the window holds before the first build, here three colours, and
// ResetOnly selects a palette with those same entries.
TEST_F(DisplayPaletteTest, InitialPaletteIsWhateverTheWindowHadFirst) {
  const uint32_t own[3] = {0x112233, 0x445566, 0x778899};
  SelectWindowPalette(CreatePalette(own, 3, kPalettePureColor));
  MakePicture(8, 0);
  BuildDisplayPalette(red_, green_, blue_, 8, PaletteMode::ResetOnly, *SettingsSnapshot(), info_);
  ASSERT_EQ(g_initialPalette.count, 3);
  PaletteHandle selected = SelectedWindowPalette();
  ASSERT_EQ(selected->count, 3);
  EXPECT_EQ(selected->entries[2], 0x778899u);
}

// Neither a count of 0 nor one of 257 yields a palette. With g_warnings set, the failure shows one
// message with this title and text; with it cleared, nothing is shown.
TEST_F(DisplayPaletteTest, FailedCreationIsReportedOnlyWithWarningsOn) {
  EXPECT_FALSE(BuildDisplayPalette(red_, green_, blue_, 0, PaletteMode::Build, *SettingsSnapshot(),
                                   info_));
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "Viewer");
  EXPECT_EQ(shown[0].request.text, "Couldn't create palette");

  platform_.Clear();
  g_warnings = false;
  EXPECT_FALSE(BuildDisplayPalette(red_, green_, blue_, 257, PaletteMode::Build,
                                   *SettingsSnapshot(), info_));
  EXPECT_TRUE(platform_.Messages().empty());
}

}  // namespace
}  // namespace pixavue
