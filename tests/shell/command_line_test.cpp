// How the built programs answer their command lines: help, version, mistakes, no display.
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

class CommandLineRunTest : public test::PixavueTest {
 protected:
  struct Result {
    int status = -1;  // exit status; 124 when it had to be stopped
    std::string out, err;
  };
  // Runs a built program (pixavue, pixconvert or pixdump) without a display, stopped after 20 s; `unset`
  // names more variables to remove ("-u NAME ...").
  Result Run(const std::string& program, const std::string& args, const std::string& unset = "",
             const std::string& settingsDir = "") {
    Result r;
    const std::string path = std::string(PIXAVUE_BINARY_DIR) + "/" + program;
    if (!std::filesystem::exists(path)) return r;
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + unset +
                      " PIXAVUEINI=" + (settingsDir.empty() ? dir_.File("cfg") : settingsDir) +
                      " timeout 20 " + path + " " + args + " >" +
                      dir_.File("out.txt") + " 2>" + dir_.File("err.txt") + " </dev/null";
    int status = std::system(cmd.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir_.File("out.txt"));
    r.err = Slurp(dir_.File("err.txt"));
    return r;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  bool Built() {
    return std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue") &&
           std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixdump");
  }
  test::ScratchDir dir_;
};

TEST_F(CommandLineRunTest, HelpVersionAndMistakesAreAnsweredWithoutStarting) {
  if (!Built()) GTEST_SKIP() << "the programs were not built";
  struct Case {
    const char* program;
    const char* args;
    int status;
    const char* out;  // what standard output begins with ("" = nothing)
    const char* err;  // what standard error begins with
  } cases[] = {
      {"pixavue", "--help", 0, "Usage: pixavue [FILE]\n", ""},
      {"pixavue", "-h", 0, "Usage: pixavue [FILE]\n", ""},
      {"pixavue", "--version", 0, "Pixavue V1.22a\n", ""},
      {"pixdump", "--help", 0, "Usage: pixdump FILE\n", ""},
      {"pixdump", "--version", 0, "Pixavue V1.22a\n", ""},
      {"pixconvert", "--help", 0, "Usage: pixconvert IN OUT WORD", ""},
      {"pixconvert", "--version", 0, "Pixavue V1.22a\n", ""},
      {"pixavue", "-b in.gif", 2, "", "pixavue: -b needs an input and an output file\nUsage: "},
      {"pixavue", "-bs", 2, "", "pixavue: -bs needs an input and an output file\nUsage: "},
      {"pixavue", "-b a b c", 2, "", "pixavue: -b needs an input and an output file\nUsage: "},
      {"pixavue", "-x a b", 2, "", "pixavue: too many arguments\nUsage: "},
      {"pixavue", "a.gif b.gif", 2, "", "pixavue: too many arguments\nUsage: "},
      {"pixavue", "--bogus", 2, "", "pixavue: unknown option --bogus\nUsage: "},
      {"pixdump", "", 2, "", "Usage: pixdump FILE\n"},
      {"pixdump", "a b", 2, "", "Usage: pixdump FILE\n"},
      {"pixdump", "--bogus", 2, "", "Usage: pixdump FILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    Result r = Run(c.program, c.args);
    EXPECT_EQ(r.status, c.status);
    if (std::string(c.args) == "--version") {
      EXPECT_EQ(r.out, c.out);  // one whole line
    } else if (*c.out) {
      EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out);
    } else {
      EXPECT_EQ(r.out, "");
    }
    if (*c.err) {
      EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err);
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // Nothing was started: not even the settings folder was made.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("cfg")));
}

TEST_F(CommandLineRunTest, WithoutADisplayOnlyBatchConversionRuns) {
  if (!Built()) GTEST_SKIP() << "the programs were not built";
  for (const char* args : {"", "picture.gif"}) {
    SCOPED_TRACE(args);
    Result r = Run("pixavue", args);
    EXPECT_EQ(r.status, 1);  // not 124: it did not wait for ever
    EXPECT_EQ(r.err.rfind("pixavue: no display found", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("pixavue -b IN OUT"), std::string::npos) << r.err;
  }
}

TEST_F(CommandLineRunTest, AMissingSettingsFolderIsMadeAndQtKeepsQuiet) {
  if (!Built()) GTEST_SKIP() << "the programs were not built";
  const std::vector<uint8_t> px(6 * 4, 1);
  uint8_t rgb[256] = {0, 200};
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveWinBmp; });
  ASSERT_EQ(WriteBMP(dir_.File("in.bmp").c_str(), px.data(), 6, 4, rgb, rgb, rgb, 2,
                     *SettingsSnapshot()), 0);
  const std::string cfg = dir_.File("new/cfg");
  Result r = Run("pixavue", "-b " + dir_.File("in.bmp") + " " + dir_.File("out.bmp"),
                 "-u XDG_RUNTIME_DIR", cfg);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir_.File("out.bmp")));
  EXPECT_EQ(std::filesystem::file_size(cfg + "/Pixavue.ini"), 2852u);
  EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pixavue
