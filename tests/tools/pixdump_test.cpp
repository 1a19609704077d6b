// pixdump, run as a program: the picture on standard output, one summary line on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/bmp_writer.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// Runs the built pixdump program as a child process, sending its standard output to out.ppm and
// its standard error to err.txt in a scratch folder, which each test then reads.
class PixdumpTest : public test::PixavueTest {
 protected:
  // PIXAVUEINI is removed from the child's environment so a setting outside the test cannot change
  // the run, and timeout ends the run after 20 seconds with status 124.
  int Run(const std::string& file) {
    std::string program = std::string(PIXAVUE_BINARY_DIR) + "/pixdump";
    std::string cmd = "env -u PIXAVUEINI timeout 20 " + program + " '" + file + "' >" + dir_.File("out.ppm") +
                      " 2>" + dir_.File("err.txt");
    int status = std::system(cmd.c_str());
    // A child ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // If err.txt cannot be opened, the stream yields nothing and the result is an empty string.
  std::string Err() {
    std::ifstream in(dir_.File("err.txt"));
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all;
  }
  test::ScratchDir dir_;
};

TEST_F(PixdumpTest, WritesThePictureAndOneSummaryLine) {
  PIXAVUE_REQUIRE_TESTDATA();
  ASSERT_EQ(Run(test::TestDataPath("gif/giflib_porsche.gif")), 0);
  test::RgbImage out, ref;
  ASSERT_TRUE(test::ReadPpm(dir_.File("out.ppm"), out));
  ASSERT_TRUE(test::ReadPpm(test::TestDataPath("gif/giflib_porsche.gif.ref.ppm"), ref));
  EXPECT_EQ(test::CountDifferentPixels(out, ref), 0);
  std::string err = Err();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // rfind with start 0 can only match at position 0, so comparing the result with 0 checks that
  // the text begins with the prefix.
  EXPECT_EQ(err.rfind("320\t200\t", 0), 0u) << err;
  EXPECT_NE(err.find("\tGIF87, (6144 bytes)\t"), std::string::npos) << err;
}

TEST_F(PixdumpTest, AFileThatCannotBeReadGivesTheBuiltInPictureAndSaysWhy) {
  // The file begins with the BMP signature but stops after four bytes, so the expected message is
  // the read failure rather than an unrecognised format.
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("bad.bmp"), {'B', 'M', 0, 0}));
  const std::string missing = dir_.File("missing.bmp");
  struct Case {
    std::string path, why, note;
  } cases[] = {
      {dir_.File("bad.bmp"), ": the picture could not be read", "Problem loading "},
      {missing, ": No such file or directory", "FIle " + missing + " not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Run(c.path), 1);
    // Both lines are checked in one prefix: the error line ends with a newline, and the summary
    // line after it starts with the built-in picture's 320, 200 and 16, then an empty field, then
    // the note.
    EXPECT_EQ(Err().rfind("pixdump: " + c.path + c.why + "\n320\t200\t16\t\t" + c.note, 0), 0u)
        << Err();
    test::RgbImage out;
    EXPECT_TRUE(test::ReadPpm(dir_.File("out.ppm"), out));
    EXPECT_EQ(out.width, 320);
  }
}

