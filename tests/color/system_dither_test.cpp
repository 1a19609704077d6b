#include "color/system_dither.h"

#include "color/display_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/system_palette.h"
#include "core/thread_slots.h"
#include "platform/threads.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

int Distance(const SystemPaletteSnapshot& s, int i, int r, int g, int b) {
  int dr = s.rgb[i][0] - r, dg = s.rgb[i][1] - g, db = s.rgb[i][2] - b;
  return dr * dr + dg * dg + db * db;
}

int NearestByFullSearch(const SystemPaletteSnapshot& s, int r, int g, int b) {
  int best = 0, bestDistance = Distance(s, 0, r, g, b);
  for (int i = 1; i < 256; ++i) {
    int d = Distance(s, i, r, g, b);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// The surface points of a cell, in any order.
std::vector<std::array<int, 3>> SurfacePoints(int cell) {
  int r0 = (cell >> 6) * 32, g0 = ((cell >> 3) & 7) * 32, b0 = (cell & 7) * 32;
  std::vector<std::array<int, 3>> points;
  for (int r = 0; r < 32; ++r)
    for (int g = 0; g < 32; ++g)
      for (int b = 0; b < 32; ++b)
        if (r == 0 || r == 31 || g == 0 || g == 31 || b == 0 || b == 31)
          points.push_back({r0 + r, g0 + g, b0 + b});
  return points;
}

// The plain statement of the dither: serpentine Floyd-Steinberg, list search where the table
// has a list, full search otherwise, initial errors as documented in the header.
std::vector<uint8_t> ReferenceDither(std::vector<uint8_t> px, int w, int h, const uint8_t* red,
                                     const uint8_t* green, const uint8_t* blue,
                                     const DitherTable* table, uint32_t seed) {
  const SystemPaletteSnapshot& s = g_systemPaletteSnapshot;
  const uint8_t* pal[3] = {red, green, blue};
  std::vector<int> cur[3], nxt[3];
  for (int c = 0; c < 3; ++c) cur[c].assign(w + 3, 0);
  std::mt19937 random(seed);
  for (int x = 0; x < w + 2; ++x)
    for (int c = 0; c < 3; ++c) cur[c][x] = static_cast<int>(random() % 2048) - 1024;
  for (int y = 0; y < h; ++y) {
    for (int c = 0; c < 3; ++c) nxt[c].assign(w + 3, 0);
    for (int k = 0; k < w; ++k) {
      bool ltr = y % 2 == 0;
      int x = ltr ? k : w - 1 - k;
      uint8_t& p = px[y * w + x];
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(pal[c][p] + cur[c][x + 1] / 1024, 0, 255);
      int cell = DitherCell(v[0], v[1], v[2]);
      int best;
      if (table && table->counts[cell] > 0) {
        best = table->lists[cell][0];
        for (int j = 1; j < table->counts[cell]; ++j) {
          int i = table->lists[cell][j];
          if (Distance(s, i, v[0], v[1], v[2]) < Distance(s, best, v[0], v[1], v[2])) best = i;
        }
      } else {
        best = NearestByFullSearch(s, v[0], v[1], v[2]);
      }
      p = static_cast<uint8_t>(best);
      for (int c = 0; c < 3; ++c) {
        int e = (v[c] - s.rgb[best][c]) * 1024;
        if (ltr) {
          cur[c][x + 2] += e * 7 / 16;
          nxt[c][x] += e * 3 / 16;
          nxt[c][x + 1] += e * 5 / 16;
          nxt[c][x + 2] += e / 16;
        } else {
          cur[c][x] += e * 7 / 16;
          nxt[c][x + 2] += e * 3 / 16;
          nxt[c][x + 1] += e * 5 / 16;
          nxt[c][x] += e / 16;
        }
      }
    }
    std::swap(cur, nxt);
  }
  return px;
}

// A small colourful picture: a 17-colour palette with smooth ramps, index pattern by position.
struct TestPicture {
  int width, height;
  std::vector<uint8_t> pixels;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  TestPicture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {
    for (int i = 0; i < 17; ++i) {
      red[i] = static_cast<uint8_t>(15 * i);
      green[i] = static_cast<uint8_t>(255 - 13 * i);
      blue[i] = static_cast<uint8_t>((70 * i) % 256);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[y * w + x] = static_cast<uint8_t>((x * 3 + y * 5) % 17);
  }
};

class SystemDitherTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    TakeSystemPaletteSnapshot(g_systemPaletteSnapshot);
  }
  void TearDown() override {
    TakeSystemPaletteSnapshot(g_systemPaletteSnapshot);
    PixavueTest::TearDown();
  }
  std::unique_ptr<DitherTable> PlatformTable() {
    auto table = std::make_unique<DitherTable>();
    EXPECT_TRUE(ComputeDitherTable(g_systemPaletteSnapshot, *table, false));
    return table;
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& m : platform_.Messages()) texts.push_back(m.request.title + ": " + m.request.text);
    return texts;
  }
  test::ScratchDir dir_;
};

