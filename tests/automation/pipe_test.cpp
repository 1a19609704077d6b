// Pipes: the pipe list, the command line split before "$in"/"$out" are put in, and whole runs
// through real netpbm filters, a missing program, a program that is stopped, command lines with
// shell characters, and programs whose output is no picture.
#include "automation/pipe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

namespace pixavue {
namespace {

// Each case pairs a pipe-list text with the entries ParsePipeList returns. Blank lines stay as
// empty entries. A trailing piece with no line feed counts only when longer than 5 characters, so
// "last5" is dropped and "last-6" kept. A 250-character line is dropped whole while its
// 249-character neighbour and the line after it survive, so the length limit lies between those
// two.
TEST(PipeList, EntriesAndTheLastLine) {
  struct Case {
    std::string text;
    std::vector<std::string> entries;
  } cases[] = {
      {"pnminvert\n\npnmflip -lr\n", {"pnminvert", "", "pnmflip -lr"}},
      {"a\nlast5", {"a"}},                // text after the last line feed: kept only when
      {"a\nlast-6", {"a", "last-6"}},     // longer than 5 characters
      {"", {}},
      {std::string(249, 'x') + "\n" + std::string(250, 'y') + "\nok\n",
       {std::string(249, 'x'), "ok"}},    // an entry too long to hold is left out whole
  };
  // The streamed text names the failing case, since the loop would otherwise report only the
  // shared assertion.
  for (const Case& c : cases) EXPECT_EQ(ParsePipeList(c.text), c.entries) << c.text;
}

// Writing then reading must give back the same entries, the empty one included, because each entry
// becomes exactly one line.
TEST(PipeList, WriteAndReadBack) {
  test::ScratchDir dir;
  const std::vector<std::string> entries = {"pnminvert", "", "ppmtopgm $in"};
  ASSERT_TRUE(WritePipeList(dir.File("Pixavue.pip"), entries));
  // "pnminvert\n" is 10 bytes, the empty entry's "\n" is 1, and "ppmtopgm $in\n" is 13, so the
  // file holds 24 bytes.
  EXPECT_EQ(test::ReadFileBytes(dir.File("Pixavue.pip")).size(), 24u);  // "%s\n" each
  EXPECT_EQ(ReadPipeList(dir.File("Pixavue.pip")), entries);
  // A missing list reads as an empty list rather than as an error.
  EXPECT_TRUE(ReadPipeList(dir.File("missing.pip")).empty());
  // WritePipeList creates no folders, so a path under a folder that does not exist makes it report
  // failure.
  EXPECT_FALSE(WritePipeList(dir.File("no/such/folder/Pixavue.pip"), entries));
}

// The line is split on blanks before $in and $out are put in, so the space inside "/tmp/my
// dir/..." stays within one argument. Each placeholder is replaced once, at its first occurrence,
// even inside a word ("-o=$out"); the second "$in" stays literal. A flag is true only when its
// placeholder is absent, so a program without $in reads the picture on standard input. Shell
// characters become plain arguments.
TEST(PipeCommandLine, SplitFirstThenSubstitute) {
  const std::string in = "/tmp/my dir/pixpipeA";
  const std::string out = "/tmp/my dir/pixpipeB";
  struct Case {
    const char* line;
    std::vector<std::string> argv;
    bool stdinFromInput, stdoutToOutput;
  } cases[] = {
      {"pnminvert", {"pnminvert"}, true, true},
      {"  pnmflip   -lr ", {"pnmflip", "-lr"}, true, true},
      {"cp $in $out", {"cp", in, out}, false, false},
      {"ppmtopgm $in", {"ppmtopgm", in}, false, true},
      {"prog -o=$out $in $in", {"prog", "-o=" + out, in, "$in"}, false, false},
      {"prog ;rm -rf x $(touch y) `id` | cat",
       {"prog", ";rm", "-rf", "x", "$(touch", "y)", "`id`", "|", "cat"}, true, true},
      {"$in", {"$in"}, true, true},  // the program itself is never replaced
  };
  for (const Case& c : cases) {
    PipeCommand command;
    // ASSERT ends the test at the first line that cannot be prepared, so later cases never run on
    // a half-filled command.
    ASSERT_TRUE(PreparePipeCommand(c.line, in, out, command)) << c.line;
    EXPECT_EQ(command.argv, c.argv) << c.line;
    EXPECT_EQ(command.stdinFromInput, c.stdinFromInput) << c.line;
    EXPECT_EQ(command.stdoutToOutput, c.stdoutToOutput) << c.line;
  }
  PipeCommand command;
  // A line of blanks and tabs names no program, so preparation fails instead of producing an empty
  // argv.
  EXPECT_FALSE(PreparePipeCommand(" \t ", in, out, command));
}

// A pipe host with a fixed dialog answer and a small picture: 3 x 2, three colours.
class FakePipeHost : public PipeHost {
 public:
  // Builds a 3 x 2 indexed picture whose 6 bytes are palette indexes, one per pixel, with the
  // bottom row stored first.
  FakePipeHost() {
    const uint8_t pixels[] = {0, 1, 2,   // bottom row
                              2, 2, 0};  // top row
    picture_.pixels = Block::Adopt(static_cast<uint8_t*>(std::malloc(6)), 6);
    std::memcpy(picture_.pixels.data(), pixels, 6);
    picture_.width = 3;
    picture_.height = 2;
    picture_.colorCount = 3;
    const uint8_t rgb[3][3] = {{255, 0, 0}, {0, 255, 0}, {10, 20, 200}};
    // Only palette entries 0 to 2 are set, the three indexes the pixels use.
    for (int i = 0; i < 3; ++i) {
      picture_.red[i] = rgb[i][0];
      picture_.green[i] = rgb[i][1];
      picture_.blue[i] = rgb[i][2];
    }
  }
  // Begin and end are recorded in order so tests can check that they bracket every run, including
  // failed and cancelled ones.
  void BeginPipes() override { events.push_back("begin"); }
  void EndPipes() override { events.push_back("end"); }
  // Hands back the preset choice; returning dialogRuns as false behaves like a cancelled dialog.
  bool RunPipeDialog(PipeChoice& c) override {
    c = choice;
    return dialogRuns;
  }
  // Each call builds a fresh pixel buffer, so whatever the pipe does to its copy leaves picture_
  // as the original. All 256 palette entries are copied.
  bool CopyPicture(IndexedPicture& out) override {
    out.pixels = Block::Adopt(static_cast<uint8_t*>(std::malloc(6)), 6);
    std::memcpy(out.pixels.data(), picture_.pixels.data(), 6);
    out.width = picture_.width;
    out.height = picture_.height;
    out.colorCount = picture_.colorCount;
    std::memcpy(out.red, picture_.red, 256);
    std::memcpy(out.green, picture_.green, 256);
    std::memcpy(out.blue, picture_.blue, 256);
    return true;
  }
  // Marks that a result arrived and expands it to RGB for pixel-by-pixel comparison; the settings
  // are not used.
  void InstallPicture(IndexedPicture& p, const Settings&) override {
    installed = true;
    result = test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
  }
  // Expands the untouched picture with the same helper, so expected results can be derived from it
  // with Inverted or Mirrored.
  test::RgbImage Original() const {
    return test::ExpandPicture(picture_.pixels.data(), 3, 2, picture_.red, picture_.green,
                               picture_.blue);
  }