TEST_F(PixdumpTest, ALongNameOpensThatFileAndNoOtherWithTheSameBeginning) {
  // The named file lies deeper than 251 characters; a different picture is named by the
  // first 251 characters of its path.
  std::string deep = dir_.path();
  while (deep.size() < 240) deep += "/" + std::string(40, 'd');
  // Each pass of the loop adds 41 characters until the folder path reaches 240, and the file part
  // adds 65 more, so the name is at least 305 characters long.
  std::filesystem::create_directories(deep);
  const std::string name = deep + "/" + std::string(60, 'p') + ".bmp";
  ASSERT_GT(name.size(), 251u);
  // Only the first two entries of the colour table are set, and the same table serves red, green
  // and blue; every pixel uses entry 1.
  uint8_t rgb[256] = {0, 200};
  std::vector<uint8_t> px(7 * 5, 1);
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveWinBmp; });
  ASSERT_EQ(WriteBMP(name.c_str(), px.data(), 7, 5, rgb, rgb, rgb, 2, *SettingsSnapshot()), 0);
  // The two pictures differ in size, 7 by 5 against 3 by 2, so the width and height in the summary
  // line show which file was opened.
  ASSERT_EQ(WriteBMP(name.substr(0, 251).c_str(), px.data(), 3, 2, rgb, rgb, rgb, 2,
                     *SettingsSnapshot()), 0);
  ASSERT_EQ(Run(name), 0) << Err();
  EXPECT_EQ(Err().rfind("7\t5\t", 0), 0u) << Err();
}

TEST_F(PixdumpTest, SpecialFilesFailAtOnceSayingWhatTheyAre) {
  ASSERT_EQ(mkfifo(dir_.File("pipe").c_str(), 0600), 0);
  struct Case {
    std::string path, what;
  } cases[] = {
      {dir_.File("pipe"), "a FIFO (named pipe)"},  // no writer: status 124 if it waited
      {"/dev/zero", "a character device"},
      {dir_.path(), "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Exit status 1 rather than 124 shows that each open returned at once instead of waiting until
    // the timeout.
    EXPECT_EQ(Run(c.path), 1);
    EXPECT_NE(Err().find(c.path + " is " + c.what + ", not a picture file"), std::string::npos)
        << Err();
  }
}

// Opening never runs code: a script or REXX macro is a file of unknown format to the tools; an
// X11 bitmap that begins with a C comment, as the X distribution ships them, is a picture.
TEST_F(PixdumpTest, ScriptsAreNoPicturesButCommentedX11BitmapsAre) {
  // The macro would create this marker file through the shell if it were ever run.
  const std::string marker = dir_.File("ran");
  const std::string macro = "/* */\naddress system 'touch " + marker + "'\n";
  const std::string script = "PixScript\nexit\n";
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("m.rex"), std::vector<uint8_t>(macro.begin(), macro.end())));
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("s.pix"), std::vector<uint8_t>(script.begin(), script.end())));
  for (const char* name : {"m.rex", "s.pix"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(dir_.File(name)), 1);
    EXPECT_EQ(Err().rfind("pixdump: " + dir_.File(name) + ": the picture format was not recognised", 0),
              0u)
        << Err();
  }
  // The marker's absence shows that neither file was executed while it was being opened.
  EXPECT_FALSE(std::filesystem::exists(marker));
  const std::string xbm =
      "/* Copyright the X Consortium */\n#define b_width 3\n#define b_height 2\n"
      "static char b_bits[] = {0x05, 0x02};\n";
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("b.xbm"), std::vector<uint8_t>(xbm.begin(), xbm.end())));
  ASSERT_EQ(Run(dir_.File("b.xbm")), 0) << Err();
  test::RgbImage out;
  ASSERT_TRUE(test::ReadPpm(dir_.File("out.ppm"), out));
  ASSERT_EQ(out.width, 3);
  ASSERT_EQ(out.height, 2);
  // Set bits are black: the top row black, white, black; the bottom row white, black, white.
  const std::vector<uint8_t> black(3, 0), white(3, 255);
  // Pixels are three bytes each in row order, so at width 3, indices 3 and 4 are the first and
  // middle pixels of the bottom row.
  auto pixel = [&](int i) { return std::vector<uint8_t>(out.rgb.begin() + 3 * i, out.rgb.begin() + 3 * i + 3); };
  EXPECT_EQ(pixel(0), black);
  EXPECT_EQ(pixel(1), white);
  EXPECT_EQ(pixel(4), black);
  EXPECT_EQ(pixel(3), white);
}

}  // namespace
}  // namespace pixavue
