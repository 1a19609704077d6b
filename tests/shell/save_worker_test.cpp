#include "shell/save_worker.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/save_state.h"
#include "core/thread_slots.h"
#include "formats/writer.h"
#include "settings/settings.h"
#include "shell/loader.h"
#include "transform/file_icon.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

class SaveWorkerTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    g_tiffCompression = 0;
    // 7 x 5, four flat colours in quarters plus a distinct top row, bottom row first.
    Picture& pic = g_picture;
    pic.width = 7;
    pic.height = 5;
    pic.colorCount = 4;
    const uint8_t r[4] = {200, 10, 30, 250}, g[4] = {20, 180, 40, 250}, b[4] = {10, 30, 220, 0};
    std::memcpy(pic.red, r, 4);
    std::memcpy(pic.green, g, 4);
    std::memcpy(pic.blue, b, 4);
    pic.pixels = Block::Adopt(static_cast<uint8_t*>(std::calloc(35, 1)), 35);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        pic.pixels[y * 7 + x] = static_cast<uint8_t>(y == 4 ? 3 : (x < 3) + 2 * (y < 2));
  }
  void TearDown() override {
    g_picture.pixels.Reset();
    PixavueTest::TearDown();
  }

  // Reads a file back through the format recognition and reader of the loading pipeline.
  test::RgbImage ReadBack(const std::string& path, int32_t* colors = nullptr) {
    uint8_t first[8] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(first), 8);
    const FormatEntry& entry = FormatFor(RecognizeFormat(first));
    int32_t w = 0, h = 0, count = 256;
    uint8_t r[256] = {}, g[256] = {}, b[256] = {};
    PictureInfo info{};
    if (!entry.reader) return {};
    Block px = entry.reader(path.c_str(), &w, &h, r, g, b, entry.getsColorCount ? &count : nullptr,
                            &info, *SettingsSnapshot());
    if (!px) return {};
    if (colors) *colors = count;
    return test::ExpandPicture(px.data(), w, h, r, g, b);
  }

  // A width x height picture of four colours in diagonal stripes.
  static void LargePicture(int32_t width, int32_t height) {
    Picture& pic = g_picture;
    pic.width = width;
    pic.height = height;
    const size_t n = static_cast<size_t>(width) * height;
    pic.pixels = Block::Adopt(static_cast<uint8_t*>(std::malloc(n)), n);
    for (size_t i = 0; i < n; ++i) pic.pixels[i] = static_cast<uint8_t>((i % width + i / width) / 7 % 4);
  }

  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The size of the save's temporary file (named while AtomicFile makes named ones), -1 while
  // there is none.
  int64_t TemporarySize() {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::error_code ec;
      const auto size = e.file_size(ec);
      if (e.path().filename().string().rfind(".pixavue-", 0) == 0 && !ec)
        return static_cast<int64_t>(size);
    }
    return -1;
  }

  test::RgbImage Original() {
    const Picture& p = g_picture;
    return test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
  }

  static bool BlackAndWhiteOnly(const test::RgbImage& image) {
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
      uint8_t v = image.rgb[i];
      if ((v != 0 && v != 255) || image.rgb[i + 1] != v || image.rgb[i + 2] != v) return false;
    }
    return !image.rgb.empty();
  }

  test::ScratchDir dir_;
  Settings options_;  // the options a save runs with
};