  PipeChoice choice;
  bool dialogRuns = true;
  // Run resets this before each call, so it shows only whether that run installed a picture.
  bool installed = false;
  test::RgbImage result;
  std::vector<std::string> events;

 private:
  IndexedPicture picture_;
};

class PipeRunTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    // The runs call real netpbm filters, so without them the test is skipped instead of failing.
    if (access("/usr/bin/pnminvert", X_OK) != 0) GTEST_SKIP() << "netpbm is not installed";
    // The temporary files go to a folder of the test's own, to see that they are removed.
    const char* old = std::getenv("TEMP");
    // Whether TEMP was set is kept apart from its text, so TearDown can tell an unset variable
    // from an empty one and restore either.
    oldTemp_ = old ? old : "";
    hadTemp_ = old != nullptr;
    setenv("TEMP", temp_.path().c_str(), 1);
  }
  void TearDown() override {
    // TEMP is restored before the base teardown, so later tests see the environment they started
    // with.
    if (hadTemp_) setenv("TEMP", oldTemp_.c_str(), 1); else unsetenv("TEMP");
    PixavueTest::TearDown();
  }
  // Every call checks that the temporary folder is empty afterwards. Removing the temporary files
  // is required whether the run succeeded, failed or was stopped.
  int Run(const std::string& line, PipeFormat format = PipeFormat::kPpm) {
    host_.choice = {line, format, true};
    host_.installed = false;
    int result = RunPipe(host_, control_);
    EXPECT_TRUE(std::filesystem::is_empty(temp_.path())) << "temporary files left behind";
    return result;
  }
  // Only messages titled "Pipe Error" are gathered, so other boxes shown during a run do not
  // disturb the comparisons.
  std::vector<std::string> PipeErrors() { return MessageTexts("Pipe Error"); }

