// Running scripts against a recording host: what each command line asks of the program, the
// blocks over a folder of files, the start and end of a script, stop and pause.
#include "automation/script_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "automation/fake_script_host.h"
#include "core/app_paths.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Events = std::vector<std::string>;

// Records what single command lines and whole script files ask of a fake host.
class ScriptRunnerTest : public test::PixavueTest {
 protected:
  // The events of one command line, and its result.
  Events Run(const std::string& line, int* result = nullptr) {
    // Each line gets a fresh session and cleared events, so state set by one case cannot leak into
    // the next.
    host_.ClearEvents();
    ScriptSession session(host_, control_);
    int r = RunScriptCommand(session, line);
    if (result) *result = r;
    return host_.Events();
  }
  std::string WriteScript(const std::string& text) {
    std::string path = dir_.File("script.pix");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  Events RunFile(const std::string& text) {
    host_.ClearEvents();
    RunScriptFile(WriteScript(text), host_, control_);
    return host_.Events();
  }

  test::FakeScriptHost host_;
  WorkerControl control_;
  test::ScratchDir dir_;
};

// Simple words give a command event. reduce_colors acts only strictly between 1 and the host's 16
// colours. smooth_weighted 0 is sent as 50. crop and zoom_in shift 1-based coordinates to 0-based
// ones (2 3 5 10 becomes 1 2 4 9) before the command. Relative names are joined to the current
// directory, and set_filename keeps only the name part inside the current folder.
TEST_F(ScriptRunnerTest, CommandLinesAndWhatTheyAsk) {
  struct Case {
    const char* line;
    Events events;
  } cases[] = {
      {"grayscale", {"command 975"}},
      {"rotate_clockwise", {"command 957"}},
      {"rotate_counterclockwise", {"command 958"}},
      {"flip_vertically", {"command 954"}},
      {"resize/3", {"command 1031"}},
      {"resize_1024", {"command 983"}},
      {"crop_strict", {"command 971"}},
      {"bw_dither", {"command 961"}},
      {"system_colors_distance", {"command 996"}},
      {"iconify", {"command 1024"}},
      {"uniconify", {"command 1041"}},
      {"zoom_out", {"command 1036"}},
      {"title_bar_toggle", {"command 1001"}},
      {"reduce_colors 1", {}},  // 1 < n < colour count (16)
      {"reduce_colors 16", {}},
      {"reduce_colors 8", {"reduce 8"}},
      {"resize_custom 64", {"resize 64 0"}},  // a missing number is 0
      {"crop_custom 7", {"autocrop 7"}},
      {"brighten 20", {"colors 20"}},
      {"darken 5", {"colors -5"}},
      {"smooth_weighted 0", {"smooth 50"}},
      {"smooth_weighted 100", {"smooth 100"}},
      {"smooth_no_weight", {"smooth 101"}},
      {"system_colors_fsd", {"fs dither"}},
      {"move_abs 5 -6", {"move to 5 -6"}},
      {"move_relative 1 2", {"move by 1 2"}},
      {"size_abs 640 480", {"size to 640 480"}},
      {"invisible", {"invisible"}},
      {"visible", {"visible"}},
      {"warnings_off", {"warnings 0"}},
      {"fixed_window_on", {"fixed 1"}},
      {"crop 2 3 5 10", {"selection 1 2 4 9", "command 968"}},
      {"zoom_in 1 1 320 200", {"selection 0 0 319 199", "command 976"}},
      {"open_file a.gif", {"open " + CurrentDirectory() + "/a.gif"}},
      {"open_file /x/y z.gif", {"open /x/y"}},  // the name is one word
      {"set_filename new.gif", {"name /pics/new.gif"}},
      {"set_filename /new.gif", {"name /pics/new.gif"}},
      {"set_filename_directory /out", {"name /out/photo.gif"}},
      {"set_filename_directory /out/", {"name /out/photo.gif"}},
      {"set_filename_extension .png", {"name /pics/photo.png"}},
      {"get_info", {}},
      {"open_finish", {}},
      {"stop", {}},
  };
  for (const Case& c : cases) {
    // The name is reset for every case, because the set_filename cases build on "/pics/photo.gif".
    host_.fileName = "/pics/photo.gif";
    EXPECT_EQ(Run(c.line), c.events) << c.line;
  }
}

// Each case names the Settings field it checks through a member pointer; the options are reset to
// defaults before each line. "GRAY" in capitals matches nothing and gives the same value as no
// word at all, unlike "gray" for quantize.
TEST_F(ScriptRunnerTest, OptionWords) {
  struct Case {
    const char* line;
    int32_t Settings::*field;
    int32_t value;
  } cases[] = {
      {"jpeg_qual 90", &Settings::jpegQuality, 90},
      {"jpeg_quality 0", &Settings::jpegQuality, 0},  // no range check
      {"jpeg_quant slowly", &Settings::jpegDither, 608},
      {"jpeg_quant best", &Settings::jpegDither, 609},
      {"jpeg_quant GRAY", &Settings::jpegDither, 633},  // the word keeps its case
      {"jpeg_quant", &Settings::jpegDither, 633},
      {"quantize quick", &Settings::ditherMethod, 605},
      {"quantize gray", &Settings::ditherMethod, 635},
      {"quantize best", &Settings::ditherMethod, 609},
      {"save_colors gray", &Settings::saveColors, 518},
      {"save_colors bw", &Settings::saveColors, 519},
      {"save_colors full", &Settings::saveColors, 517},
      {"jpeg_smooth_off", &Settings::jpegSaveSmooth, 0},
      {"jpeg_smooth 30", &Settings::jpegSmoothFactor, 30},
      {"jpeg_optimize_off", &Settings::jpegSaveOptimize, 0},
      {"iconify_on", &Settings::iconifyOnSave, 1},
      {"fixed_window_on", &Settings::fixedWindowSize, 1},
      {"priority_low", &Settings::lowPriorityRead, 1},
      {"priority_low", &Settings::saveLowPriority, 1},
  };
  for (const Case& c : cases) {
    host_.PublishOptions(Settings{});
    Run(c.line);
    EXPECT_EQ((*host_.Options()).*c.field, c.value) << c.line;
  }
  // priority_regular must undo both fields that priority_low sets.
  host_.PublishOptions(Settings{});
  Run("priority_low");
  Run("priority_regular");
  EXPECT_EQ(host_.Options()->lowPriorityRead, 0);
  EXPECT_EQ(host_.Options()->saveLowPriority, 0);
}

// An unknown word gives an alert and result 1 with warnings on, and silence with result 0 with
// warnings off.
TEST_F(ScriptRunnerTest, UnknownCommandsFollowTheWarningsSwitch) {
  int result = -1;
  EXPECT_EQ(Run("frobnicate now", &result), (Events{"alert Bad script command, frobnicate"}));
  EXPECT_EQ(result, 1);
  host_.warnings = false;
  EXPECT_EQ(Run("frobnicate now", &result), Events{});
  EXPECT_EQ(result, 0);
}

// One session is kept across the lines, because the say switch lives in it. Each later line is
// alerted before it runs, say_commands_off included, while the first is not.
TEST_F(ScriptRunnerTest, SayCommandsShowsEachLineFirst) {
  ScriptSession session(host_, control_);
  RunScriptCommand(session, "say_commands_on");
  RunScriptCommand(session, "flip_h");
  RunScriptCommand(session, "say_commands_off");
  RunScriptCommand(session, "flip_v");
  EXPECT_EQ(host_.Events(), (Events{"alert flip_h", "command 955", "alert say_commands_off",
                                    "command 954"}));
}

// An unknown format word saves nothing and returns 1. tiff_lzw sets the compression before saving.
// An existing file is asked about; with no preset answer the reply is No, and nothing is saved.
// The built-in picture is skipped with result 0, and a save result of 2 gives result 1.
TEST_F(ScriptRunnerTest, SaveFile) {
  const std::string existing = dir_.File("old.gif");
  test::WriteFileBytes(existing, {1, 2, 3});
  const std::string fresh = dir_.File("new.gif");
  int result = -1;

  host_.fileName = fresh;
  EXPECT_EQ(Run("save_file bmp", &result), Events{});  // no such format word
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Run("save_file os2_rle", &result), (Events{"save " + fresh + " as 508 rle 1"}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Run("save_file windoze"), (Events{"save " + fresh + " as 511 rle 0"}));
  EXPECT_EQ(Run("save_file tiff_lzw"), (Events{"tiff 5", "save " + fresh + " as 513 rle 0"}));

  // An existing file: asked with warnings on (No leaves it), not asked with warnings off.
  host_.fileName = existing;
  const std::string question = "ask Save File Warning: File " + existing + " exists, overwrite ?";
  EXPECT_EQ(Run("save_file gif"), Events{question});
  host_.answers = {true};
  EXPECT_EQ(Run("save_file gif"), (Events{question, "save " + existing + " as 506 rle 0"}));
  host_.warnings = false;
  EXPECT_EQ(Run("save_file gif"), (Events{"save " + existing + " as 506 rle 0"}));

  // The built-in picture is never saved; a failed write is an error.
  host_.fileName = "Internal Image";
  EXPECT_EQ(Run("save_file gif", &result), Events{});
  EXPECT_EQ(result, 0);
  host_.fileName = fresh;
  host_.saveResult = 2;
  Run("save_file gif", &result);
  EXPECT_EQ(result, 1);
}

// Each of these words with no name after it does nothing and returns 1.
TEST_F(ScriptRunnerTest, EmptyNamesAreErrors) {
  for (const char* line : {"set_filename", "set_filename_directory", "set_filename_exten",
                           "open_file"}) {
    int result = -1;
    EXPECT_EQ(Run(line, &result), Events{}) << line;
    EXPECT_EQ(result, 1) << line;
  }
}

// print_it presses 1 and its absence presses 2 after the filled-in steps; "delay 0" leaves no
// event. If the dialog does not open, nothing more happens and the result is 1.
TEST_F(ScriptRunnerTest, PrintFillsTheDialogThenPressesPrintOrCancel) {
  EXPECT_EQ(Run("print image_width 3 fixed_width set_printer Laser print_it"),
            (Events{"print dialog", "print text 1112 3", "print check 1125 on",
                    "print printer Laser", "print press 1"}));
  EXPECT_EQ(Run("print landscape_on delay 0"),
            (Events{"print dialog", "print check 1115 on", "print press 2"}));
  host_.printDialogOpens = false;
  int result = 0;
  EXPECT_EQ(Run("print print_it", &result), Events{"print dialog"});
  EXPECT_EQ(result, 1);
}

// Commands in a script start from default settings plus the script's own changes, not the
// program's options, which come back afterwards. exit ends the script before flip_v and adds
// "close" to the closing steps.
TEST_F(ScriptRunnerTest, ScriptFileStartsRunsAndEnds) {
  Settings before;
  before.jpegQuality = 42;
  before.saveColors = kSaveGrayscale;
  host_.PublishOptions(before);
  // Options seen by the commands: the script's own defaults and its changes.
  int qualityDuringScript = 0, colorsDuringScript = 0;
  host_.onCommand = [&](int) {
    qualityDuringScript = host_.Options()->jpegQuality;
    colorsDuringScript = host_.Options()->saveColors;
  };
  EXPECT_EQ(RunFile("PixScript\njpeg_qual 90\ngrayscale\nexit\nflip_v\n"),
            (Events{"begin", "command 975", "end", "publish", "fixed 0", "warnings 1", "close"}));
  EXPECT_EQ(qualityDuringScript, 90);
  EXPECT_EQ(colorsDuringScript, kSaveFullColor);
  EXPECT_EQ(host_.Options()->jpegQuality, 42);  // back after the script
  EXPECT_EQ(host_.Options()->saveColors, kSaveGrayscale);

  // "stop" in a name ends the script without closing the program.
  EXPECT_EQ(RunFile("PixScript\nset_filename stopwatch.gif\ngrayscale\n"),
            (Events{"begin", "name /pics/stopwatch.gif", "end", "publish", "fixed 0", "warnings 1"}));
}

// A refused script shows one alert naming the file and the line, and runs nothing. A file that is
// not a script is ignored silently.
TEST_F(ScriptRunnerTest, ScriptsThatDoNotRun) {
  // Refused before anything runs, naming the line.
  const std::string path = WriteScript("PixScript\ngrayscale\n" + std::string(200, 'x') + "\n");
  host_.ClearEvents();
  RunScriptFile(path, host_, control_);
  EXPECT_EQ(host_.Events(), (Events{"alert The script " + path +
                                    " was not run: Line 3 is longer than 199 characters."}));
  // Not a script at all: nothing, silently.
  EXPECT_EQ(RunFile("GIF89a...."), Events{});
  // A file that cannot be opened.
  host_.ClearEvents();
  RunScriptFile(dir_.File("missing.pix"), host_, control_);
  EXPECT_EQ(host_.Events(),
            (Events{"alert Coulnd't open file " + dir_.File("missing.pix") + ", for script file"}));
}

// open_start with patterns on its own line is an unknown command. Patterns are expanded in list
// order, each one's matches sorted. Folders and unmatched patterns add nothing, and a name with a
// blank stays whole. The block then runs once per file.
TEST_F(ScriptRunnerTest, OpenBlockAndRunCommandsOverAFolder) {
  const std::string d = dir_.path();
  for (const char* name : {"b.gif", "a.gif", "with blank.gif", "c.jpg", "note.txt"})
    test::WriteFileBytes(d + "/" + name, {0});
  ASSERT_EQ(mkdir((d + "/folder.gif").c_str(), 0700), 0);  // a folder is no file
  EXPECT_EQ(RunFile("PixScript\n"
                    "open_start " + d + "/*.gif\n"  // "open_start" must be alone on its line
                    "open_start\n" + d + "/*.gif\n" + d + "/*.jpg " + d + "/none*.png open_finish\n"
                    "begin\ngrayscale\nset_filename_exten .bmp\nsave_file windoze\nend\n"
                    "run_commands\n"),
            (Events{"begin", "alert Bad script command, open_start",
                    "open " + d + "/a.gif", "command 975", "name " + d + "/a.bmp",
                    "save " + d + "/a.bmp as 511 rle 0",
                    "open " + d + "/b.gif", "command 975", "name " + d + "/b.bmp",
                    "save " + d + "/b.bmp as 511 rle 0",
                    "open " + d + "/with blank.gif", "command 975", "name " + d + "/with blank.bmp",
                    "save " + d + "/with blank.bmp as 511 rle 0",
                    "open " + d + "/c.jpg", "command 975", "name " + d + "/c.bmp",
                    "save " + d + "/c.bmp as 511 rle 0",
                    "end", "publish", "fixed 0", "warnings 1"}));
  // Without a file list the block runs once, on the picture shown.
  EXPECT_EQ(RunFile("PixScript\nbegin\nflip_h\nend\nrun_commands\nrun_commands\n"),
            (Events{"begin", "command 955", "command 955", "end", "publish", "fixed 0",
                    "warnings 1"}));
}

// An empty folder fits a limit of 3. Four files exceed it, which fails and leaves the list empty,
// while a limit of 4 accepts them.
TEST_F(ScriptRunnerTest, FileListBeyondItsLimitEndsTheScript) {
  std::vector<std::string> files;
  EXPECT_TRUE(ExpandFilePatterns({dir_.path() + "/*"}, files, 3));
  for (int i = 0; i < 4; ++i) test::WriteFileBytes(dir_.File("f" + std::to_string(i)), {0});
  EXPECT_FALSE(ExpandFilePatterns({dir_.path() + "/*"}, files, 3));
  EXPECT_TRUE(files.empty());
  EXPECT_TRUE(ExpandFilePatterns({dir_.path() + "/*"}, files, 4));
  EXPECT_EQ(files.size(), 4u);
}

TEST_F(ScriptRunnerTest, StopAndPauseActBeforeTheNextCommand) {
  // Stop Script while a command runs: nothing after it runs, the end still does.
  host_.onCommand = [&](int id) {
    // The stop arrives during the grayscale line's command, so the later lines and the block never
    // run, while the closing steps still do.
    if (id == 975) control_.RequestStop();
  };
  EXPECT_EQ(RunFile("PixScript\ngrayscale\nflip_v\nbegin\nflip_h\nend\nrun_commands\n"),
            (Events{"begin", "command 975", "end", "publish", "fixed 0", "warnings 1"}));

  // Pause Script: the next command waits until the script is restarted.
  WorkerControl control;
  std::atomic<bool> resumed{false};
  std::thread resumer;
  test::FakeScriptHost host;
  // Pausing inside the command, then resuming after 100 ms on another thread, shows whether the
  // next command waits for the resume.
  host.onCommand = [&](int id) {
    if (id != 975) return;
    control.Pause();
    resumer = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      resumed = true;
      control.Resume();
    });
  };
  bool flipRanAfterResume = false;
  // The first callback is copied into the init-capture before host.onCommand is replaced, so the
  // wrapper can still call it.
  host.onCommand = [&, first = host.onCommand](int id) {
    first(id);
    if (id == 954) flipRanAfterResume = resumed.load();
  };
  ScriptSession session(host, control);
  RunScriptItems(session, ParseScript("PixScript\ngrayscale\nflip_v\n"));
  // The resumer thread is started inside the callback, so it must be joined before leaving.
  resumer.join();
  EXPECT_TRUE(flipRanAfterResume);
}

TEST_F(ScriptRunnerTest, PauseCommandSleepsUntilStopped) {
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    control_.RequestStop();
  });
  const auto start = std::chrono::steady_clock::now();
  Run("pause 600");  // a minute, ended by the stop
  stopper.join();
  // A bound far below the pause's length shows the stop cut it short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace pixavue