// Every format word saves a file that reads back as the picture: exactly for the lossless
// formats (so rows are in each format's order), closely for JPEG, and in black and white for
// the formats that store only that.
TEST_F(SaveWorkerTest, EveryFormatWordWritesAFileThatReadsBackAsThePicture) {
  enum Check { kExact, kBlackWhite };
  const struct {
    const char* word;
    Check check;
  } kCases[] = {
      {"gif", kExact},        {"os2", kExact},           {"os2_rle", kExact},
      {"windoze", kExact},    {"windoze_rle", kExact},   {"pcx", kExact},
      {"targa", kExact},      {"targa_rle", kExact},     {"pbm_raw", kExact},
      {"pbm_ascii", kExact},  {"sun", kExact},           {"tiff_none", kExact},
      {"tiff_lzw", kExact},   {"tiff_packbits", kExact},
      {"x11", kBlackWhite},   {"tiff_fax3", kBlackWhite}, {"tiff_fax4", kBlackWhite},
  };
  const test::RgbImage original = Original();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    options_.saveColors = kSaveFullColor;
    ASSERT_TRUE(ApplySaveFormatWord(c.word, options_));
    const std::string path = dir_.File(std::string("out-") + c.word);
    ASSERT_EQ(SavePicture({path}, options_), 0);
    test::RgbImage back = ReadBack(path);
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 5);
    std::string where;
    switch (c.check) {
      case kExact:
        EXPECT_EQ(test::CountDifferentPixels(back, original, &where), 0) << where;
        break;
      case kBlackWhite:
        EXPECT_TRUE(BlackAndWhiteOnly(back));
        break;
    }
  }
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_EQ(FileBeingSaved(), "");
  // The menus went to the saving state and back for every save.
  std::vector<int> states = platform_.MenuStates();
  ASSERT_EQ(states.size(), 2 * std::size(kCases));
  EXPECT_EQ(states.front(), 2);
  EXPECT_EQ(states.back(), 3);
}

// JPEG is lossy and halves the colour resolution, so hard colour edges blur: the picture read
// back is compared with the original and with its upside-down copy, which it must not match.
TEST_F(SaveWorkerTest, JpegIsWrittenTheRightWayUpAndReopensTheGate) {
  Picture& pic = g_picture;
  pic.width = 32;
  pic.height = 32;
  pic.pixels = Block::Adopt(static_cast<uint8_t*>(std::calloc(1024, 1)), 1024);
  for (int i = 0; i < 1024; ++i) pic.pixels[i] = static_cast<uint8_t>((i % 32) / 16 + 2 * (i / 512));
  ASSERT_TRUE(ApplySaveFormatWord("jpeg", options_));
  ASSERT_EQ(SavePicture({dir_.File("out.jpg")}, options_), 0);
  EXPECT_EQ(JpegGate().PostCount(), 1);
  const test::RgbImage back = ReadBack(dir_.File("out.jpg"));
  const test::RgbImage original = Original();
  test::RgbImage flipped = original;
  for (int y = 0; y < 32; ++y)
    std::memcpy(&flipped.rgb[y * 96], &original.rgb[(31 - y) * 96], 96);
  const double psnr = test::Psnr(back, original);
  EXPECT_GT(psnr, 20.0);
  EXPECT_GT(psnr, test::Psnr(back, flipped) + 10.0);
}

TEST_F(SaveWorkerTest, FormatWordsSetFormatRleAndCompression) {
  EXPECT_FALSE(ApplySaveFormatWord("bmp", options_));
  EXPECT_EQ(options_.saveFormat, Settings{}.saveFormat);
  ASSERT_TRUE(ApplySaveFormatWord("os2_rle", options_));
  EXPECT_EQ(options_.saveFormat, kSaveOs2Bmp);
  EXPECT_EQ(options_.rleEncode, 1);
  ASSERT_TRUE(ApplySaveFormatWord("windoze", options_));
  EXPECT_EQ(options_.saveFormat, kSaveWinBmp);
  EXPECT_EQ(options_.rleEncode, 0);
  ASSERT_TRUE(ApplySaveFormatWord("tiff_packbits", options_));
  EXPECT_EQ(options_.saveFormat, kSaveTiff);
  EXPECT_EQ(g_tiffCompression.load(), 32773);
  EXPECT_EQ(std::string(SaveFormatExtension(kSaveTargaRle)), ".tga");
  EXPECT_EQ(std::string(SaveFormatExtension(kSaveX11)), ".x11");
}