TEST_F(SystemDitherTest, BuildWritesTheTableFileWithProgress) {
  std::string path = dir_.File("Pixavue.dth");
  BuildDitherTable(path, DitherTableBuildPacing{0, false});
  EXPECT_TRUE(platform_.MenuStates().empty());  // loads may run meanwhile: menus are theirs
  auto titles = platform_.Titles();
  ASSERT_EQ(titles.size(), 513u);
  EXPECT_EQ(titles.front(), "Install is 0% Done.");
  EXPECT_EQ(titles[256], "Install is 50% Done.");
  EXPECT_EQ(titles[511], "Install is 100% Done.");
  EXPECT_EQ(titles.back(), "Pixavue is ready!");

  std::vector<uint8_t> file = test::ReadFileBytes(path);
  ASSERT_EQ(file.size(), 131584u);
  const SystemPaletteSnapshot& s = g_systemPaletteSnapshot;
  for (int cell = 0; cell < 512; ++cell) {
    SCOPED_TRACE(cell);
    int count = file[cell];
    const uint8_t* list = &file[512 + 256 * cell];
    ASSERT_GT(count, 0);
    // The entries inside the cell come first, ascending; no entry twice; zeros after the list.
    std::vector<int> inside;
    for (int i = 0; i < 256; ++i)
      if (DitherCell(s.rgb[i][0], s.rgb[i][1], s.rgb[i][2]) == cell) inside.push_back(i);
    ASSERT_LE(inside.size(), static_cast<size_t>(count));
    for (size_t k = 0; k < inside.size(); ++k) ASSERT_EQ(list[k], inside[k]);
    EXPECT_EQ(std::set<int>(list, list + count).size(), static_cast<size_t>(count));
    for (int k = count; k < 256; ++k) ASSERT_EQ(list[k], 0);
  }
}

// The lists hold exactly the inside entries plus the nearest entry of every surface point, also
// for cells that hold no snapshot colour. Checked against a full search, for the platform's
// palette and a random one, on every seventh cell.
TEST_F(SystemDitherTest, ListsHoldTheNearestColoursOfTheCellSurface) {
  SystemPaletteSnapshot random;
  std::mt19937 gen(7);
  for (auto& e : random.rgb)
    for (auto& v : e) v = static_cast<uint8_t>(gen() % 256);
  SystemPaletteSnapshot platform;
  TakeSystemPaletteSnapshot(platform);
  // Cell (2, 0, 0) holds no platform colour: no cube level lies in 64..95.
  ASSERT_EQ(DitherCell(64, 0, 0), 128);
  for (const SystemPaletteSnapshot* s : {&platform, &random}) {
    auto table = std::make_unique<DitherTable>();
    ASSERT_TRUE(ComputeDitherTable(*s, *table, false));
    for (int cell = 128; cell < 512 + 128; cell += 7) {
      int c = cell % 512;
      SCOPED_TRACE(c);
      std::set<int> expected;
      for (int i = 0; i < 256; ++i)
        if (DitherCell(s->rgb[i][0], s->rgb[i][1], s->rgb[i][2]) == c) expected.insert(i);
      if (s == &platform && c == 128) {
        ASSERT_TRUE(expected.empty());
      }
      for (const auto& p : SurfacePoints(c)) expected.insert(NearestByFullSearch(*s, p[0], p[1], p[2]));
      int count = table->counts[c];
      ASSERT_EQ(std::set<int>(table->lists[c], table->lists[c] + count), expected);
    }
  }
}

