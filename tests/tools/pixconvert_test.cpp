// pixconvert, run as a program: one conversion per process, exit 0 only for a complete file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/bmp_writer.h"
#include "settings/settings.h"
#include "shell/loader.h"
#include "support/decode_tool.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class PixconvertTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    std::filesystem::create_directories(dir_.File("config"));
    // A 40 x 30 picture of 6 colours in bands, as a Windows bitmap.
    std::vector<uint8_t> px(40 * 30);
    for (int i = 0; i < 40 * 30; ++i) px[i] = static_cast<uint8_t>((i % 40) / 7);
    uint8_t r[256] = {0, 255, 0, 0, 255, 128}, g[256] = {0, 0, 255, 0, 255, 128},
            b[256] = {0, 0, 0, 255, 255, 128};
    ChangeSettings([&](Settings& s) { s.saveFormat = kSaveWinBmp; });
    ASSERT_EQ(WriteBMP(dir_.File("in.bmp").c_str(), px.data(), 40, 30, r, g, b, 6,
                       *SettingsSnapshot()), 0);
    original_ = test::ExpandPicture(px.data(), 40, 30, r, g, b);
  }

  // Runs pixconvert with the settings folder of the test (empty unless a test fills it).
  int Run(const std::string& arguments) {
    const std::string program = std::string(PIXAVUE_BINARY_DIR) + "/pixconvert";
    const std::string cmd = "PIXAVUEINI=" + dir_.File("config") + " timeout 30 " + program + " " +
                            arguments + " >" + dir_.File("out.txt") + " 2>" + dir_.File("err.txt");
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Text(const std::string& name) {
    std::ifstream in(dir_.File(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Decodes a file with pixdump, which reads every format Pixavue writes.
  test::RgbImage Decode(const std::string& path) {
    test::RgbImage image;
    std::string error;
    EXPECT_TRUE(test::DecodeWithTool(std::string(PIXAVUE_BINARY_DIR) + "/pixdump " + path, image,
                                     &error))
        << error;
    return image;
  }
  static bool Grey(const test::RgbImage& image, bool twoLevels) {
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
      const uint8_t v = image.rgb[i];
      if (image.rgb[i + 1] != v || image.rgb[i + 2] != v) return false;
      if (twoLevels && v != 0 && v != 255) return false;
    }
    return !image.rgb.empty();
  }

  test::ScratchDir dir_;
  test::RgbImage original_;
};

TEST_F(PixconvertTest, ConvertsToTheFormatTheWordNames) {
  const struct {
    const char* word;
    const char* file;
  } kCases[] = {{"gif", "a.gif"}, {"pcx", "a.pcx"}, {"targa_rle", "a.tga"},
                {"tiff_lzw", "a.tif"}, {"os2_rle", "a.bmp"}, {"pbm_raw", "a.ppm"},
                {"png", "a.png"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    const std::string out = dir_.File(c.file);
    ASSERT_EQ(Run(dir_.File("in.bmp") + " " + out + " " + c.word), 0) << Text("err.txt");
    EXPECT_EQ(Text("err.txt"), "");
    std::string where;
    EXPECT_EQ(test::CountDifferentPixels(Decode(out), original_, &where), 0) << where;
  }
  // JPEG with a quality: lossy and with halved colour resolution, so saturated 7-pixel bands
  // come back blurred; they must come back where they were, not mirrored.
  ASSERT_EQ(Run(dir_.File("in.bmp") + " " + dir_.File("a.jpg") + " jpeg --quality 95"), 0);
  test::RgbImage mirrored = original_;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c)
        mirrored.rgb[(y * 40 + x) * 3 + c] = original_.rgb[(y * 40 + 39 - x) * 3 + c];
  const test::RgbImage jpeg = Decode(dir_.File("a.jpg"));
  EXPECT_GT(test::Psnr(jpeg, original_), 15.0);
  EXPECT_GT(test::Psnr(jpeg, original_), test::Psnr(jpeg, mirrored) + 5.0);
}

TEST_F(PixconvertTest, ColourChoices) {
  ASSERT_EQ(Run(dir_.File("in.bmp") + " " + dir_.File("g.gif") + " gif --colors gray"), 0);
  EXPECT_TRUE(Grey(Decode(dir_.File("g.gif")), false));
  ASSERT_EQ(Run("--colors bw " + dir_.File("in.bmp") + " " + dir_.File("b.gif") + " gif"), 0);
  EXPECT_TRUE(Grey(Decode(dir_.File("b.gif")), true));
}

// --method chooses how a picture of more than 256 colours is reduced: the saved picture is the
// one the loading pipeline makes with that method (ditherMethod, and jpegDither for JPEG).
TEST_F(PixconvertTest, MethodChoosesHowColoursAreReduced) {
  test::RgbImage photo{48, 32, {}};  // 1536 colours
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x)
      photo.rgb.insert(photo.rgb.end(), {uint8_t(x * 5), uint8_t(y * 8), uint8_t((x * y) % 256)});
  ASSERT_TRUE(test::WritePpm(dir_.File("photo.ppm"), photo));
  ASSERT_EQ(Run(dir_.File("photo.ppm") + " " + dir_.File("photo.jpg") + " jpeg --quality 90"), 0);

  // What the pipeline makes of a file with the given methods.
  auto expected = [](const std::string& path, int32_t method, int32_t jpegMethod) {
    Settings options;
    options.ditherMethod = method;
    options.jpegDither = jpegMethod;
    PublishSettings(options);
    EXPECT_TRUE(LoadPictureFile(path, OnLoadFailure::kBuiltInPicture, *SettingsSnapshot()).loaded) << path;
    return test::ExpandPicture(g_picture.pixels.data(), g_picture.width, g_picture.height,
                               g_picture.red, g_picture.green, g_picture.blue);
  };
  const Settings defaults;
  struct Case {
    const char* in;
    const char* method;
    int32_t ditherMethod, jpegDither;
  } cases[] = {
      {"photo.ppm", "quick", kDitherQuick, defaults.jpegDither},
      {"photo.ppm", "best", kDitherBest, defaults.jpegDither},
      {"photo.ppm", "slow", kDitherSlow, defaults.jpegDither},
      {"photo.ppm", "gray", kDitherGray, defaults.jpegDither},
      {"photo.ppm", "fine", kDitherFine, defaults.jpegDither},
      {"photo.ppm", "jpeg", defaults.ditherMethod, kDitherBuiltIn},  // as the settings say
      {"photo.jpg", "jpeg", defaults.ditherMethod, kDitherBuiltIn},
      {"photo.jpg", "quick", kDitherQuick, kDitherQuick},
      {"photo.jpg", "best", kDitherBest, kDitherBest},
      {"photo.jpg", "gray", kDitherGray, kDitherGray},
  };
  std::vector<test::RgbImage> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " --method " + c.method);
    const std::string out = dir_.File(std::string(c.method) + "-" + c.in + ".ppm");
    ASSERT_EQ(Run(dir_.File(c.in) + " " + out + " pbm_raw --method " + c.method), 0)
        << Text("err.txt");
    const test::RgbImage want = expected(dir_.File(c.in), c.ditherMethod, c.jpegDither);
    std::string where;
    EXPECT_EQ(test::CountDifferentPixels(Decode(out), want, &where), 0) << where;
    made.push_back(want);
  }
  // The methods make different pictures of one input, so a method that was not applied shows
  // (the "jpeg" row of the PPM file is the settings' Quick again).
  for (size_t i = 0; i < std::size(cases); ++i)
    for (size_t j = i + 1; j < std::size(cases); ++j)
      if (std::string(cases[i].in) == cases[j].in && j != 5) {
        EXPECT_GT(test::CountDifferentPixels(made[i], made[j]), 0) << i << " " << j;
      }
  PublishSettings(Settings{});
  EXPECT_EQ(Run("a b gif --method fast"), 2);
  EXPECT_NE(Text("err.txt").find("--method takes quick, best, slow, gray, fine or jpeg"),
            std::string::npos);
}