// A fax compression stores black and white only: every such save dithers, whatever the colour
// choice says; a save started from the window also switches the choice to "B/W Dithered" for
// later saves (on the GUI thread: the worker itself changes no option).
TEST_F(SaveWorkerTest, FaxCompressionSwitchesTheColourChoiceForLaterSaves) {
  ASSERT_TRUE(ApplySaveFormatWord("tiff_fax4", options_));
  ASSERT_EQ(SavePicture({dir_.File("direct.tif")}, options_), 0);
  EXPECT_TRUE(BlackAndWhiteOnly(ReadBack(dir_.File("direct.tif"))));
  EXPECT_EQ(SettingsSnapshot()->saveColors, kSaveFullColor);

  PublishSettings(options_);
  ASSERT_TRUE(StartSaveWorker({dir_.File("fax.tif")}));
  ASSERT_TRUE(g_saveSlot.Wait(std::chrono::seconds(10)));
  EXPECT_EQ(SettingsSnapshot()->saveColors, kSaveBwDithered);
  ChangeSettings([](Settings& s) { s.saveFormat = kSaveGif; });
  ASSERT_TRUE(StartSaveWorker({dir_.File("after.gif")}));
  ASSERT_TRUE(g_saveSlot.Wait(std::chrono::seconds(10)));
  EXPECT_TRUE(BlackAndWhiteOnly(ReadBack(dir_.File("after.gif"))));
}

// Greyscale greys the entries in use, and only those; the picture itself keeps its colours.
TEST_F(SaveWorkerTest, GrayscaleGreysThePaletteEntriesInUse) {
  g_picture.red[5] = 255;  // beyond the colour count
  options_.saveColors = kSaveGrayscale;
  ASSERT_TRUE(ApplySaveFormatWord("pcx", options_));
  ASSERT_EQ(SavePicture({dir_.File("grey.pcx")}, options_), 0);
  test::RgbImage back = ReadBack(dir_.File("grey.pcx"));
  ASSERT_EQ(back.width, 7);
  for (size_t i = 0; i + 2 < back.rgb.size(); i += 3) {
    EXPECT_EQ(back.rgb[i], back.rgb[i + 1]);
    EXPECT_EQ(back.rgb[i], back.rgb[i + 2]);
  }
  // Top-left pixel is colour 3 (250, 250, 0): grey (11 x 250 + 16 x 250) / 32 = 210.
  EXPECT_EQ(back.rgb[0], 210);
  EXPECT_EQ(g_picture.red[3], 250);
  EXPECT_EQ(g_picture.red[5], 255);
}

// A white-first two-colour picture is written black first with its pixels inverted, so it
// looks the same.
TEST_F(SaveWorkerTest, TwoColourPicturesAreWrittenBlackFirst) {
  Picture& pic = g_picture;
  pic.colorCount = 2;
  pic.red[0] = pic.green[0] = pic.blue[0] = 255;
  pic.red[1] = pic.green[1] = pic.blue[1] = 0;
  for (int i = 0; i < 35; ++i) pic.pixels[i] = static_cast<uint8_t>(i % 3 == 0);
  const test::RgbImage original = Original();
  ASSERT_TRUE(ApplySaveFormatWord("windoze", options_));
  ASSERT_EQ(SavePicture({dir_.File("two.bmp")}, options_), 0);
  Bytes file = test::ReadFileBytes(dir_.File("two.bmp"));
  ASSERT_GT(file.size(), 62u);
  EXPECT_EQ((Bytes{file[54], file[55], file[56], file[58], file[59], file[60]}),
            (Bytes{0, 0, 0, 255, 255, 255}));
  EXPECT_EQ(test::CountDifferentPixels(ReadBack(dir_.File("two.bmp")), original), 0);
  EXPECT_EQ(pic.red[0], 255);  // the picture is not changed
}

TEST_F(SaveWorkerTest, DisplayedSizeResizesTheCopyOnly) {
  options_.saveAtDisplayedSize = 1;
  ASSERT_TRUE(ApplySaveFormatWord("gif", options_));
  ASSERT_EQ(SavePicture({dir_.File("shown.gif"), 14, 10}, options_), 0);
  test::RgbImage back = ReadBack(dir_.File("shown.gif"));
  EXPECT_EQ(back.width, 14);
  EXPECT_EQ(back.height, 10);
  EXPECT_EQ(g_picture.width, 7);
  // Off: the picture's own size whatever is shown.
  options_.saveAtDisplayedSize = 0;
  ASSERT_EQ(SavePicture({dir_.File("own.gif"), 14, 10}, options_), 0);
  EXPECT_EQ(ReadBack(dir_.File("own.gif")).width, 7);
}

