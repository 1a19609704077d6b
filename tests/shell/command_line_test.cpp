// How the built programs answer their command lines: help, version, mistakes, no display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pwd.h>

#include <algorithm>
#include <thread>
#include <chrono>
#include <array>
#include <cstdlib>
#include <functional>
#include <set>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/bmp_writer.h"
#include "settings/settings.h"
#include "support/decode_tool.h"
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
      {"pixavue", "-x a b", 2, "", "pixavue: unknown option -x\nUsage: "},
      {"pixavue", "a.gif -x", 2, "", "pixavue: unknown option -x\nUsage: "},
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

TEST_F(CommandLineRunTest, WithoutADisplayOnlyBatchConversionAndScriptsRun) {
  if (!Built()) GTEST_SKIP() << "the programs were not built";
  // A picture, a slide show, and a file that only looks like a script by its name.
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("not-a-script.pix"), {'G', 'I', 'F', '8', '9', 'a'}));
  const std::string notScript = dir_.File("not-a-script.pix");
  for (const std::string& args : {std::string(), std::string("picture.gif"),
                                  std::string("a.gif b.gif"), notScript}) {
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

// ---- Scripts without a display -------------------------------------------------------------

// A 4 x 3 picture of twelve colours, each pixel its own.
test::RgbImage SmallPicture() {
  test::RgbImage in{4, 3, {}};
  for (int i = 0; i < 12; ++i) {
    in.rgb.push_back(static_cast<uint8_t>(20 * i + 7));
    in.rgb.push_back(static_cast<uint8_t>(250 - 19 * i));
    in.rgb.push_back(static_cast<uint8_t>((i * 97) % 256));
  }
  return in;
}

test::RgbImage Map(const test::RgbImage& in, const std::function<uint8_t(uint8_t)>& f) {
  test::RgbImage out = in;
  for (uint8_t& v : out.rgb) v = f(v);
  return out;
}

// Pixel (x, y) of `in`, rows counted from the top, as the new picture's (nx, ny) of size nw x nh.
test::RgbImage Remap(const test::RgbImage& in, int nw, int nh,
                     const std::function<std::pair<int, int>(int nx, int ny)>& from) {
  test::RgbImage out{nw, nh, std::vector<uint8_t>(static_cast<size_t>(nw) * nh * 3)};
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
      auto [sx, sy] = from(x, y);
      for (int c = 0; c < 3; ++c) out.rgb[(y * nw + x) * 3 + c] = in.rgb[(sy * in.width + sx) * 3 + c];
    }
  return out;
}

std::set<uint32_t> Colours(const test::RgbImage& image) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    colours.insert(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]);
  return colours;
}