TEST_F(PixconvertTest, FailuresNameTheFileAndTheCause) {
  // An output folder that does not exist.
  const std::string out = dir_.File("missing/out.gif");
  EXPECT_EQ(Run(dir_.File("in.bmp") + " " + out + " gif"), 1);
  std::string err = Text("err.txt");
  EXPECT_NE(err.find(out + "\nNo such file or directory"), std::string::npos) << err;
  EXPECT_NE(err.find("pixconvert: " + out + " was not written"), std::string::npos) << err;
  // An input that cannot be opened: the system's reason, and nothing is written.
  EXPECT_EQ(Run(dir_.File("nothing.gif") + " " + dir_.File("x.gif") + " gif"), 1);
  EXPECT_EQ(Text("err.txt"), "pixconvert: " + dir_.File("nothing.gif") +
                                 ": No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.gif")));
  // A file that is no picture is not converted into the built-in one, and no question that
  // nobody can answer is printed.
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("text.txt"), {'h', 'e', 'l', 'l', 'o', '\n'}));
  EXPECT_EQ(Run(dir_.File("text.txt") + " " + dir_.File("y.gif") + " gif"), 1);
  EXPECT_EQ(Text("err.txt"), "pixconvert: " + dir_.File("text.txt") +
                                 ": the picture format was not recognised\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("y.gif")));
}

