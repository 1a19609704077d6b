/*
 * Tests the settings file by working on its bytes. With no file, or a file of any size other than
 * 2852 bytes, LoadSettings writes the default file and returns 0. With a valid file it returns 1
 * and publishes what the file holds. The file has 12 zero bytes, window-position words up to
 * offset 80, an option block from 80 and a slide show block at 2820. WriteOptionBlock,
 * WriteSlideShowBlock and SaveWindowPositions each rewrite only their own part of the file.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "core/memory.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// Reads a little-endian signed 32-bit word. The top byte is cast to uint32_t so that shifting it
// by 24 stays in range. For example, the bytes 18 FC FF FF give -1000.
int32_t WordAt(const std::vector<uint8_t>& b, size_t offset) {
  return static_cast<int32_t>(b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) |
                              (static_cast<uint32_t>(b[offset + 3]) << 24));
}

// Scratch directory per test; platform_ records the messages shown and the beeps made.
class SettingsFileTest : public test::PixavueTest {
 protected:
  std::string Path() const { return dir_.File("Pixavue.ini"); }
  test::ScratchDir dir_;
};

TEST_F(SettingsFileTest, FirstStartWritesTheDefaultFile) {
  // A second argument of 0 means no file was named, which lets the startup folder be applied.
  EXPECT_EQ(LoadSettings(Path(), 0), 0);
  auto b = test::ReadFileBytes(Path());
  ASSERT_EQ(b.size(), 2852u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b[i], 0) << i;
  // Each of the 17 words from 12 to 76 defaults to -1000.
  for (int off = 12; off < 80; off += 4) EXPECT_EQ(WordAt(b, off), -1000) << off;
  // A few option fields at their file offsets (80 + relative offset).
  EXPECT_EQ(WordAt(b, 80 + 0), 1);      // browseMode
  EXPECT_EQ(WordAt(b, 80 + 20), 1);     // showLoadProgress
  EXPECT_EQ(WordAt(b, 80 + 72), 75);    // jpegQuality
  EXPECT_EQ(WordAt(b, 80 + 76), 507);   // saveFormat
  EXPECT_EQ(WordAt(b, 80 + 88), 603);   // windowSizing
  EXPECT_EQ(WordAt(b, 80 + 100), 633);  // jpegDither
  EXPECT_EQ(WordAt(b, 80 + 104), 605);  // ditherMethod
  // The file mask starts at option offset 2708 and is read up to its terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[80 + 2708])), "*.*");
  EXPECT_EQ(WordAt(b, 2820 + 24), 504);  // slide show sizingMode
  EXPECT_EQ(WordAt(b, 2820 + 28), 300);  // seconds
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(SettingsFileTest, FilesOfAnyOtherSizeAreReplacedSilently) {
  // Checks the empty file and one byte either side of 2852. Setting jpegQuality to 3 first shows
  // that the defaults also replace the settings in memory.
  for (size_t size : {size_t{0}, size_t{2851}, size_t{2853}}) {
    ASSERT_TRUE(test::WriteFileBytes(Path(), std::vector<uint8_t>(size, 0x55)));
    ChangeSettings([&](Settings& s) { s.jpegQuality = 3; });
    EXPECT_EQ(LoadSettings(Path(), 0), 0) << size;
    EXPECT_EQ(SettingsSnapshot()->jpegQuality, 75);
    EXPECT_EQ(test::ReadFileBytes(Path()).size(), 2852u);
  }
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(SettingsFileTest, ValidFileIsReadAndSaveFormatForcedToJpeg) {
  ASSERT_EQ(LoadSettings(Path(), 0), 0);
  Settings settings;
  settings.saveFormat = kSaveGif;
  settings.ditherMethod = kDitherBest;
  std::snprintf(settings.fileMask, sizeof settings.fileMask, "*.gif");
  // The 0x20003 written into the block header comes back as g_swapperCheck after loading.
  ASSERT_EQ(WriteOptionBlock(Path(), 0x20003, settings), 0);
  SlideShowOptions show;
  show.seconds = 7;
  ASSERT_EQ(WriteSlideShowBlock(Path(), show), 0);

  // Clears the published values so that every later expectation must come from the file.
  PublishSettings(Settings{});
  PublishSlideShowOptions(SlideShowOptions{});
  EXPECT_EQ(LoadSettings(Path(), 0), 1);
  // The file says GIF, but loading forces JPEG; the other options keep their stored values.
  EXPECT_EQ(SettingsSnapshot()->saveFormat, kSaveJpeg);
  EXPECT_EQ(SettingsSnapshot()->ditherMethod, kDitherBest);
  EXPECT_STREQ(SettingsSnapshot()->fileMask, "*.gif");
  EXPECT_EQ(g_swapperCheck.load(), 0x20003);
  EXPECT_EQ(SlideShowSnapshot()->seconds, 7);
}

// The additions take values the original file never held in their words: a file written in
// the original layout (the unused word at offset 60 is 0, the dither method one of the four)
// reads with photos turned upright; both additions keep what the file says.
TEST_F(SettingsFileTest, AdditionsReadFromFilesOfTheOriginalLayout) {
  ASSERT_EQ(LoadSettings(Path(), 0), 0);
  auto b = test::ReadFileBytes(Path());
  // Relative word 60 holds ignoreExifOrientation; a freshly written file has 0 there.
  EXPECT_EQ(WordAt(b, 80 + 60), 0);
  ChangeSettings([&](Settings& s) { s.ignoreExifOrientation = 1; });
  EXPECT_EQ(LoadSettings(Path(), 0), 1);
  EXPECT_EQ(SettingsSnapshot()->ignoreExifOrientation, 0);

  ChangeSettings([&](Settings& s) {
    s.ignoreExifOrientation = 1;
    s.ditherMethod = kDitherFine;
  });
  ASSERT_EQ(WriteOptionBlock(Path(), 0, *SettingsSnapshot()), 0);
  b = test::ReadFileBytes(Path());
  EXPECT_EQ(WordAt(b, 80 + 60), 1);
  // Relative word 104 holds the dither method, stored as 641 for kDitherFine.
  EXPECT_EQ(WordAt(b, 80 + 104), 641);
  PublishSettings(Settings{});
  EXPECT_EQ(LoadSettings(Path(), 0), 1);
  EXPECT_EQ(SettingsSnapshot()->ignoreExifOrientation, 1);
  EXPECT_EQ(SettingsSnapshot()->ditherMethod, kDitherFine);
}

TEST_F(SettingsFileTest, UnterminatedTextsFromTheFileStayInsideTheirFields) {
  ASSERT_EQ(LoadSettings(Path(), 0), 0);
  auto b = test::ReadFileBytes(Path());
  // Fills every text field, from relative offset 108 to 2740, with no terminator.
  std::fill(b.begin() + 80 + 108, b.begin() + 80 + 2740, 'A');  // no terminators at all
  ASSERT_TRUE(test::WriteFileBytes(Path(), b));
  // Passing 1 keeps the unterminated startupDir from being used as a working folder.
  EXPECT_EQ(LoadSettings(Path(), 1), 1);
  // Each text is cut to one less than its field: 99, 249 and 31 characters.
  EXPECT_EQ(std::strlen(SettingsSnapshot()->startupDir), 99u);
  EXPECT_EQ(std::strlen(SettingsSnapshot()->quickDirs[9]), 249u);
  EXPECT_EQ(std::strlen(SettingsSnapshot()->fileMask), 31u);
}

TEST_F(SettingsFileTest, StartupDirectoryIsUsedUnlessAFileWasNamed) {
  // LoadSettings with 0 changes the process folder, so the folder is saved here and restored at
  // the end.
  char before[PATH_MAX];
  ASSERT_TRUE(getcwd(before, sizeof before));
  ASSERT_EQ(LoadSettings(Path(), 0), 0);
  // The path is made canonical so it compares equal to current_path even when the scratch path
  // holds links.
  std::string target = std::filesystem::canonical(dir_.path()).string();
  Settings settings;
  std::snprintf(settings.startupDir, sizeof settings.startupDir, "%s", target.c_str());
  ASSERT_EQ(WriteOptionBlock(Path(), 0, settings), 0);

  ASSERT_EQ(LoadSettings(Path(), 1), 1);  // a file named: stay
  EXPECT_EQ(std::filesystem::current_path().string(), std::string(before));
  ASSERT_EQ(LoadSettings(Path(), 0), 1);  // no file named: change
  EXPECT_EQ(std::filesystem::current_path().string(), target);
  ASSERT_EQ(chdir(before), 0);
}

TEST_F(SettingsFileTest, SavingWindowPositionsChangesOnlyTheirBytesAndBeepsTwice) {
  ASSERT_EQ(LoadSettings(Path(), 0), 0);
  auto before = test::ReadFileBytes(Path());
  WindowPositions pos{10, 20, 30, 40, 50, 60};
  ASSERT_EQ(SaveWindowPositions(Path(), pos), 0);
  auto after = test::ReadFileBytes(Path());
  ASSERT_EQ(after.size(), 2852u);
  for (size_t i = 0; i < after.size(); ++i) {
    // Bytes 12 to 35 are the six words of WindowPositions; every other byte must be unchanged.
    if (i >= 12 && i < 36) continue;
    ASSERT_EQ(before[i], after[i]) << i;
  }
  EXPECT_EQ(WordAt(after, 12), 10);
  EXPECT_EQ(WordAt(after, 32), 60);
  WindowPositions read;
  ASSERT_TRUE(ReadWindowPositions(Path(), read));
  EXPECT_EQ(read.infoY, 60);
  EXPECT_FALSE(read.neverSaved());
  EXPECT_EQ(platform_.Beeps(), (std::vector<std::pair<int, int>>{{300, 50}, {600, 50}}));
}

TEST_F(SettingsFileTest, SavingWindowPositionsWithoutAFileSaysSo) {
  // A missing file gives a nonzero result and one "Error" box, with no beeps, and the file is not
  // created.
  EXPECT_NE(SaveWindowPositions(dir_.File("missing.ini"), WindowPositions{}), 0);
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "Error");
  EXPECT_EQ(shown[0].request.text, "Couldn't open Pixavue.ini file");
  EXPECT_TRUE(platform_.Beeps().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.ini")));
}

TEST(StoredMainWindowY, HidingTheTitleBarShiftsTheStoredYByItsHeight) {
  // Frame at y 100 (lower edge), 400 high, borders 4, title bar 22.
  int32_t shown = StoredMainWindowY(100, 400, 4, 22);
  int32_t hidden = StoredMainWindowY(100, 378, 4, 0);
  // 100 + 400 - (200 + 8 + 22) = 270.
  EXPECT_EQ(shown, 100 + 400 - (200 + 8 + 22));
  EXPECT_EQ(hidden - shown, 0);  // same top edge, the title counted in neither
  // For the same frame and height, a title bar of 22 versus 0 lowers the stored Y by exactly 22.
  EXPECT_EQ(StoredMainWindowY(100, 400, 4, 0) - StoredMainWindowY(100, 400, 4, 22), 22);
}

}  // namespace
}  // namespace pixavue
