// The batch conversion, run as the real program in a child process without any display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/bmp_reader.h"
#include "formats/bmp_writer.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "platform/system_palette.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class BatchTest : public test::PixavueTest {
 protected:
  // Runs pixavue with the given arguments (in the folder `from` when given); returns its exit
  // status (124 when it had to be stopped).
  int Run(const std::string& args, const std::string& from = "") {
    std::string program = std::string(PIXAVUE_BINARY_DIR) + "/pixavue";
    if (!std::filesystem::exists(program)) return -1;
    std::string cmd = (from.empty() ? "" : "cd '" + from + "' && ") +
                      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PIXAVUEINI=" +
                      dir_.path() + " timeout 120 " + program + " " + args + " 2>" +
                      dir_.File("stderr.txt");
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What the last run wrote to standard error.
  std::string Said() {
    std::vector<uint8_t> bytes = test::ReadFileBytes(dir_.File("stderr.txt"));
    return std::string(bytes.begin(), bytes.end());
  }
  test::ScratchDir dir_;
};

TEST_F(BatchTest, ConvertsWithoutADisplayToAnOs2BitmapInTheSystemColours) {
  PIXAVUE_REQUIRE_TESTDATA();
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  std::string out = dir_.File("out.bmp");
  for (const char* mode : {"-b", "-bs"}) {
    std::filesystem::remove(out);
    ASSERT_EQ(Run(std::string(mode) + " " + test::TestDataPath("bmp/bmpsuite_g_pal8.bmp") + " " + out), 0)
        << mode;
    // Nothing about the table is asked or advised, on the first start or after it.
    EXPECT_EQ(Said().find("Pixavue.dth"), std::string::npos) << mode << ": " << Said();
    auto bytes = test::ReadFileBytes(out);
    ASSERT_GT(bytes.size(), 78u);
    EXPECT_EQ(bytes[14], 64);  // OS/2 2.x information header
    EXPECT_EQ(bytes[28], 8);   // 8 bits per pixel
    EXPECT_EQ(bytes[30], 0);   // not run-length encoded

    int32_t w = 0, h = 0, count = 256;
    uint8_t r[256], g[256], b[256];
    PictureInfo info{};
    Block px = LoadBMP(out.c_str(), &w, &h, r, g, b, &count, &info, *SettingsSnapshot());
    ASSERT_TRUE(px);
    EXPECT_EQ(w, 127);
    EXPECT_EQ(h, 64);
    // Every colour of the written palette is one of the system palette's.
    for (int i = 0; i < 256; ++i)
      EXPECT_EQ(uint32_t(r[i] << 16 | g[i] << 8 | b[i]), kSystemRealColors[i]) << i;
    // Dithered to fixed colours, the picture still looks like the original.
    test::RgbImage ref;
    ASSERT_TRUE(test::ReadPpm(test::TestDataPath("bmp/bmpsuite_g_pal8.bmp.ref.ppm"), ref));
    EXPECT_GT(test::Psnr(test::ExpandPicture(px.data(), w, h, r, g, b), ref), 18.0);
  }
  // The first start wrote the palette snapshot and a settings file, and the first dither made
  // the table and kept it beside them.
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Pixavue.pal")));
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Pixavue.ini")), 2852u);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Pixavue.dth")), 131584u);
}

// A batch run where an earlier one left the palette snapshot but no table (as older versions
// did) makes the table quietly too, instead of advising to delete a file.
TEST_F(BatchTest, APaletteWithoutATableGetsItsTableQuietly) {
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  std::string in = dir_.File("in.ppm");
  ASSERT_TRUE(test::WriteFileBytes(in, {'P', '6', ' ', '2', ' ', '1', ' ', '2', '5', '5', '\n',
                                        200, 30, 40, 10, 90, 250}));
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("Pixavue.pal"), std::vector<uint8_t>(768, 0x80)));
  ASSERT_EQ(Run("-b " + in + " " + dir_.File("out.bmp")), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Pixavue.dth")), 131584u);
  EXPECT_EQ(Said().find("Pixavue.dth"), std::string::npos) << Said();
}

TEST_F(BatchTest, AnUnreadableInputWritesNothingAndFails) {
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  std::string out = dir_.File("out.bmp");
  EXPECT_EQ(Run("-b " + dir_.File("missing.gif") + " " + out), 1);
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("junk.gif"), {'G', 'I', 'F', '8', '9', 'a', 1}));
  EXPECT_EQ(Run("-b " + dir_.File("junk.gif") + " " + out), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A small 2-colour Windows bitmap of the given size.
void MakeBmp(const std::string& path, int32_t w, int32_t h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h, 1);
  uint8_t rgb[256] = {0, 200};
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveWinBmp; });
  ASSERT_EQ(WriteBMP(path.c_str(), px.data(), w, h, rgb, rgb, rgb, 2, *SettingsSnapshot()), 0);
}

// Width and height of a bitmap file (0, 0 when it cannot be read).
std::pair<int32_t, int32_t> SizeOf(const std::string& path) {
  int32_t w = 0, h = 0, count = 256;
  uint8_t r[256], g[256], b[256];
  PictureInfo info{};
  Block px = LoadBMP(path.c_str(), &w, &h, r, g, b, &count, &info, *SettingsSnapshot());
  return px ? std::make_pair(w, h) : std::make_pair(0, 0);
}