// With the platform's palette the table never misses the nearest colour, so dithering through
// it matches the full search up to the choice among equally near colours.
TEST_F(SystemDitherTest, PlatformTableFindsTheNearestDistanceForEveryColour) {
  auto table = PlatformTable();
  const SystemPaletteSnapshot& s = g_systemPaletteSnapshot;
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 1; b < 256; b += 5) {
        int cell = DitherCell(r, g, b);
        int best = 1 << 30;
        for (int k = 0; k < table->counts[cell]; ++k)
          best = std::min(best, Distance(s, table->lists[cell][k], r, g, b));
        ASSERT_EQ(best, Distance(s, NearestByFullSearch(s, r, g, b), r, g, b))
            << r << "," << g << "," << b;
      }
}

// A snapshot of one colour (what a zeroed palette file gives) puts all 256 entries in one cell:
// the count byte cannot say 256, so the cell is written with count 0 and searched in full.
TEST_F(SystemDitherTest, CellWithAllEntriesGetsCountZeroAndStillDithers) {
  g_systemPaletteSnapshot = SystemPaletteSnapshot{};
  auto table = std::make_unique<DitherTable>();
  ASSERT_TRUE(ComputeDitherTable(g_systemPaletteSnapshot, *table, false));
  EXPECT_EQ(table->counts[0], 0);
  EXPECT_EQ(table->lists[0][255], 255);
  for (int cell = 1; cell < 512; ++cell) {
    ASSERT_EQ(table->counts[cell], 1);
    ASSERT_EQ(table->lists[cell][0], 0);
  }
  TestPicture pic(9, 4);
  int32_t count = 17;
  ASSERT_EQ(DitherWithTable(pic.pixels.data(), pic.red, pic.green, pic.blue, 9, 4, &count,
                            table.get(), 3, true),
            0);
  EXPECT_EQ(pic.pixels, std::vector<uint8_t>(36, 0));
}

// Serpentine rows, error shares, the spare slots at both ends (one-pixel-wide pictures) and the
// initial errors, with and without a table, against the plain statement above.
TEST_F(SystemDitherTest, DitherMatchesThePlainStatement) {
  auto table = PlatformTable();
  const int sizes[][2] = {{1, 1}, {1, 9}, {2, 5}, {3, 3}, {40, 23}};
  for (const auto& size : sizes) {
    for (const DitherTable* t : std::vector<const DitherTable*>{nullptr, table.get()}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << (t ? " table" : " no table"));
      TestPicture pic(size[0], size[1]);
      std::vector<uint8_t> expected =
          ReferenceDither(pic.pixels, pic.width, pic.height, pic.red, pic.green, pic.blue, t, 12345);
      int32_t count = 17;
      ASSERT_EQ(DitherWithTable(pic.pixels.data(), pic.red, pic.green, pic.blue, pic.width,
                                pic.height, &count, t, 12345, true),
                0);
      EXPECT_EQ(pic.pixels, expected);
      EXPECT_EQ(count, 256);
      for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(pic.red[i], g_systemPaletteSnapshot.rgb[i][0]);
        ASSERT_EQ(pic.green[i], g_systemPaletteSnapshot.rgb[i][1]);
        ASSERT_EQ(pic.blue[i], g_systemPaletteSnapshot.rgb[i][2]);
      }
    }
  }
}

// Error diffusion keeps the average colour of a flat area that no system colour matches.
TEST_F(SystemDitherTest, FlatAreaKeepsItsAverageColour) {
  auto table = PlatformTable();
  const int w = 96, h = 64;
  std::vector<uint8_t> pixels(w * h, 0);
  uint8_t red[256] = {70}, green[256] = {140}, blue[256] = {30};
  int32_t count = 1;
  ASSERT_EQ(DitherWithTable(pixels.data(), red, green, blue, w, h, &count, table.get(), 99,
                            true), 0);
  double sum[3] = {};
  std::set<int> used;
  for (uint8_t p : pixels) {
    used.insert(p);
    sum[0] += red[p];
    sum[1] += green[p];
    sum[2] += blue[p];
  }
  EXPECT_GT(used.size(), 1u);
  EXPECT_NEAR(sum[0] / (w * h), 70, 1.0);
  EXPECT_NEAR(sum[1] / (w * h), 140, 1.0);
  EXPECT_NEAR(sum[2] / (w * h), 30, 1.0);
}