TEST_F(SaveWorkerTest, AFailedWriteIsReturnedAndReported) {
  ASSERT_TRUE(ApplySaveFormatWord("gif", options_));
  const std::string path = dir_.File("no-folder/out.gif");
  EXPECT_NE(SavePicture({path}, options_), 0);
  auto texts = MessageTexts("GIF Error");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(path), std::string::npos);
  EXPECT_EQ(FileBeingSaved(), "");
}

TEST_F(SaveWorkerTest, TheWorkerThreadSavesAndClearsItsSlot) {
  ASSERT_TRUE(ApplySaveFormatWord("targa_rle", options_));
  PublishSettings(options_);
  ASSERT_TRUE(StartSaveWorker({dir_.File("thread.tga")}));
  ASSERT_TRUE(g_saveSlot.Wait(std::chrono::seconds(10)));
  EXPECT_FALSE(g_saveSlot.Busy());
  EXPECT_EQ(test::CountDifferentPixels(ReadBack(dir_.File("thread.tga")), Original()), 0);
}

// Every writer checks the stop signal per row: a save stopped before its rows (the end of the
// program asks that) returns kWriteStopped without a word, the old file keeps its bytes and no
// temporary file is left beside it.
TEST_F(SaveWorkerTest, EveryWriterStopsWhenAskedAndKeepsTheOldFile) {
  AtomicFile::SetNamedTemporaryForTesting(true);
  LargePicture(300, 200);
  const Bytes old = {'o', 'l', 'd', '\n'};
  const std::string target = dir_.File("target");
  ASSERT_TRUE(test::WriteFileBytes(target, old));
  for (const char* word : {"gif", "jpeg", "os2", "windoze_rle", "tiff_lzw", "x11", "sun", "targa",
                           "targa_rle", "pbm_ascii", "pbm_raw", "pcx"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(ApplySaveFormatWord(word, options_));
    ThreadSlot slot("save");
    int result = -1;
    {
      // Held while the save starts, so that the pause comes before the writer's first row.
      std::lock_guard lock(PictureMutex());
      ASSERT_TRUE(slot.Start([&](WorkerControl&) { result = SavePicture({target}, options_); }));
      slot.Pause();
    }
    ASSERT_TRUE(slot.StopAndWait(std::chrono::seconds(10)));
    EXPECT_EQ(result, kWriteStopped);
    EXPECT_EQ(test::ReadFileBytes(target), old);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"target"});
  }
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_EQ(JpegGate().PostCount(), 1);
  AtomicFile::SetNamedTemporaryForTesting(false);
}

// A large save stopped half-way, with part of it already on disk, leaves the old file byte for
// byte and removes what it had written.
TEST_F(SaveWorkerTest, ASaveStoppedHalfWayKeepsTheOldFileByteForByte) {
  AtomicFile::SetNamedTemporaryForTesting(true);
  LargePicture(3000, 2000);  // about 24 MB of text: far more than is written before the stop
  options_.saveColors = kSaveGrayscale;
  ASSERT_TRUE(ApplySaveFormatWord("pbm_ascii", options_));
  Bytes old(5000);
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(i * 7);
  const std::string target = dir_.File("picture.pgm");
  ASSERT_TRUE(test::WriteFileBytes(target, old));

  ThreadSlot slot("save");
  int result = -1;
  ASSERT_TRUE(slot.Start([&](WorkerControl&) { result = SavePicture({target}, options_); }));
  // Once its first output has reached the disk, the save is held at its next row and stopped.
  while (TemporarySize() <= 0 && slot.Busy()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  slot.Pause();
  ASSERT_TRUE(slot.Busy()) << "the save ended before it was stopped";
  ASSERT_TRUE(slot.StopAndWait(std::chrono::seconds(10)));
  EXPECT_EQ(result, kWriteStopped);
  EXPECT_EQ(test::ReadFileBytes(target), old);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"picture.pgm"});
  EXPECT_TRUE(platform_.Messages().empty());
  AtomicFile::SetNamedTemporaryForTesting(false);
}

