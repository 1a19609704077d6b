// Workers beside each other and beside the GUI thread: a load and a save at once while the
// options change. Each worker keeps the options it started with, no worker changes an option,
// and (in the ThreadSanitizer build) nothing is read while another thread writes it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "formats/gif_reader.h"
#include "formats/gif_test_encoder.h"
#include "settings/settings.h"
#include "shell/loader.h"
#include "shell/save_worker.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using namespace std::chrono_literals;

// Top-first pixels of `colors` values in blocks, different for each seed.
std::vector<uint8_t> Blocks(int width, int height, int colors, int seed) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x / 9 + y / 5 + seed) % colors);
  return p;
}

std::vector<uint8_t> ColorMap(int entries, uint8_t twist) {
  std::vector<uint8_t> map;
  for (int i = 0; i < entries; ++i)
    map.insert(map.end(), {static_cast<uint8_t>(i * 37 ^ twist), static_cast<uint8_t>(i * 91),
                           static_cast<uint8_t>(255 - i * 13)});
  return map;
}

class ConcurrencyTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    ASSERT_TRUE(getcwd(oldDir_, sizeof oldDir_));
    // The broken-apart images go into the current folder.
    std::filesystem::create_directories(dir_.File("parts"));
    ASSERT_EQ(chdir(dir_.File("parts").c_str()), 0);
    AtomicFile::SetNamedTemporaryForTesting(true);
  }
  void TearDown() override {
    AtomicFile::SetNamedTemporaryForTesting(false);
    g_picture.pixels.Reset();
    EXPECT_EQ(chdir(oldDir_), 0);
    PixavueTest::TearDown();
  }

  // Whether the save has made its temporary file in `folder`: it has then copied the picture.
  static bool SaveHasStartedWriting(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().rfind(".pixavue-", 0) == 0) return true;
    return false;
  }

  test::ScratchDir dir_;
  char oldDir_[4096] = {};
};

// A save runs (held at its first row) while a multi-image GIF is loaded and broken apart, and the
// GUI thread keeps changing the options both of them use. The save writes with the options it
// started with, the broken-apart images are uncompressed OS/2 bitmaps whatever the options say
// meanwhile, and the options end as the GUI thread left them.
TEST_F(ConcurrencyTest, ALoadAndASaveKeepTheirOptionsWhileTheGuiChangesThem) {
  // The picture being saved: 640 x 480, four colours.
  Picture& pic = g_picture;
  pic.width = 640;
  pic.height = 480;
  pic.colorCount = 4;
  const uint8_t r[4] = {200, 10, 30, 250}, g[4] = {20, 180, 40, 250}, b[4] = {10, 30, 220, 0};
  std::copy(r, r + 4, pic.red);
  std::copy(g, g + 4, pic.green);
  std::copy(b, b + 4, pic.blue);
  const std::vector<uint8_t> saved = Blocks(640, 480, 4, 0);
  pic.pixels = Block::Adopt(static_cast<uint8_t*>(std::malloc(saved.size())), saved.size());
  std::copy(saved.begin(), saved.end(), pic.pixels.data());
  const test::RgbImage original = test::ExpandPicture(pic.pixels.data(), 640, 480, r, g, b);

  // The file being loaded: three images, each larger than the last.
  const std::string gif = dir_.File("three.gif");
  ASSERT_TRUE(test::WriteFileBytes(
      gif, test::GifBuilder("GIF89a", 500, 400, 4, ColorMap(16, 0))
               .Image(300, 200, Blocks(300, 200, 16, 1))
               .Image(400, 300, Blocks(400, 300, 16, 2))
               .Image(500, 400, Blocks(500, 400, 16, 3))
               .Trailer()
               .bytes));

  ChangeSettings([](Settings& s) {
    s.saveFormat = kSaveGif;
    s.saveColors = kSaveFullColor;
  });
  std::filesystem::create_directories(dir_.File("out"));
  const std::string target = dir_.File("out/saved.gif");
  {
    // Held while the save starts, so that the pause comes before the writer's first row.
    std::lock_guard lock(PictureMutex());
    ASSERT_TRUE(StartSaveWorker({target}));
    g_saveSlot.Pause();
  }
  while (!SaveHasStartedWriting(dir_.File("out"))) std::this_thread::sleep_for(1ms);

  // The load command's part: the picture's pixels go, the load thread starts.
  {
    std::lock_guard lock(PictureMutex());
    g_picture.pixels.Reset();
  }
  g_picture.loadName.Set(gif);
  platform_.QueueAnswer(kAnswerYes);  // break the file apart
  ASSERT_TRUE(StartLoadThread());
  // The GUI thread meanwhile: the options dialog, the save dialog's boxes, Alt+A.
  for (int round = 0; g_loadSlot.Busy() || round < 50; ++round) {
    ChangeSettings([round](Settings& s) {
      s.saveColors = round % 2 ? kSaveGrayscale : kSaveBwDithered;
      s.saveFormat = round % 2 ? kSaveWinBmp : kSaveJpeg;
      s.rleEncode = round % 2;
      s.showLoadProgress = round % 3 == 0;
      s.ditherMethod = round % 2 ? kDitherBest : kDitherSlow;
      s.aggressivePalette = !s.aggressivePalette;
    });
    std::this_thread::sleep_for(100us);
  }
  ChangeSettings([](Settings& s) {
    s.saveFormat = kSaveWinBmp;
    s.rleEncode = 1;
    s.saveColors = kSaveGrayscale;
  });
  ASSERT_TRUE(g_loadSlot.Wait(10s));
  g_saveSlot.Resume();
  ASSERT_TRUE(g_saveSlot.Wait(10s));

  // The save: a full-colour GIF of the picture as it was, as the options were at its start.
  test::RgbImage back;
  {
    int32_t w = 0, h = 0, count = 0;
    uint8_t rr[256], gg[256], bb[256];
    PictureInfo info{};
    Block px = LoadGIF(target.c_str(), &w, &h, rr, gg, bb, &count, &info, Settings{});
    ASSERT_TRUE(px);
    back = test::ExpandPicture(px.data(), w, h, rr, gg, bb);
  }
  EXPECT_EQ(test::CountDifferentPixels(back, original), 0);

  // The load: the last image shown, the two before it written as uncompressed OS/2 bitmaps.
  EXPECT_EQ(g_picture.width, 500);
  EXPECT_EQ(g_picture.height, 400);
  for (const char* part : {"mpgif01.bmp", "mpgif02.bmp", "mpgif03.bmp"}) {
    SCOPED_TRACE(part);
    const std::vector<uint8_t> bmp = test::ReadFileBytes(dir_.File(std::string("parts/") + part));
    ASSERT_GT(bmp.size(), 34u);
    EXPECT_EQ(bmp[14], 64);  // OS/2 2.x information header
    EXPECT_EQ(bmp[30], 0);   // no compression
  }

  // Nobody but the GUI thread changed an option.
  const auto options = SettingsSnapshot();
  EXPECT_EQ(options->saveFormat, kSaveWinBmp);
  EXPECT_EQ(options->rleEncode, 1);
  EXPECT_EQ(options->saveColors, kSaveGrayscale);
  EXPECT_EQ(platform_.Messages().size(), 1u);  // the break-apart question only
}

}  // namespace
}  // namespace pixavue