// Missing and short tables are reported (only with warnings on) and the dither goes on with the
// full search; a whole table is used silently.
TEST_F(SystemDitherTest, MissingOrShortTableIsReportedAndTheDitherCompletes) {
  auto table = PlatformTable();
  std::vector<uint8_t> whole(131584);
  std::memcpy(whole.data(), table.get(), whole.size());
  const std::string notFound =
      "Viewer: Pixavue.dth file not found, delete Pixavue.pal file to create Pixavue.dth.  "
      "Dithering will proceed.";
  const std::string corrupt =
      "Viewer: Pixavue.dth file corrupt, delete Pixavue.pal file to recreate.  Dithering will "
      "proceed.";
  struct Case {
    int bytes;  // -1: no file
    bool warnings;
    std::string message;
    bool usesTable;
  };
  const Case cases[] = {
      {-1, true, notFound, false},   {-1, false, "", false},     {131583, true, corrupt, false},
      {512, true, corrupt, false},   {0, true, corrupt, false},  {131584, true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    platform_.Clear();
    g_warnings = c.warnings;
    std::string path = dir_.File("t" + std::to_string(c.bytes) + ".dth");
    if (c.bytes >= 0) {
      ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + c.bytes)));
    }
    TestPicture pic(31, 7);
    uint32_t seed = DitherSeed();
    std::vector<uint8_t> expected = ReferenceDither(pic.pixels, pic.width, pic.height, pic.red,
                                                    pic.green, pic.blue,
                                                    c.usesTable ? table.get() : nullptr, seed);
    int32_t count = 17;
    ASSERT_EQ(DitherToSystem(pic.pixels.data(), pic.red, pic.green, pic.blue, pic.width,
                             pic.height, &count, true, path),
              0);
    EXPECT_EQ(count, 256);
    if (DitherSeed() == seed) {  // unless the seed just moved on
      EXPECT_EQ(pic.pixels, expected);
    }
    std::vector<std::string> expectedMessages;
    if (!c.message.empty()) expectedMessages.push_back(c.message);
    EXPECT_EQ(MessageTexts(), expectedMessages);
  }
}

TEST_F(SystemDitherTest, ProgressTitlesInStepsOfMoreThanFour) {
  TestPicture pic(3, 100);
  int32_t count = 17;
  g_warnings = false;
  ASSERT_EQ(DitherToSystem(pic.pixels.data(), pic.red, pic.green, pic.blue, 3, 100, &count, true,
                           dir_.File("none.dth")),
            0);
  std::vector<std::string> expected;
  for (int p = 0; p < 100; p += 5) expected.push_back("FS Dither " + std::to_string(p) + "% done.");
  EXPECT_EQ(platform_.Titles(), expected);

  platform_.Clear();
  ASSERT_EQ(DitherToSystem(pic.pixels.data(), pic.red, pic.green, pic.blue, 3, 100, &count, false,
                           dir_.File("none.dth")),
            0);
  EXPECT_TRUE(platform_.Titles().empty());
}

TEST_F(SystemDitherTest, DitherCurrentPictureShowsProgressAndLeavesTheOptionAlone) {
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  g_warnings = false;
  TestPicture pic(5, 30);
  ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, pic.pixels.size()), 0);
  std::memcpy(g_picture.pixels.data(), pic.pixels.data(), pic.pixels.size());
  g_picture.width = 5;
  g_picture.height = 30;
  g_picture.colorCount = 17;
  std::memcpy(g_picture.red, pic.red, 256);
  ASSERT_EQ(DitherCurrentPicture(), 0);
  EXPECT_EQ(g_picture.colorCount, 256);
  EXPECT_FALSE(platform_.Titles().empty());
  EXPECT_EQ(SettingsSnapshot()->showLoadProgress, 0);
  g_picture.pixels.Reset();
}

// "Distance Method": each colour to its nearest system colour; the count becomes 256 even for a
// two-colour picture.
TEST_F(SystemDitherTest, MapByDistanceGivesNearestColoursAndCount256) {
  g_picture.pixels.Reset();
  ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, 4), 0);
  const uint8_t indices[4] = {0, 1, 1, 0};
  std::memcpy(g_picture.pixels.data(), indices, 4);
  g_picture.width = 2;
  g_picture.height = 2;
  g_picture.colorCount = 2;
  g_picture.red[0] = g_picture.green[0] = g_picture.blue[0] = 0;
  g_picture.red[1] = g_picture.green[1] = g_picture.blue[1] = 250;
  ASSERT_EQ(MapToSystemByDistance(), 0);
  EXPECT_EQ(g_picture.colorCount, 256);
  // Black is entry 0; 250 grey is nearest to the system colour F7F7F7 (entry 10).
  const uint8_t expected[4] = {0, 10, 10, 0};
  EXPECT_EQ(0, std::memcmp(g_picture.pixels.data(), expected, 4));
  EXPECT_EQ(g_picture.red[10], 0xF7);
  EXPECT_EQ(g_picture.blue[255], 245);
  g_picture.pixels.Reset();
}