// A save that takes the picture (pixconvert's) writes exactly the file a copying save writes,
// in formats of either row order and with a colour choice that changes the pixels, and leaves
// the picture without pixels; a copying save leaves it as it was.
TEST_F(SaveWorkerTest, TakingThePictureWritesTheSameFileAsCopyingIt) {
  const Block kept = [] {
    Block b = Block::Allocate(35);
    std::memcpy(b.data(), g_picture.pixels.data(), 35);
    return b;
  }();
  for (const char* word : {"gif", "windoze", "targa_rle", "x11"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(ApplySaveFormatWord(word, options_));
    std::memcpy(g_picture.pixels.data(), kept.data(), 35);
    // Two folders, one name: X11 bitmaps carry the name in the file.
    std::filesystem::create_directories(dir_.File("copy"));
    std::filesystem::create_directories(dir_.File("take"));
    SaveJob copying;
    copying.path = dir_.File("copy/out");
    ASSERT_EQ(SavePicture(copying, options_), 0);
    ASSERT_TRUE(g_picture.pixels);
    EXPECT_EQ(std::memcmp(g_picture.pixels.data(), kept.data(), 35), 0);
    SaveJob taking = copying;
    taking.path = dir_.File("take/out");
    taking.takePicture = true;
    ASSERT_EQ(SavePicture(taking, options_), 0);
    EXPECT_FALSE(g_picture.pixels);
    EXPECT_EQ(test::ReadFileBytes(taking.path), test::ReadFileBytes(copying.path));
    g_picture.pixels = Block::Allocate(35);
  }
}

// "Iconify" on: the file just written gets the icon of the picture, the right way up whether
// the format stores rows top first or bottom first; a failed write gets none, nor does a save
// with the box off.
TEST_F(SaveWorkerTest, IconifyGivesTheWrittenFileTheIconOfThePicture) {
  const test::ScopedEnv cache("XDG_CACHE_HOME", dir_.File("cache"));
  // Black and white only (two of each), so the icon's dither has one answer whatever its seed;
  // white in the upper left and in the lower right but for the bottom row.
  const uint8_t shades[4] = {0, 255, 255, 0};
  for (int i = 0; i < 4; ++i) g_picture.red[i] = g_picture.green[i] = g_picture.blue[i] = shades[i];
  const std::vector<uint8_t> want = BuildIconBlock(g_picture.pixels.data(), 7, 5, g_picture.red,
                                                   g_picture.green, g_picture.blue, 1);
  ASSERT_EQ(want.size(), static_cast<size_t>(kIconBlockSize));
  auto attribute = [](const std::string& path) {
    std::vector<uint8_t> value(kIconBlockSize + 16);
    const ssize_t n = getxattr(path.c_str(), kIconAttribute, value.data(), value.size());
    value.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return value;
  };
  options_.iconifyOnSave = 1;
  for (const char* word : {"gif", "windoze", "tiff_lzw"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(ApplySaveFormatWord(word, options_));
    const std::string path = dir_.File(std::string("icon-") + word);
    ASSERT_EQ(SavePicture({path}, options_), 0);
    const std::vector<uint8_t> got = attribute(path);
    if (got.empty() && (errno == ENOTSUP || errno == EOPNOTSUPP))
      GTEST_SKIP() << "the scratch folder takes no user attributes";
    EXPECT_TRUE(got == want);
    EXPECT_EQ(access(ThumbnailPath(FileUri(path)).c_str(), F_OK), 0);
  }
  EXPECT_TRUE(platform_.Messages().empty());

  options_.iconifyOnSave = 0;
  ASSERT_EQ(SavePicture({dir_.File("plain.gif")}, options_), 0);
  EXPECT_TRUE(attribute(dir_.File("plain.gif")).empty());
  options_.iconifyOnSave = 1;
  EXPECT_NE(SavePicture({dir_.File("no-folder/out.gif")}, options_), 0);
  EXPECT_EQ(MessageTexts("Viewer").size(), 0u);  // no icon was tried for the missing file
}

}  // namespace
}  // namespace pixavue