  FakePipeHost host_;
  WorkerControl control_;
  test::ScratchDir temp_;
  test::ScratchDir work_;
  std::string oldTemp_;
  bool hadTemp_ = false;
};

// Inverts each channel against 255, so (10, 20, 200) becomes (245, 235, 55).
test::RgbImage Inverted(test::RgbImage image) {
  for (uint8_t& v : image.rgb) v = static_cast<uint8_t>(255 - v);
  return image;
}

// Pixel x takes the colour of pixel width - 1 - x in the same row; for the 3-wide picture columns
// 0 and 2 swap and column 1 stays.
test::RgbImage Mirrored(const test::RgbImage& image) {
  test::RgbImage out = image;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c)
        out.rgb[(y * image.width + x) * 3 + c] =
            image.rgb[(y * image.width + image.width - 1 - x) * 3 + c];
  return out;
}

// Neither line names $in or $out, so both filters read the picture on standard input and write the
// result to standard output.
TEST_F(PipeRunTest, NetpbmFiltersThroughStandardInputAndOutput) {
  EXPECT_EQ(Run("pnminvert"), 0);
  ASSERT_TRUE(host_.installed);
  EXPECT_EQ(test::CountDifferentPixels(host_.result, Inverted(host_.Original())), 0);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"begin", "end"}));

  // The same host is reused; Run clears installed, so this check concerns only the flip.
  EXPECT_EQ(Run("pnmflip -lr"), 0);
  ASSERT_TRUE(host_.installed);
  EXPECT_EQ(test::CountDifferentPixels(host_.result, Mirrored(host_.Original())), 0);
  EXPECT_TRUE(PipeErrors().empty());
}

TEST_F(PipeRunTest, InAndOutAsArguments) {
  // $in as an argument, the result on standard output: grey (11 r + 16 g + 5 b) / 32 as
  // ppmtopgm computes it (netpbm's own weights, so compare loosely).
  EXPECT_EQ(Run("ppmtopgm $in"), 0);
  ASSERT_TRUE(host_.installed);
  // Every expanded pixel must have equal red, green and blue channels, which proves the grey
  // conversion happened without fixing exact values.
  for (size_t i = 0; i < host_.result.rgb.size(); i += 3) {
    EXPECT_EQ(host_.result.rgb[i], host_.result.rgb[i + 1]);
    EXPECT_EQ(host_.result.rgb[i], host_.result.rgb[i + 2]);
  }
  // Both as arguments, neither standard handle redirected.
  EXPECT_EQ(Run("cp $in $out", PipeFormat::kPgm), 0);
  ASSERT_TRUE(host_.installed);
  // PGM: (255, 0, 0) (bottom left) is handed over as grey (11 x 255) / 32 = 87, and
  // (10, 20, 200) (top left) as (110 + 320 + 1000) / 32 = 44.
  EXPECT_EQ(host_.result.rgb[9], 87);
  EXPECT_EQ(host_.result.rgb[10], 87);
  EXPECT_EQ(host_.result.rgb[0], 44);
  // PBM is two-level, so even cat's unchanged copy can only come back as black or white pixels.
  EXPECT_EQ(Run("cat", PipeFormat::kPbm), 0);
  ASSERT_TRUE(host_.installed);
  for (uint8_t v : host_.result.rgb) EXPECT_TRUE(v == 0 || v == 255);
}