// Output into a pipe whose reader has gone is a write error like any other, not a silent end by
// SIGPIPE.
TEST_F(PixconvertTest, APipeWithoutAReaderIsAWriteError) {
  const std::string program = std::string(PIXAVUE_BINARY_DIR) + "/pixconvert";
  EXPECT_EQ(test::RunIntoClosedPipe("PIXAVUEINI=" + dir_.File("config") + " " + program + " " +
                                    dir_.File("in.bmp") + " /dev/stdout gif 2>" +
                                    dir_.File("err.txt")),
            1);
  const std::string err = Text("err.txt");
  EXPECT_NE(err.find("/dev/stdout\nBroken pipe"), std::string::npos) << err;
  EXPECT_NE(err.find("pixconvert: /dev/stdout was not written"), std::string::npos) << err;
}

TEST_F(PixconvertTest, UsageHelpAndVersion) {
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(Text("out.txt").find("Usage: pixconvert IN OUT WORD"), std::string::npos);
  EXPECT_EQ(Run("--version"), 0);
  EXPECT_EQ(Text("out.txt"), "Pixavue V1.22a\n");
  const char* kBad[] = {"", "a b", "a b bmp", "a b gif --quality 0", "a b gif --colors red",
                        "a b gif --quality", "a b gif --fast", "a b c d", "a b gif --landscape",
                        "a b gif --method none", "a b gif --size 0", "a b gif --size 32769",
                        "a b gif --size x"};
  for (const char* args : kBad) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(Text("err.txt").find("Usage: pixconvert"), std::string::npos);
  }
}

// --size shrinks to fit (proportions kept, the colours of each area averaged) and leaves smaller
// pictures alone; --method picks the reduction of the averaged colours.
TEST_F(PixconvertTest, SizeAndMethod) {
  ASSERT_EQ(Run("--size 20 --method gray " + dir_.File("in.bmp") + " " + dir_.File("t.png") + " png"), 0)
      << Text("err.txt");
  const test::RgbImage small = Decode(dir_.File("t.png"));
  EXPECT_EQ(small.width, 20);
  EXPECT_EQ(small.height, 15);
  EXPECT_TRUE(Grey(small, false));
  ASSERT_EQ(Run("--size 100 " + dir_.File("in.bmp") + " " + dir_.File("same.png") + " png"), 0);
  EXPECT_EQ(test::CountDifferentPixels(Decode(dir_.File("same.png")), original_), 0);
}

// EPS: the picture at 144 pixels an inch, centred on the letter page (turned in landscape), as
// Ghostscript draws it at 144 dpi.
TEST_F(PixconvertTest, WritesEpsWithThePrintingStartLayout) {
  PIXAVUE_REQUIRE_TOOL("gs");
  for (const char* flags : {"", " --eps-compress --eps-preview", " --landscape --eps-compress"}) {
    SCOPED_TRACE(flags);
    const std::string out = dir_.File("a.eps");
    ASSERT_EQ(Run(dir_.File("in.bmp") + " " + out + " eps" + flags), 0) << Text("err.txt");
    const std::string text = Text("a.eps");
    const bool landscape = std::string(flags).find("landscape") != std::string::npos;
    int x1, y1, x2, y2;
    const size_t at = text.find("%%BoundingBox: ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(text.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &x1, &y1, &x2, &y2), 4);
    // 40 x 30 pixels are 20 x 15 points, in the middle of the 612 x 792 page.
    EXPECT_EQ(x2 - x1, landscape ? 15 : 20);
    EXPECT_EQ(y2 - y1, landscape ? 20 : 15);
    EXPECT_NEAR((x1 + x2) / 2.0, 306, 1);
    EXPECT_NEAR((y1 + y2) / 2.0, 396, 1);
    test::RgbImage page;
    std::string error;
    ASSERT_TRUE(test::DecodeWithTool("gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=letter "
                                     "-dFIXEDMEDIA -sDEVICE=ppmraw -r144 -sOutputFile=- " + out,
                                     page, &error))
        << error;
    test::RgbImage got;
    got.width = 2 * (x2 - x1);
    got.height = 2 * (y2 - y1);
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x)
        for (int c = 0; c < 3; ++c)
          got.rgb.push_back(page.rgb[(static_cast<size_t>(2 * (792 - y2) + y) * page.width +
                                      2 * x1 + x) * 3 + c]);
    test::RgbImage want = original_;
    if (landscape) {
      // Turned counter-clockwise: page row r is picture column 39 - r, from its top down.
      want.width = 30;
      want.height = 40;
      for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 30; ++c)
          for (int k = 0; k < 3; ++k)
            want.rgb[(r * 30 + c) * 3 + k] = original_.rgb[(c * 40 + 39 - r) * 3 + k];
    }
    std::string where;
    EXPECT_EQ(test::CountDifferentPixels(got, want, &where), 0) << where;
  }
}