TEST_F(SystemDitherTest, PaletteFileIsReadOrTakenAndWritten) {
  std::string path = dir_.File("Pixavue.pal");
  // Missing: taken from the platform and written; the caller is told to offer the build.
  g_systemPaletteSnapshot = SystemPaletteSnapshot{};
  EXPECT_TRUE(LoadSystemPaletteSnapshot(path));
  std::vector<uint8_t> file = test::ReadFileBytes(path);
  ASSERT_EQ(file.size(), 768u);
  EXPECT_EQ(file[3 * 7 + 0], 0x30);  // entry 7 is the highlight colour 308CC6
  EXPECT_EQ(file[3 * 7 + 2], 0xC6);
  EXPECT_EQ(0, std::memcmp(file.data(), g_systemPaletteSnapshot.rgb, 768));

  // Present: read; a short file leaves the rest zero.
  std::vector<uint8_t> own(770, 0x5A);
  own[0] = 1;
  ASSERT_TRUE(test::WriteFileBytes(path, own));
  EXPECT_FALSE(LoadSystemPaletteSnapshot(path));
  EXPECT_EQ(g_systemPaletteSnapshot.rgb[0][0], 1);
  EXPECT_EQ(g_systemPaletteSnapshot.rgb[255][2], 0x5A);
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(300, 7)));
  EXPECT_FALSE(LoadSystemPaletteSnapshot(path));
  EXPECT_EQ(g_systemPaletteSnapshot.rgb[99][2], 7);
  EXPECT_EQ(g_systemPaletteSnapshot.rgb[100][0], 0);
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(SystemDitherTest, BuildQuestionDefaultsToNo) {
  EXPECT_FALSE(AskToBuildDitherTable());
  platform_.QueueAnswer(kAnswerYes);
  EXPECT_TRUE(AskToBuildDitherTable());
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].request.title, "Install or Pixavue.dth message");
  EXPECT_EQ(shown[0].request.buttons, MsgButtons::YesNo);
  EXPECT_EQ(shown[0].request.defaultAnswer, kAnswerNo);
}

// The build runs in a worker; stopping it ends it early without writing a table.
TEST_F(SystemDitherTest, StoppedBuildWritesNothing) {
  std::string path = dir_.File("Pixavue.dth");
  ThreadSlot slot("build");
  ASSERT_TRUE(slot.Start([&](WorkerControl&) { BuildDitherTable(path); }));
  EXPECT_TRUE(slot.StopAndWait(std::chrono::seconds(10)));
  EXPECT_TRUE(test::ReadFileBytes(path).empty());
}

// "Aggressive on Palette" is out of effect while the table is built, but the option stays the
// user's: switched off meanwhile (Alt+A on the GUI thread), it is still off when the build ends.
TEST_F(SystemDitherTest, AggressivePaletteToggledDuringTheBuildIsKept) {
  ChangeSettings([](Settings& s) { s.aggressivePalette = 1; });
  EXPECT_TRUE(AggressivePaletteInEffect(*SettingsSnapshot()));
  // The long start delay keeps the build running until it is stopped.
  const std::string path = dir_.File("Pixavue.dth");
  ASSERT_TRUE(g_ditherTableSlot.Start(
      [&](WorkerControl&) { BuildDitherTable(path, DitherTableBuildPacing{60000, true}); }));
  EXPECT_FALSE(AggressivePaletteInEffect(*SettingsSnapshot()));
  ChangeSettings([](Settings& s) { s.aggressivePalette = 0; });
  ASSERT_TRUE(g_ditherTableSlot.StopAndWait(std::chrono::seconds(10)));
  EXPECT_EQ(SettingsSnapshot()->aggressivePalette, 0);
  ChangeSettings([](Settings& s) { s.aggressivePalette = 1; });
  EXPECT_TRUE(AggressivePaletteInEffect(*SettingsSnapshot()));
}

