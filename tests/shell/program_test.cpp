#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "core/app_paths.h"
#include "shell/loader.h"
#include "shell/program.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

TEST(RecognizeFormat, TheFourteenTestsInOrder) {
  struct Case {
    std::vector<uint8_t> bytes;
    int state;
  } cases[] = {
      {{'G', 'I', 'F', '8', '7', 'a', 1, 2}, kFormatGif},
      {{'G', 'I', 'F', '8', '9', 'a'}, kFormatGif},
      {{'G', 'I', 'F', '8'}, kFormatUnknown},
      {{0, 0, 0, 0xA8, 0xA8}, kFormatMetafile},  // before the Targa test
      {{'V', 'I', 'E', 'W'}, kFormatView},
      {{'W', 'E', 'I', 'V'}, kFormatView},
      {{'P', '4'}, kFormatPnm},
      {{'P', '7'}, kFormatUnknown},
      {{'#', 'd', 'e', 'f', 'i', 'n', 'e'}, kFormatX11},
      {{0x59, 0xA6, 0x6A, 0x95}, kFormatSun},
      {{0x59, 0x26, 0x6A, 0x15}, kFormatSun},
      {{0x95, 0x6A, 0xA6, 0x59}, kFormatSun},  // header stored little-endian
      {{0x52, 0xCC}, kFormatUtahRle},
      {{0xFF, 0xD8, 0xFF}, kFormatJpeg},
      {{'M', 'M'}, kFormatTiff},
      {{'I', 'I'}, kFormatTiff},
      {{'B', 'M'}, kFormatBmp},
      {{'B', 'A'}, kFormatBmp},
      {{0x0A, 5}, kFormatPcx},
      {{0x0A, 6}, kFormatUnknown},
      {{0, 0, 2}, kFormatTarga},
      {{26, 0, 2}, kFormatUnknown},  // Targa with an identification field
  };
  for (const Case& c : cases) {
    uint8_t b[8] = {};
    std::copy(c.bytes.begin(), c.bytes.end(), b);
    EXPECT_EQ(RecognizeFormat(b), c.state) << "first byte " << int(b[0]);
  }
}

TEST(CommandLine, FormsOfTheArguments) {
  using M = CommandLine::Mode;
  EXPECT_EQ(ParseCommandLine({}, "/pics").mode, M::Normal);
  CommandLine one = ParseCommandLine({"photo.gif"}, "/pics");
  EXPECT_EQ(one.mode, M::OpenFile);
  EXPECT_EQ(one.file, "/pics/photo.gif");
  EXPECT_EQ(ParseCommandLine({"photo.gif"}, "/").file, "/photo.gif");
  EXPECT_EQ(ParseCommandLine({"/abs/photo.gif"}, "/pics").file, "/abs/photo.gif");
  EXPECT_EQ(ParseCommandLine({"../photo.gif"}, "/pics").file, "/pics/../photo.gif");
  CommandLine batch = ParseCommandLine({"-bs", "in.gif", "out.bmp"}, "/pics");
  EXPECT_EQ(batch.mode, M::Batch);
  EXPECT_TRUE(batch.slow);
  EXPECT_EQ(batch.input, "in.gif");
  EXPECT_EQ(batch.output, "out.bmp");
  EXPECT_FALSE(ParseCommandLine({"-b", "in.gif", "out.bmp"}, "/").slow);
  EXPECT_EQ(ParseCommandLine({"-x", "a", "b"}, "/").mode, M::Normal);
  EXPECT_EQ(ParseCommandLine({"-b", "in.gif"}, "/").mode, M::Normal);
}

TEST(ProgramPaths, FromPixavueIniOrBesideTheProgramOrTheConfigFolder) {
  test::ScratchDir dir;
  setenv("PIXAVUEINI", "/cfg", 1);
  ProgramPaths p = ComputeProgramPaths("/usr/bin/pixavue");
  EXPECT_EQ(p.settings, "/cfg/Pixavue.ini");
  EXPECT_EQ(p.palette, "/cfg/Pixavue.pal");
  EXPECT_EQ(p.ditherTable, "/cfg/Pixavue.dth");
  EXPECT_EQ(p.pipeList, "/cfg/Pixavue.pip");
  unsetenv("PIXAVUEINI");
  p = ComputeProgramPaths("/apps/VIEW.EXE");
  EXPECT_EQ(p.settings, "/apps/VIEW.ini");
  EXPECT_EQ(p.palette, "/apps/VIEW.pal");
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  p = ComputeProgramPaths("/usr/bin/pixavue");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(p.settings, dir.path() + "/pixavue/Pixavue.ini");
  EXPECT_EQ(p.ditherTable, dir.path() + "/pixavue/Pixavue.dth");
  struct stat st;
  EXPECT_EQ(stat((dir.path() + "/pixavue").c_str(), &st), 0);  // created on first start
}

TEST(ReplaceExtension, OnlyTheFileNamePartCounts) {
  EXPECT_EQ(ReplaceExtension("/a.b/c", ".ini"), "/a.b/c.ini");
  EXPECT_EQ(ReplaceExtension("/a/c.exe", ".ini"), "/a/c.ini");
}

}  // namespace
}  // namespace pixavue
