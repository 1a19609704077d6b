/*
 * Checks the shell's start-up logic: how the first bytes of a file pick a format, how argument
 * lists become a CommandLine of one mode or another, where the settings, palette, dither table and
 * pipe list files are placed, and how ReplaceExtension treats dots. Each case table is walked in
 * order, with its inputs echoed into failure messages. The paths test changes environment
 * variables and the current folder, and unsets the variables and goes back to the starting folder
 * before it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/app_paths.h"
#include "shell/loader.h"
#include "shell/program.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// The cases follow the order in which the tests are applied, so bytes that an earlier test would
// also match belong to the earlier format.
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
    // Each case is copied into eight zeroed bytes, so a short case like {'P', '4'} is read with
    // zeros after it and RecognizeFormat gets a full buffer.
    uint8_t b[8] = {};
    std::copy(c.bytes.begin(), c.bytes.end(), b);
    // The first byte is printed as a number because many cases begin with unprintable bytes.
    EXPECT_EQ(RecognizeFormat(b), c.state) << "first byte " << int(b[0]);
  }
}

TEST(CommandLine, FormsOfTheArguments) {
  using M = CommandLine::Mode;
  // Each case holds the arguments, the starting folder, the expected mode and the expected names;
  // the defaulted strings stay empty for modes that set none.
  struct Case {
    std::vector<std::string> args;
    std::string dir;
    M mode;
    std::string file = {}, input = {}, output = {};
  } cases[] = {
      {{}, "/pics", M::Normal},
      {{"photo.gif"}, "/pics", M::OpenFile, "/pics/photo.gif"},
      {{"photo.gif"}, "/", M::OpenFile, "/photo.gif"},
      {{"/abs/photo.gif"}, "/pics", M::OpenFile, "/abs/photo.gif"},
      {{"../photo.gif"}, "/pics", M::OpenFile, "/pics/../photo.gif"},
      {{"photo.gif"}, "", M::OpenFile, "photo.gif"},  // starting folder unknown: left as named
      {{"--", "-odd.gif"}, "/pics", M::OpenFile, "/pics/-odd.gif"},
      {{"-"}, "/pics", M::OpenFile, "/pics/-"},
      // Batch names are absolute before the settings' startup folder can apply.
      {{"-b", "in.gif", "out.bmp"}, "/pics", M::Batch, "", "/pics/in.gif", "/pics/out.bmp"},
      {{"-bs", "/a/in.gif", "sub/out.bmp"}, "/", M::Batch, "", "/a/in.gif", "/sub/out.bmp"},
      {{"-b", "/a/in.gif", "/b/out.bmp"}, "", M::Batch, "", "/a/in.gif", "/b/out.bmp"},
      {{"--help"}, "/", M::Help},
      {{"-h"}, "/", M::Help},
      {{"--version"}, "/", M::Version},
      // Malformed: usage and exit status 2 instead of a silent normal start.
      {{"-b", "in.gif"}, "/", M::Invalid},
      {{"-bs"}, "/", M::Invalid},
      {{"-b", "in.gif", "out.bmp", "more"}, "/", M::Invalid},
      {{"-b", "in.gif", "out.bmp"}, "", M::Invalid},  // relative names, folder unknown
      {{"-x", "a", "b"}, "/", M::Invalid},
      {{"a.gif", "-x"}, "/", M::Invalid},
      {{"--bogus"}, "/", M::Invalid},
      {{"a.gif", "b.gif"}, "/", M::SlideShow},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown + "in '" + c.dir + "'");
    // Names are joined to the folder without normalizing: "../photo.gif" in "/pics" becomes
    // "/pics/../photo.gif", and in "/" the join gives "/photo.gif" with no doubled slash. "--"
    // lets "-odd.gif" through as a name, and a lone "-" is a file too.
    CommandLine cl = ParseCommandLine(c.args, c.dir);
    EXPECT_EQ(cl.mode, c.mode);
    EXPECT_EQ(cl.file, c.file);
    EXPECT_EQ(cl.input, c.input);
    EXPECT_EQ(cl.output, c.output);
    // Only Invalid carries an error text; every other mode must leave it empty.
    EXPECT_EQ(cl.error.empty(), c.mode != M::Invalid) << cl.error;
  }
  // Two or more files: a slide show of them, every name made absolute, "--" before names
  // that begin with '-'.
  CommandLine show = ParseCommandLine({"a.gif", "/b/c.png", "--", "-d.jpg", "--"}, "/pics");
  EXPECT_EQ(show.mode, M::SlideShow);
  EXPECT_EQ(show.files, (std::vector<std::string>{"/pics/a.gif", "/b/c.png", "/pics/-d.jpg",
                                                  "/pics/--"}));
  // In slide show mode the names go to `files` and `file` stays empty.
  EXPECT_TRUE(show.file.empty());
  // With no known folder the slide show names stay relative, as a single file does, while relative
  // batch names in that case make the line Invalid.
  EXPECT_EQ(ParseCommandLine({"x.gif", "y.gif"}, "").files,
            (std::vector<std::string>{"x.gif", "y.gif"}));
  // "-bs" differs from "-b" only by setting slow.
  EXPECT_TRUE(ParseCommandLine({"-bs", "a", "b"}, "/").slow);
  EXPECT_FALSE(ParseCommandLine({"-b", "a", "b"}, "/").slow);
}

TEST(ProgramPaths, FromPixavueIniOrBesideTheProgramOrTheConfigFolder) {
  test::ScratchDir dir;
  const std::string cfg = dir.File("cfg/sub");  // missing: made, as the folder of a first start
  // The last argument 1 overwrites any PIXAVUEINI already set.
  setenv("PIXAVUEINI", cfg.c_str(), 1);
  // With PIXAVUEINI set, all four files go into that folder under fixed names, whatever the
  // program path.
  ProgramPaths p = ComputeProgramPaths("/usr/bin/pixavue");
  EXPECT_EQ(p.settings, cfg + "/Pixavue.ini");
  EXPECT_EQ(p.palette, cfg + "/Pixavue.pal");
  EXPECT_EQ(p.ditherTable, cfg + "/Pixavue.dth");
  EXPECT_EQ(p.pipeList, cfg + "/Pixavue.pip");
  struct stat st;
  EXPECT_EQ(stat(cfg.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // A relative folder is taken against the current folder, which may change later.
  char* here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  setenv("PIXAVUEINI", "rel", 1);
  p = ComputeProgramPaths("/usr/bin/pixavue");
  // The test goes back before checking, so a failing expectation still leaves later tests in the
  // starting folder.
  EXPECT_EQ(chdir(here), 0);
  std::free(here);
  // "rel" was resolved against the scratch folder that was current at the call.
  EXPECT_EQ(p.settings, dir.File("rel/Pixavue.ini"));
  unsetenv("PIXAVUEINI");
  // With PIXAVUEINI unset, this program path gives files beside the program: "/apps/VIEW.EXE"
  // becomes "/apps/VIEW.ini".
  p = ComputeProgramPaths("/apps/VIEW.EXE");
  EXPECT_EQ(p.settings, "/apps/VIEW.ini");
  EXPECT_EQ(p.palette, "/apps/VIEW.pal");
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  // Here the files go under XDG_CONFIG_HOME/pixavue; the variable is unset right after the call so
  // that later tests do not see it.
  p = ComputeProgramPaths("/usr/bin/pixavue");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(p.settings, dir.path() + "/pixavue/Pixavue.ini");
  EXPECT_EQ(p.ditherTable, dir.path() + "/pixavue/Pixavue.dth");
  EXPECT_EQ(stat((dir.path() + "/pixavue").c_str(), &st), 0);  // created on first start
}

// The extension is searched only in the last path part: the ".b" of the folder "a.b" is left alone
// and ".ini" appended, while "c.exe" loses ".exe".
TEST(ReplaceExtension, OnlyTheFileNamePartCounts) {
  EXPECT_EQ(ReplaceExtension("/a.b/c", ".ini"), "/a.b/c.ini");
  EXPECT_EQ(ReplaceExtension("/a/c.exe", ".ini"), "/a/c.ini");
}

}  // namespace
}  // namespace pixavue