// Where nobody can act on "delete Pixavue.pal" (batch mode), and while the background build is
// still making the table, a missing or short table is computed for the dither without a word;
// batch mode keeps it for the next run. The dither is the one with the complete table.
TEST_F(SystemDitherTest, BatchModeAndARunningBuildMakeAMissingTableQuietly) {
  auto table = PlatformTable();
  std::vector<uint8_t> whole(131584);
  std::memcpy(whole.data(), table.get(), whole.size());
  std::atomic<bool> release{false};
  struct Case {
    bool batch;
    int bytes;  // -1: no file
  };
  for (const Case c : {Case{true, -1}, Case{true, 512}, Case{false, -1}}) {
    SCOPED_TRACE(std::to_string(c.batch) + " " + std::to_string(c.bytes));
    platform_.Clear();
    std::string path = dir_.File("t" + std::to_string(c.batch) + std::to_string(c.bytes) + ".dth");
    if (c.bytes >= 0) {
      ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(c.bytes)));
    }
    g_batch.active = c.batch;
    if (!c.batch) {
      release = false;
      ASSERT_TRUE(g_ditherTableSlot.Start([&](WorkerControl&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }));
    }
    TestPicture pic(31, 7);
    uint32_t seed = DitherSeed();
    std::vector<uint8_t> expected = ReferenceDither(pic.pixels, pic.width, pic.height, pic.red,
                                                    pic.green, pic.blue, table.get(), seed);
    int32_t count = 17;
    int result = DitherToSystem(pic.pixels.data(), pic.red, pic.green, pic.blue, pic.width,
                                pic.height, &count, true, path);
    g_batch.active = false;
    release = true;
    ASSERT_TRUE(g_ditherTableSlot.Wait(std::chrono::seconds(10)));
    ASSERT_EQ(result, 0);
    EXPECT_EQ(count, 256);
    if (DitherSeed() == seed) {
      EXPECT_EQ(pic.pixels, expected);
    }
    EXPECT_TRUE(MessageTexts().empty());
    // Batch mode writes the table for the next run; beside a running build nothing is written.
    EXPECT_EQ(test::ReadFileBytes(path), c.batch ? whole : std::vector<uint8_t>(c.bytes < 0 ? 0 : c.bytes));
  }
}

// Sets a stop signal when the dither reports that it is half-way.
class StopHalfWay : public HeadlessPlatform {
 public:
  std::function<void()> stop;
  void SetStatusTitle(const std::string& text) override {
    HeadlessPlatform::SetStatusTitle(text);
    if (text == "FS Dither 50% done.") stop();
  }
};

// The dither polls the one stop signal per row: the user's load cancel, its worker's stop and
// the end of the program each end it half-way with 2, the palette untouched.
TEST_F(SystemDitherTest, EveryStopSignalEndsTheDitherAtTheNextRow) {
  const std::string path = dir_.File("none.dth");
  g_warnings = false;
  StopHalfWay platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  enum class Stop { kLoadCancel, kWorkerStop, kShutdown };
  for (Stop stop : {Stop::kLoadCancel, Stop::kWorkerStop, Stop::kShutdown}) {
    SCOPED_TRACE(static_cast<int>(stop));
    TestPicture pic(40, 200);
    const std::vector<uint8_t> before = pic.pixels;
    int32_t count = 17;
    int result = -1;
    ThreadSlot slot("dither");
    ASSERT_TRUE(slot.Start([&](WorkerControl& control) {
      platform.stop = [&] {
        if (stop == Stop::kLoadCancel) g_loadCancel = true;
        if (stop == Stop::kWorkerStop) control.RequestStop();
        if (stop == Stop::kShutdown) BeginShutdown();
      };
      result = DitherToSystem(pic.pixels.data(), pic.red, pic.green, pic.blue, pic.width,
                              pic.height, &count, true, path);
    }));
    ASSERT_TRUE(slot.Wait(std::chrono::seconds(10)));
    g_loadCancel = false;
    ResetShutdownForTesting();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(count, 17);
    EXPECT_EQ(pic.red[1], 15);
    // Rows up to the half-way report are converted, the rest untouched.
    EXPECT_NE(pic.pixels, before);
    EXPECT_TRUE(std::equal(pic.pixels.begin() + 102 * 40, pic.pixels.end(), before.begin() + 102 * 40));
  }
}

}  // namespace
}  // namespace pixavue