// A missing program gives result 1, no picture and one message carrying the system's error text.
// Begin and end are still paired.
TEST_F(PipeRunTest, ProgramThatDoesNotExist) {
  EXPECT_EQ(Run("no-such-pixavue-filter -x"), 1);
  EXPECT_FALSE(host_.installed);
  EXPECT_EQ(PipeErrors(), (std::vector<std::string>{
                              "Couldn't start program no-such-pixavue-filter, error No such "
                              "file or directory"}));
  EXPECT_EQ(host_.events, (std::vector<std::string>{"begin", "end"}));
}

// If a shell read these lines, victim would be removed or mark created. With plain arguments, cp
// and pnminvert get stray arguments and fail, so nothing is installed.
TEST_F(PipeRunTest, ShellCharactersAreOnlyArguments) {
  const std::string victim = work_.File("victim");
  const std::string mark = work_.File("mark");
  test::WriteFileBytes(victim, {1});
  Run("cp $in $out ;rm " + victim + " $(touch " + mark + ") `touch " + mark + "`");
  Run("pnminvert ;rm -f " + victim + " | touch " + mark);
  EXPECT_TRUE(std::filesystem::exists(victim));
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_FALSE(host_.installed);
}

// All three outputs leave the old picture and give one message. The last is a PPM header claiming
// an enormous picture with no pixel data behind it.
TEST_F(PipeRunTest, OutputThatIsNoPictureKeepsTheOldOne) {
  g_warnings = false;  // the reader's own boxes; the pipe's message shows either way
  for (const char* line : {"echo garbage", "true", "echo P6 100000 100000 255"}) {
    // Messages are cleared for each line, so every line must produce its single message on its
    // own.
    platform_.Clear();
    EXPECT_EQ(Run(line), 0) << line;
    EXPECT_FALSE(host_.installed) << line;
    EXPECT_EQ(PipeErrors(), (std::vector<std::string>{"Couldn't read in piped info"})) << line;
  }
}

// The stopper polls for up to 500 x 10 ms, about 5 seconds, until the child's process group is
// published. It checks that the child leads that group, then asks for a stop. A stopped run
// returns 0, shows no message and clears the published group.
TEST_F(PipeRunTest, StoppedProgramEndsWithoutAMessage) {
  std::thread stopper([&] {
    // Wait until the program runs in a process group of its own, then stop.
    for (int i = 0; i < 500 && g_pipeChildGroup.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t group = g_pipeChildGroup.load();
    EXPECT_NE(group, 0);
    if (group) {
      EXPECT_EQ(getpgid(group), group);
    }
    control_.RequestStop();
  });
  // Without the stop this would wait a full minute.
  EXPECT_EQ(Run("sleep 60"), 0);
  stopper.join();
  EXPECT_FALSE(host_.installed);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_EQ(g_pipeChildGroup.load(), 0);
}

// Perl is set to ignore SIGTERM, so ending it needs SIGKILL after the stop request. The Perl code
// holds no blanks, so the blank-split keeps it as one argument after "-e". No $in appears, so
// standard input comes from /dev/null.
TEST_F(PipeRunTest, ProgramIgnoringTermIsKilled) {
  if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "no perl";
  WorkerControl control;
  PipeCommand command;
  ASSERT_TRUE(PreparePipeCommand("perl -e $SIG{TERM}='IGNORE';sleep(60)", "/dev/null", "/dev/null",
                                 command));
  std::atomic<pid_t> group{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    control.RequestStop();
  });
  // The stop callback is polled while the program runs, and the group pointer receives the child's
  // process group.
  PipeRunResult run = RunPipeProgram(command, "/dev/null", work_.File("out"),
                                     [&] { return control.StopRequested(); }, &group);
  stopper.join();
  EXPECT_EQ(run.status, PipeRunResult::Status::kStopped);
  EXPECT_TRUE(WIFSIGNALED(run.waitStatus));
  EXPECT_EQ(WTERMSIG(run.waitStatus), SIGKILL);
}

// A cancelled dialog starts no program and returns 0, yet begin and end are still called.
TEST_F(PipeRunTest, CancelledDialogRunsNothing) {
  host_.dialogRuns = false;
  EXPECT_EQ(Run("pnminvert"), 0);
  EXPECT_FALSE(host_.installed);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"begin", "end"}));
}

}  // namespace
}  // namespace pixavue