std::string ReadText(const std::string& path) {
  auto bytes = test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(BatchTest, RelativeNamesMeanTheStartingFolderNotTheStartupFolder) {
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  const std::string startup = dir_.File("startup"), work = dir_.File("work");
  std::filesystem::create_directories(startup);
  std::filesystem::create_directories(work);
  // Settings that start the program in another folder, holding files of the same names.
  ASSERT_EQ(LoadSettings(dir_.File("Pixavue.ini"), 0), 0);
  Settings settings;
  CopyText(settings.startupDir, startup);
  ASSERT_EQ(WriteOptionBlock(dir_.File("Pixavue.ini"), 0, settings), 0);
  MakeBmp(startup + "/in.bmp", 9, 2);
  ASSERT_TRUE(test::WriteFileBytes(startup + "/out.bmp", {'k', 'e', 'e', 'p'}));
  MakeBmp(work + "/in.bmp", 5, 3);

  ASSERT_EQ(Run("-b in.bmp out.bmp", work), 0) << ReadText(dir_.File("stderr.txt"));
  EXPECT_EQ(SizeOf(work + "/out.bmp"), std::make_pair(5, 3));
  EXPECT_EQ(test::ReadFileBytes(startup + "/out.bmp"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(BatchTest, OutputsAreWrittenIntoNeverSwappedOut) {
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  const std::string in = dir_.File("in.bmp");
  MakeBmp(in, 5, 3);
  // A link: the file it names is replaced, the link stays.
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("target.bmp"), {'o', 'l', 'd'}));
  ASSERT_EQ(symlink("target.bmp", dir_.File("link.bmp").c_str()), 0);
  ASSERT_EQ(Run("-b " + in + " " + dir_.File("link.bmp")), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("link.bmp")));
  EXPECT_EQ(SizeOf(dir_.File("target.bmp")), std::make_pair(5, 3));
  // A folder is refused and says so.
  std::filesystem::create_directories(dir_.File("folder"));
  EXPECT_EQ(Run("-b " + in + " " + dir_.File("folder")), 1);
  EXPECT_NE(ReadText(dir_.File("stderr.txt")).find("It is a folder, not a file"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("folder")));
  // A device is written into, and its failure is the conversion's.
  if (const std::string full = test::DeviceForTest(dir_.path(), "full"); !full.empty()) {
    EXPECT_EQ(Run("-b " + in + " " + full), 1);
    EXPECT_NE(ReadText(dir_.File("stderr.txt")).find(full + "\nNo space left on device"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::is_character_file(full));
  }
  // Nothing is left beside the outputs.
  for (auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find(".pixavue-"), std::string::npos) << e.path();
}

TEST_F(BatchTest, APipeWithoutAReaderIsAWriteError) {
  const std::string program = std::string(PIXAVUE_BINARY_DIR) + "/pixavue";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "the program was not built";
  MakeBmp(dir_.File("in.bmp"), 5, 3);
  EXPECT_EQ(test::RunIntoClosedPipe("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                    "PIXAVUEINI=" + dir_.path() + " " + program + " -b " +
                                    dir_.File("in.bmp") + " /dev/stdout 2>" +
                                    dir_.File("stderr.txt")),
            1);
  EXPECT_NE(Said().find("/dev/stdout\nBroken pipe"), std::string::npos) << Said();
}

TEST_F(BatchTest, InputsAreTheFilesNamedAndNeverBlock) {
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  // A name longer than any fixed field.
  std::string deep = dir_.path();
  while (deep.size() < 300) deep += "/" + std::string(60, 'd');
  std::filesystem::create_directories(deep);
  MakeBmp(deep + "/in.bmp", 5, 3);
  ASSERT_EQ(Run("-b " + deep + "/in.bmp " + dir_.File("out.bmp")), 0)
      << ReadText(dir_.File("stderr.txt"));
  EXPECT_EQ(SizeOf(dir_.File("out.bmp")), std::make_pair(5, 3));
  // A FIFO nobody writes into: refused at once (status 124 would mean it had to be stopped).
  ASSERT_EQ(mkfifo(dir_.File("pipe").c_str(), 0600), 0);
  EXPECT_EQ(Run("-b " + dir_.File("pipe") + " " + dir_.File("out2.bmp")), 1);
  EXPECT_NE(ReadText(dir_.File("stderr.txt")).find("pipe is a FIFO (named pipe), not a picture file"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out2.bmp")));
  // A missing file and one of no known format: the reason in the program's own words, and no
  // question that nobody can answer.
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("text.txt"), {'h', 'e', 'l', 'l', 'o', '\n'}));
  const struct {
    std::string in, said;
  } failures[] = {
      {dir_.File("missing.gif"), "pixavue: " + dir_.File("missing.gif") + ": No such file or directory\n"},
      {dir_.File("text.txt"), "pixavue: " + dir_.File("text.txt") + ": the picture format was not recognised\n"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(Run("-b " + f.in + " " + dir_.File("out3.bmp")), 1);
    EXPECT_EQ(Said(), f.said);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out3.bmp")));
  }
}

}  // namespace
}  // namespace pixavue