// `pixavue SCRIPT` without a display: the script opens a small picture, runs the line of each
// case and saves the result as a raw PPM, which is compared with what the line must do.
TEST_F(CommandLineRunTest, AScriptNamedOnTheCommandLineRunsWithoutADisplay) {
  if (!Built()) GTEST_SKIP() << "the programs were not built";
  const test::RgbImage in = SmallPicture();
  ASSERT_TRUE(test::WritePpm(dir_.File("in.ppm"), in));
  auto grey = [](const test::RgbImage& p) {
    test::RgbImage out = p;
    for (size_t i = 0; i < p.rgb.size(); i += 3)
      out.rgb[i] = out.rgb[i + 1] = out.rgb[i + 2] =
          static_cast<uint8_t>((11 * p.rgb[i] + 16 * p.rgb[i + 1] + 5 * p.rgb[i + 2]) / 32);
    return out;
  };
  struct Case {
    const char* lines;
    std::function<bool(const test::RgbImage&)> check;  // null: nothing may be saved
    const char* err = "";  // what standard error must hold
  } cases[] = {
      {"grayscale", [&](const test::RgbImage& out) { return out.rgb == grey(in).rgb; }},
      {"invert_colors", [&](const auto& out) {
         return out.rgb == Map(in, [](uint8_t v) { return uint8_t(255 - v); }).rgb; }},
      {"brighten 20", [&](const auto& out) {
         return out.rgb == Map(in, [](uint8_t v) { return uint8_t(v < 235 ? v + 20 : 255); }).rgb; }},
      {"darken 30", [&](const auto& out) {
         return out.rgb == Map(in, [](uint8_t v) { return uint8_t(v > 30 ? v - 30 : 0); }).rgb; }},
      // A missing number is 0.
      {"brighten", [&](const auto& out) { return out.rgb == in.rgb; }},
      {"rotate_clockwise", [&](const auto& out) {  // "rotate_clock" within the word
         return out.width == 3 &&
                out.rgb == Remap(in, 3, 4, [](int x, int y) { return std::pair(y, 2 - x); }).rgb; }},
      {"flip_vertically", [&](const auto& out) {
         return out.rgb == Remap(in, 4, 3, [](int x, int y) { return std::pair(x, 2 - y); }).rgb; }},
      {"flip_h", [&](const auto& out) {
         return out.rgb == Remap(in, 4, 3, [](int x, int y) { return std::pair(3 - x, y); }).rgb; }},
      // Columns 2-3 and rows 1-2 counted from 1 at the bottom: the two lower rows, middle columns.
      {"crop 2 1 3 2", [&](const auto& out) {
         return out.width == 2 &&
                out.rgb == Remap(in, 2, 2, [](int x, int y) { return std::pair(x + 1, y + 1); }).rgb; }},
      {"resize_custom 7 5", [&](const auto& out) { return out.width == 7 && out.height == 5; }},
      {"resizex2\nresize/4", [&](const auto& out) { return out.width == 2 && out.height == 1; }},
      {"reduce_colors 3", [&](const auto& out) { return Colours(out).size() <= 3 && out.width == 4; }},
      {"bw_dither", [&](const auto& out) {
         return Colours(out) == std::set<uint32_t>{0, 0xFFFFFF}; }},
      // Options last for the script: save_colors gray greys what is saved.
      {"save_colors gray", [&](const auto& out) { return out.rgb == grey(in).rgb; }},
      // An unknown word: the picture as it was, the message only while warnings are on.
      {"bogus_word", [&](const auto& out) { return out.rgb == in.rgb; },
       "Viewer: Bad script command, bogus_word"},
      // The script ends after a line that contains "stop": nothing is saved.
      {"set_filename stopwatch.ppm", nullptr},
      {"save_file bmp\nexit", nullptr},  // no such format word: nothing is saved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::filesystem::remove(dir_.File("out.ppm"));
    std::filesystem::remove(dir_.File("stopwatch.ppm"));
    std::ofstream(dir_.File("run.pix"))
        << "PixScript\nopen_file " << dir_.File("in.ppm") << "\n" << c.lines
        << "\nset_filename out.ppm\nsave_file pbm_raw\nexit\n";
    const Result r = Run("pixavue", dir_.File("run.pix"));
    EXPECT_EQ(r.status, 0) << r.err;  // ended by the script, not by the time limit
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    test::RgbImage out;
    if (!c.check) {
      EXPECT_FALSE(std::filesystem::exists(dir_.File("out.ppm")));
      EXPECT_FALSE(std::filesystem::exists(dir_.File("stopwatch.ppm")));
      continue;
    }
    // Read back as pixdump reads it (a grey save is a PGM).
    ASSERT_EQ(Run("pixdump", dir_.File("out.ppm")).status, 0) << r.err;
    ASSERT_TRUE(test::ReadPpm(dir_.File("out.txt"), out));
    EXPECT_TRUE(c.check(out)) << out.width << " x " << out.height;
  }

  // With warnings off a misspelt word passes silently; an existing file is then replaced
  // without the question (which, asked without a display, would answer No).
  std::ofstream(dir_.File("run.pix")) << "PixScript\nwarnings_off\nopen_file " << dir_.File("in.ppm")
                                      << "\nbogus_word\nsave_file pbm_raw\n";  // no "exit" either
  const Result quiet = Run("pixavue", dir_.File("run.pix"));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err.find("Bad script command"), std::string::npos) << quiet.err;
  // A line beyond 199 characters refuses the whole script, naming the line: exit status 1.
  std::ofstream(dir_.File("run.pix")) << "PixScript\ngrayscale\nopen_file /" << std::string(220, 'x')
                                      << "\n";
  const Result refused = Run("pixavue", dir_.File("run.pix"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Line 3 is longer than 199 characters"), std::string::npos)
      << refused.err;
}

// A script's "print ... print_it" prints from a server: the printing dialog works on the
// offscreen platform. Run by the print_to_cups test, under a private CUPS server whose PDF
// printer is the default queue: the page shows the picture, 1 x 0.5 inch, centred.
TEST_F(CommandLineRunTest, AScriptPrintsOnTheDefaultQueueWithoutADisplay) {
  if (!Built()) GTEST_SKIP() << "the programs were not built";
  if (!std::getenv("CUPS_SERVER"))
    GTEST_SKIP() << "no test CUPS server (run under tests/print/with_cupsd.sh)";
  PIXAVUE_REQUIRE_TOOL("gs");
  test::RgbImage red;
  red.width = 144;
  red.height = 72;
  red.rgb.resize(144 * 72 * 3, 0);
  for (size_t i = 0; i < red.rgb.size(); i += 3) red.rgb[i] = 255;
  ASSERT_TRUE(test::WritePpm(dir_.File("red.ppm"), red));
  const std::string pdfDir = std::string(getpwuid(getuid())->pw_dir) + "/PDF";
  auto printed = [&] {
    std::set<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(pdfDir, ec))
      if (e.path().filename().string().rfind("Pixavue_print", 0) == 0) names.insert(e.path());
    return names;
  };
  const std::set<std::string> before = printed();
  std::ofstream(dir_.File("print.pix"))
      << "PixScript\nopen_file " << dir_.File("red.ppm") << "\nprint print_it\nexit\n";
  const Result r = Run("pixavue", dir_.File("print.pix"));
  EXPECT_EQ(r.status, 0) << r.err;
  // cups-pdf writes the job's PDF in place: wait until it ends with its "%%EOF".
  std::string pdf;
  for (int i = 0; i < 300 && pdf.empty(); ++i) {
    for (const std::string& name : printed()) {
      const std::string text = Slurp(name);
      if (!before.count(name) && text.find("%%EOF", text.size() > 16 ? text.size() - 16 : 0) !=
                                     std::string::npos)
        pdf = name;
    }
    if (pdf.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(pdf.empty()) << "no new PDF in " << pdfDir << "; " << r.err;
  test::RgbImage page;
  std::string error;
  ASSERT_TRUE(test::DecodeWithTool(
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sOutputFile=- " + pdf, page, &error))
      << error;
  std::filesystem::remove(pdf);
  auto at = [&](int x, int y) {
    const uint8_t* p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Red around the middle of the page, white well outside the picture.
  const int cx = page.width / 2, cy = page.height / 2;
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(got[c] - want[c]) > 40) return false;
    return true;
  };
  for (const auto& [x, y] : {std::pair{cx, cy}, std::pair{cx - 25, cy - 10}, std::pair{cx + 25, cy + 10}})
    EXPECT_TRUE(near(at(x, y), {255, 0, 0})) << x << "," << y;
  for (const auto& [x, y] : {std::pair{cx - 60, cy}, std::pair{cx + 60, cy}, std::pair{cx, cy - 40}})
    EXPECT_TRUE(near(at(x, y), {255, 255, 255})) << x << "," << y;
}

// A folder converted by one script: "open_start" with two patterns lists the plain files they
// match (a folder whose name matches is left out), and "run_commands" loads each in turn and
// runs the stored block on it, the load and the save each waited for before the next line.
TEST_F(CommandLineRunTest, AScriptConvertsTheFilesItsPatternsMatch) {
  if (!Built()) GTEST_SKIP() << "the programs were not built";
  // Three pictures of different widths, so that each result shows which one it was made from.
  const test::RgbImage in = SmallPicture();
  const struct {
    const char* in;
    const char* out;
    int width;
  } files[] = {{"one/a.ppm", "one/a.gif", 4}, {"one/b.ppm", "one/b.gif", 3},
               {"two/c.ppm", "two/c.gif", 2}};
  std::filesystem::create_directories(dir_.File("one"));
  std::filesystem::create_directories(dir_.File("two/d.ppm"));  // a folder: not a file to open
  for (const auto& f : files)
    ASSERT_TRUE(test::WritePpm(dir_.File(f.in),
                               Remap(in, f.width, 3, [](int x, int y) { return std::pair(x, y); })));
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("one/notes.txt"), {'x'}));
  std::ofstream(dir_.File("run.pix")) << "PixScript\nopen_start\n"
                                      << dir_.File("one/*.ppm") << " " << dir_.File("two/*")
                                      << "\nopen_finish\nbegin\ngrayscale\nset_filename_exten .gif\n"
                                         "save_file gif\nend\nrun_commands\nexit\n";
  const Result r = Run("pixavue", dir_.File("run.pix"));
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& f : files) {
    SCOPED_TRACE(f.out);
    ASSERT_EQ(Run("pixdump", dir_.File(f.out)).status, 0);
    test::RgbImage out;
    ASSERT_TRUE(test::ReadPpm(dir_.File("out.txt"), out));
    EXPECT_EQ(out.width, f.width);
    EXPECT_EQ(out.height, 3);
    for (size_t i = 0; i < out.rgb.size(); i += 3) {
      EXPECT_EQ(out.rgb[i], out.rgb[i + 1]);
      EXPECT_EQ(out.rgb[i], out.rgb[i + 2]);
    }
  }
  // Only those: the text file was not opened, and the pictures read are as they were.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("one/notes.gif")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("two/d.gif")));
  test::RgbImage again;
  ASSERT_TRUE(test::ReadPpm(dir_.File("one/a.ppm"), again));
  EXPECT_EQ(again.rgb, in.rgb);  // a.ppm is the whole 4 x 3 picture
}