// Runs share nothing but the settings file, which none of them writes: many at once all
// succeed, and the settings folder stays as it was.
TEST_F(PixconvertTest, ManyConversionsRunAtOnce) {
  std::string script = "for i in 0 1 2 3 4 5 6 7 8 9 10 11; do PIXAVUEINI=" + dir_.File("config") +
                       " " + std::string(PIXAVUE_BINARY_DIR) + "/pixconvert " + dir_.File("in.bmp") +
                       " " + dir_.File("p") + "$i.gif gif & done; fail=0; for j in $(jobs -p); do "
                       "wait $j || fail=1; done; exit $fail";
  const int status = std::system(("timeout 60 bash -c '" + script + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(test::CountDifferentPixels(Decode(dir_.File("p" + std::to_string(i) + ".gif")),
                                         original_),
              0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.File("config")));
}

// The tools start without the GUI libraries: Qt is loaded only with the canvas library, when a
// metafile is read.
TEST_F(PixconvertTest, ToolsLinkNoQt) {
  for (const char* tool : {"pixconvert", "pixdump"}) {
    SCOPED_TRACE(tool);
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(test::RunTool("ldd " + std::string(PIXAVUE_BINARY_DIR) + "/" + tool, out, &error))
        << error;
    const std::string libraries(out.begin(), out.end());
    EXPECT_NE(libraries.find("libjpeg"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
  }
}

// libtiff, libspng, libexif and zlib are opened only by a conversion that needs them, so that a
// JPEG to GIF conversion starts like djpeg. The dynamic loader names every library it opens.
TEST_F(PixconvertTest, OpensTheFormatLibrariesOnlyWhenAFileNeedsThem) {
  for (const char* made : {"in.jpg jpeg", "in.tif tiff_lzw", "in.png png"})
    ASSERT_EQ(Run(dir_.File("in.bmp") + " " + dir_.File(made)), 0) << made << Text("err.txt");
  // The JPEG again with an EXIF block (APP1) that holds an Orientation of 1.
  std::vector<uint8_t> jpeg = test::ReadFileBytes(dir_.File("in.jpg"));
  const std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0,
                                     8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                     0, 0, 0, 0};
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("exif.jpg"), jpeg));

  const std::string tiff = std::string("file=") + PIXAVUE_TIFF_SONAME;
  const std::string spng = std::string("file=") + PIXAVUE_SPNG_SONAME;
  const std::string exif = std::string("file=") + PIXAVUE_EXIF_SONAME;
  const std::string zlib = std::string("file=") + PIXAVUE_ZLIB_SONAME;
  const struct {
    const char* in;
    std::vector<std::string> opened, notOpened;
  } kCases[] = {
      {"in.jpg", {}, {tiff, spng, exif, zlib}},
      {"exif.jpg", {exif}, {tiff, spng, zlib}},
      {"in.tif", {tiff}, {spng, exif}},
      {"in.png", {spng, zlib}, {tiff, exif}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    const std::string out = dir_.File(std::string(c.in) + ".gif");
    const std::string cmd = "PIXAVUEINI=" + dir_.File("config") + " LD_DEBUG=files " +
                            std::string(PIXAVUE_BINARY_DIR) + "/pixconvert " + dir_.File(c.in) +
                            " " + out + " gif 2>" + dir_.File("loaded.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Text("loaded.txt");
    const std::string loaded = Text("loaded.txt");
    EXPECT_NE(loaded.find("file=libjpeg"), std::string::npos) << loaded;  // the output is read
    for (const std::string& library : c.opened) EXPECT_NE(loaded.find(library), std::string::npos) << library;
    for (const std::string& library : c.notOpened) EXPECT_EQ(loaded.find(library), std::string::npos) << library;
    const test::RgbImage converted = Decode(out);
    EXPECT_EQ(converted.width, 40);
    EXPECT_EQ(converted.height, 30);
  }
}

}  // namespace
}  // namespace pixavue