// A REXX macro through Regina: commands in the Rexx2Pixavue environment, RC of the queries,
// every command after "stop" failing (raising the macro's ERROR condition), and "exit" ending
// the macro.
TEST_F(CommandLineRunTest, ARexxMacroDrivesTheProgramWithoutADisplay) {
  if (!Built()) GTEST_SKIP() << "the programs were not built";
  const test::RgbImage in = SmallPicture();
  ASSERT_TRUE(test::WritePpm(dir_.File("in.ppm"), in));
  const std::string log = dir_.File("rc.txt");
  std::ofstream(dir_.File("macro.rex"))
      << "/* a macro */\nlog = '" << log << "'\n"
      << "'open_file " << dir_.File("in.ppm") << "'\n"
      << "'get_info'\ncall lineout log, rc\n"
      << "'GET_FILENAME'\ncall lineout log, rc\n"
      << "'set_filename out.ppm'\n'save_file pbm_raw'\n"
      << "'bogus'\ncall lineout log, 'bogus' rc\n"
      << "'stop'\nsignal on error name failed\n"
      << "'set_filename other.ppm'\ncall lineout log, 'not raised'\nexit\n"
      << "failed:\ncall lineout log, 'raised'\n'save_file pbm_raw'\nexit 0\n";
  const Result r = Run("pixavue", dir_.File("macro.rex"));
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream lines(log);
  std::vector<std::string> rc;
  for (std::string line; std::getline(lines, line);) rc.push_back(line);
  ASSERT_EQ(rc.size(), 4u) << r.err;
  // Width, height and colours, then the window's position and size: seven numbers.
  EXPECT_EQ(rc[0].rfind("4 3 12 ", 0), 0u) << rc[0];
  EXPECT_EQ(std::count(rc[0].begin(), rc[0].end(), ' '), 6) << rc[0];
  EXPECT_EQ(rc[1], dir_.File("in.ppm"));
  EXPECT_EQ(rc[2], "bogus 0");  // Regina's RC for a failure with an empty result
  EXPECT_EQ(rc[3], "raised");
  test::RgbImage out;
  ASSERT_TRUE(test::ReadPpm(dir_.File("out.ppm"), out));
  EXPECT_EQ(out.rgb, in.rgb);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("other.ppm")));  // nothing ran after "stop"
  EXPECT_NE(r.err.find("Bad script command, bogus"), std::string::npos) << r.err;

  // "exit" ends the macro at once (and the program with it).
  std::ofstream(dir_.File("exit.rex")) << "/* */\n'exit'\ncall lineout '" << log << "', 'never'\n";
  EXPECT_EQ(Run("pixavue", dir_.File("exit.rex")).status, 0);
  std::ifstream again(log);
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(again), {}, '\n'), 4);
}

}  // namespace
}  // namespace pixavue
