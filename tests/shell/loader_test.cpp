#include "shell/loader.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "core/operations.h"
#include "core/thread_slots.h"
#include "formats/bmp_writer.h"
#include "settings/settings.h"
#include "shell/internal_image.h"
#include "support/png_file.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class LoaderTest : public test::PixavueTest {
 protected:
  void Load(const std::string& path) {
    g_picture.loadName.Set(path);
    LoadPictureFile(*SettingsSnapshot());
  }
  std::string Note() const { return g_picture.info.note; }
  test::ScratchDir dir_;
};

TEST_F(LoaderTest, UnknownFileAnsweredNoGivesTheBuiltInPicture) {
  std::string path = dir_.File("mystery.xyz");
  ASSERT_TRUE(test::WriteFileBytes(path, {'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0}));
  platform_.QueueAnswer(kAnswerNo);
  Load(path);
  EXPECT_EQ(g_picture.loadName.Get(), "Internal Image");
  EXPECT_STREQ(g_picture.info.fileName, "Internal Image");
  EXPECT_EQ(Note(), "File " + path + " is an unknown filetype.");
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a");
  EXPECT_EQ(g_picture.width, 320);
  EXPECT_EQ(g_picture.height, 200);
  ASSERT_TRUE(g_picture.pixels);
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "Warning Error");
  EXPECT_EQ(shown[0].request.text, "File " + path + " is of unknown type to me, read as Targa ?");
  EXPECT_EQ(shown[0].request.defaultAnswer, kAnswerNo);
}

// Targa files with an image ID do not start with a zero byte; a header that validates as Targa
// is read as one without the question, with warnings on or off (batch conversions).
TEST_F(LoaderTest, ATargaWithAnImageIdIsReadWithoutAsking) {
  std::string path = dir_.File("id.tga");
  std::vector<uint8_t> file = {5, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0,
                               'h', 'e', 'l', 'l', 'o', 0, 0, 255, 255, 0, 0};
  ASSERT_TRUE(test::WriteFileBytes(path, file));
  for (bool warnings : {true, false}) {
    SCOPED_TRACE(warnings);
    g_warnings = warnings;
    platform_.Clear();
    Load(path);
    EXPECT_TRUE(platform_.Messages().empty());
    EXPECT_EQ(g_picture.loadName.Get(), path);
    EXPECT_EQ(Note(), "");
    EXPECT_STREQ(g_picture.info.format, "Targa , (29 bytes)");
    EXPECT_EQ(g_picture.width, 2);
    EXPECT_EQ(g_picture.height, 1);
    ASSERT_FALSE(platform_.Titles().empty());
    EXPECT_EQ(platform_.Titles().front(), "Loading a Targa file");
    EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - id.tga");
  }
}

TEST_F(LoaderTest, WithWarningsOffNothingIsAsked) {
  std::string path = dir_.File("view.dat");
  ASSERT_TRUE(test::WriteFileBytes(path, {'V', 'I', 'E', 'W', 1, 2, 3, 4}));
  g_warnings = false;
  Load(path);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_EQ(g_picture.loadName.Get(), "Internal Image");
  EXPECT_EQ(Note(), "File " + path + " is an unknown filetype.");
}

TEST_F(LoaderTest, AReaderFailureFallsBackToTheBuiltInPictureWithANote) {
  std::string path = dir_.File("broken.gif");
  ASSERT_TRUE(test::WriteFileBytes(path, {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}));
  Load(path);
  EXPECT_EQ(g_picture.loadName.Get(), "Internal Image");
  EXPECT_STREQ(g_picture.info.fileName, "Internal Image");
  EXPECT_EQ(Note(), "Problem loading " + path + ".");
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a");
  auto shown = platform_.Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().request.title, "Warning Error");
  EXPECT_EQ(shown.back().request.text, "Problem loading " + path + ".");
}

TEST_F(LoaderTest, CancelledLoadSaysSoWithoutABox) {
  PIXAVUE_REQUIRE_TESTDATA();
  g_loadCancel = true;
  std::string path = test::TestDataPath("gif/giflib_porsche.gif");
  Load(path);
  EXPECT_EQ(Note(), "File Load Cancelled: " + path + ".");
  EXPECT_EQ(g_picture.loadName.Get(), "Internal Image");
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(LoaderTest, ASuccessfulLoadOrdersThePaletteAndTitlesTheWindow) {
  PIXAVUE_REQUIRE_TESTDATA();
  std::string path = test::TestDataPath("gif/giflib_porsche.gif");
  Load(path);
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - giflib_porsche.gif");
  EXPECT_EQ(g_picture.width, 320);
  EXPECT_STREQ(g_picture.info.format, "GIF87, (6144 bytes)");
  EXPECT_EQ(std::string(g_picture.info.colors),
            "Got all " + std::to_string(g_picture.colorCount) + " colors.");
  EXPECT_LE(g_picture.colorCount, 241);  // what the free palette slots allow without a loss
  EXPECT_TRUE(platform_.Titles().size() >= 2);
  EXPECT_EQ(platform_.Titles().front(), "Loading a GIF file");
}

// A PNG is known by its signature: read without the unknown-type question.
TEST_F(LoaderTest, APngIsReadWithoutAsking) {
  test::PngSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.colorType = 3;
  spec.depth = 2;
  spec.samples = {0, 1, 2, 2, 1, 0};
  spec.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const std::string path = dir_.File("three.png");
  ASSERT_TRUE(test::WriteFileBytes(path, test::EncodePng(spec)));
  Load(path);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_EQ(platform_.Titles().front(), "Loading a PNG file");
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - three.png");
  EXPECT_EQ(g_picture.width, 3);
  EXPECT_EQ(g_picture.colorCount, 3);  // the black kept for damage is dropped unused
}

TEST_F(LoaderTest, AJpegLoadWaitsForTheJpegGate) {
  PIXAVUE_REQUIRE_TESTDATA();
  g_picture.loadName.Set(test::TestDataPath("jpeg/ga_photo_baseline.jpg"));
  JpegGate().Reset();  // as while a JPEG save runs
  std::atomic<bool> done{false};
  std::thread load([&] {
    LoadPictureFile(*SettingsSnapshot());
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done);
  JpegGate().Post();  // the save has ended
  load.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(g_picture.width, 157);
}

TEST_F(LoaderTest, LoadThreadReportsAVanishedFile) {
  g_picture.loadName.Set(dir_.File("gone.gif"));
  ASSERT_TRUE(g_loadSlot.Start(LoadThreadBody));
  ASSERT_TRUE(g_loadSlot.Wait(std::chrono::seconds(10)));
  EXPECT_EQ(Note(), "FIle " + dir_.File("gone.gif") + " not found");
  EXPECT_STREQ(g_picture.info.fileName, "Internal Image");
  EXPECT_EQ(platform_.MenuStates(), (std::vector<int>{4, 5}));
  EXPECT_EQ(platform_.Layouts(), 1);
  EXPECT_FALSE(g_loadSlot.Busy());
}

// A load from the window that fails leaves the picture the user was working on (pixels,
// palette, name, title, operations) and says why; only a new picture starts the list afresh.
TEST_F(LoaderTest, AFailedLoadFromTheWindowKeepsThePictureOnScreen) {
  const std::string shown = dir_.File("shown.bmp");
  std::vector<uint8_t> px(6 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i % 3);
  uint8_t r[256] = {10, 200, 30}, g[256] = {20, 100, 250}, b[256] = {30, 0, 90};
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveWinBmp; });
  ASSERT_EQ(WriteBMP(shown.c_str(), px.data(), 6, 4, r, g, b, 3, *SettingsSnapshot()), 0);
  Load(shown);
  ASSERT_EQ(g_picture.loadName.Get(), shown);
  g_picture.pixels[0] = 2;  // edited, not saved
  ClearOperationList();
  AddOperation("Inverted the image");
  const std::vector<uint8_t> pixels(g_picture.pixels.data(), g_picture.pixels.data() + 24);
  const std::vector<uint8_t> palette(g_picture.red, g_picture.red + 256);
  const std::string colours = g_picture.info.colors;

  const std::string broken = dir_.File("broken.gif"), mystery = dir_.File("mystery.xyz");
  ASSERT_TRUE(test::WriteFileBytes(broken, {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, ';'}));
  ASSERT_TRUE(test::WriteFileBytes(mystery, {'h', 'e', 'l', 'l', 'o', 0, 0, 0}));
  struct Case {
    std::string path;
    bool viaCommand;  // else the file vanished before the load thread opened it
    std::string box, note;
  } cases[] = {
      {broken, true, "Problem loading " + broken + ".", "Problem loading " + broken + "."},
      {mystery, true, "File " + mystery + " is of unknown type to me, read as Targa ?",
       "File " + mystery + " is an unknown filetype."},
      {dir_.File("gone.gif"), false, "FIle " + dir_.File("gone.gif") + " not found",
       "FIle " + dir_.File("gone.gif") + " not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform_.Clear();
    platform_.QueueAnswer(kAnswerNo);
    if (c.viaCommand) {
      SetCurrentFileText(c.path);
      LoadCommand();
    } else {
      ASSERT_TRUE(StartLoadThread(c.path, OnLoadFailure::kKeepPicture));
    }
    ASSERT_TRUE(g_loadSlot.Wait(std::chrono::seconds(10)));
    EXPECT_EQ(std::vector<uint8_t>(g_picture.pixels.data(), g_picture.pixels.data() + 24), pixels);
    EXPECT_EQ(std::vector<uint8_t>(g_picture.red, g_picture.red + 256), palette);
    EXPECT_EQ(g_picture.width, 6);
    EXPECT_EQ(g_picture.loadName.Get(), shown);
    EXPECT_STREQ(g_picture.info.fileName, shown.c_str());
    EXPECT_EQ(g_picture.info.colors, colours);
    EXPECT_EQ(Note(), c.note);
    EXPECT_EQ(OperationList(), std::vector<std::string>{"Inverted the image"});
    EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - shown.bmp");
    EXPECT_EQ(MessageTexts("Warning Error"), std::vector<std::string>{c.box});
    EXPECT_EQ(platform_.MenuStates(), (std::vector<int>{4, 5}));
    EXPECT_EQ(platform_.Layouts(), 0);  // the display stays as it is
    EXPECT_FALSE(g_loading);
  }

  // A picture that loads replaces it, and its operations.
  SetCurrentFileText(shown);
  LoadCommand();
  ASSERT_TRUE(g_loadSlot.Wait(std::chrono::seconds(10)));
  EXPECT_EQ(g_picture.pixels[0], 0);
  EXPECT_TRUE(OperationList().empty());
  EXPECT_EQ(platform_.Layouts(), 1);
}

// Runs without a window (batch conversion, the tools) ask nothing and say what went wrong in
// words of their own, with the system's reason for a file that cannot be opened.
TEST_F(LoaderTest, WithoutAWindowFailuresAreToldNotAsked) {
  struct BatchMode {
    BatchMode() { g_batch.active = true; }
    ~BatchMode() { g_batch.active = false; }
  } batchMode;
  const std::string mystery = dir_.File("mystery.xyz"), locked = dir_.File("locked.gif");
  ASSERT_TRUE(test::WriteFileBytes(mystery, {'h', 'e', 'l', 'l', 'o', 0, 0, 0}));
  ASSERT_TRUE(test::WriteFileBytes(locked, {'G', 'I', 'F', '8', '9', 'a'}));
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
  struct Case {
    std::string path, message;
  } cases[] = {
      {dir_.File("missing.gif"), dir_.File("missing.gif") + ": No such file or directory"},
      {mystery, mystery + ": the picture format was not recognised"},
      {dir_.path(), dir_.path() + " is a folder, not a picture file"},
      {locked, locked + ": Permission denied"},
  };
  const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform_.Clear();
    // Root reads anything: the locked file is read as "nobody".
    const bool drop = c.path == locked && nobody;
    if (drop && seteuid(nobody->pw_uid) != 0) GTEST_SKIP() << "cannot become nobody";
    const LoadOutcome outcome = LoadPictureFile(c.path, OnLoadFailure::kBuiltInPicture, *SettingsSnapshot());
    if (drop) {
      ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_FALSE(outcome.loaded);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_TRUE(platform_.Messages().empty());  // no box, no question
    EXPECT_EQ(g_picture.loadName.Get(), "Internal Image");
  }
}

TEST_F(LoaderTest, LoadCommandSendsSlideShowsElsewhere) {
  std::string show = dir_.File("a.sls");
  ASSERT_TRUE(test::WriteFileBytes(show, {'P', 'i', 'x', 'a', 'v', 'u', 'e', ' ', 'S'}));
  SetCurrentFileText(show);
  LoadCommand();
  EXPECT_EQ(platform_.PostedCommands(), (std::vector<int>{1003}));
  EXPECT_FALSE(g_loadSlot.Busy());
}

// Opening a picture never runs code: a script or macro runs only when the user chose it (the
// command line without a question, "Open" and a drop after a Yes, No being the default);
// browsing (P, N) loads it as a picture, which fails without any question about scripts.
TEST_F(LoaderTest, ScriptsRunOnlyWhenTheUserChoseThem) {
  static std::vector<std::string> started;
  started.clear();
  SetScriptStarter([](const std::string& p) {
    started.push_back(p);
    return true;
  });
  const std::string script = dir_.File("run.pix");
  const std::string macro = dir_.File("macro.cmd");
  ASSERT_TRUE(test::WriteFileBytes(script, {'P', 'i', 'x', 'S', 'c', 'r', 'i', 'p', 't', '\n'}));
  ASSERT_TRUE(test::WriteFileBytes(macro, {'/', '*', ' ', 'x', ' ', '*', '/', '\n'}));
  struct Case {
    const std::string& file;
    LoadOrigin origin;
    std::vector<int> answers;  // to the questions asked
    bool runs;
    bool asks;
  } cases[] = {
      {script, LoadOrigin::kCommandLine, {}, true, false},
      {macro, LoadOrigin::kCommandLine, {}, true, false},
      {script, LoadOrigin::kChosen, {}, false, true},  // the default answer: No
      {script, LoadOrigin::kChosen, {kAnswerYes}, true, true},
      {macro, LoadOrigin::kChosen, {kAnswerNo}, false, true},
      {script, LoadOrigin::kBrowsing, {}, false, false},
      {macro, LoadOrigin::kBrowsing, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " origin " + std::to_string(static_cast<int>(c.origin)));
    started.clear();
    platform_.Clear();
    for (int answer : c.answers) platform_.QueueAnswer(answer);
    ShowInternalImage(*SettingsSnapshot());
    SetCurrentFileText(c.file, c.origin);
    LoadCommand();
    g_loadSlot.Wait(std::chrono::seconds(10));
    EXPECT_EQ(started, c.runs ? std::vector<std::string>{c.file} : std::vector<std::string>{});
    std::vector<std::string> questions;
    for (const auto& shown : platform_.Messages())
      if (shown.request.title == "Run Script") {
        questions.push_back(shown.request.text);
        EXPECT_EQ(shown.request.defaultAnswer, kAnswerNo);
        EXPECT_EQ(shown.request.buttons, MsgButtons::YesNo);
      }
    EXPECT_EQ(questions, c.asks ? std::vector<std::string>{"Run the script " + c.file + "?"}
                                : std::vector<std::string>{});
    // The choice counts once: the text stays, the origin is browsing again.
    EXPECT_EQ(CurrentFileOrigin(), LoadOrigin::kBrowsing);
    if (c.origin == LoadOrigin::kBrowsing) {
      // Read as a picture: an unknown file, and the picture on screen stays.
      EXPECT_EQ(g_picture.loadName.Get(), "Internal Image");
      EXPECT_EQ(Note(), "File " + c.file + " is an unknown filetype.");
    }
  }
  SetScriptStarter(nullptr);
}

// X11 bitmaps as the X distribution ships them begin with a C comment: they are pictures, not
// macros, for the load command and for LoadPictureFile (the window, pixdump, pixconvert).
TEST_F(LoaderTest, AnX11BitmapWithALeadingCommentIsAPicture) {
  const std::string path = dir_.File("star.xbm");
  const std::string text =
      "/* Copyright 1988 someone */\n/* a second comment */\n#define star_width 3\n"
      "#define star_height 2\nstatic char star_bits[] = {\n 0x05, 0x02};\n";
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
  static bool started = false;
  SetScriptStarter([](const std::string&) { return started = true; });
  SetCurrentFileText(path, LoadOrigin::kCommandLine);
  LoadCommand();
  ASSERT_TRUE(g_loadSlot.Wait(std::chrono::seconds(10)));
  SetScriptStarter(nullptr);
  EXPECT_FALSE(started);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_EQ(g_picture.loadName.Get(), path);
  ASSERT_EQ(g_picture.width, 3);
  ASSERT_EQ(g_picture.height, 2);
  EXPECT_EQ(g_picture.colorCount, 2);
  // Rows bottom first: the top row is 1 0 1 (set bits are pixel 1), the bottom row 0 1 0.
  const uint8_t* p = g_picture.pixels.data();
  EXPECT_EQ(p[3] == p[5] && p[3] != p[4], true);
  EXPECT_EQ(p[0] == p[2] && p[0] != p[1] && p[0] == p[4], true);
}

TEST_F(LoaderTest, LoadCommandForAMissingFileSaysSoAndChangesNothing) {
  ShowInternalImage(*SettingsSnapshot());
  const std::string before = g_picture.loadName.Get();
  SetCurrentFileText(dir_.File("nothing.gif"));
  LoadCommand();
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "File Load Error");
  EXPECT_EQ(shown[0].request.text, "FIle " + dir_.File("nothing.gif") + " not found");
  EXPECT_TRUE(g_picture.pixels);  // unchanged, nothing started
  EXPECT_EQ(g_picture.loadName.Get(), before);
  EXPECT_FALSE(g_loadSlot.Busy());
}

TEST_F(LoaderTest, AFileThatIsThereButCannotBeReadSaysWhy) {
  const std::string path = dir_.File("secret.gif");
  ASSERT_TRUE(test::WriteFileBytes(path, {'G', 'I', 'F', '8', '9', 'a'}));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
  SetCurrentFileText(path);
  // Root reads anything: read as "nobody" then.
  const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  if (geteuid() == 0 && (!nobody || seteuid(nobody->pw_uid) != 0))
    GTEST_SKIP() << "cannot give up the right to read anything";
  LoadCommand();
  if (nobody) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(MessageTexts("File Load Error"),
            std::vector<std::string>{"FIle " + path + " not found\nPermission denied"});
  EXPECT_FALSE(g_loadSlot.Busy());
}

// A folder, a device and a FIFO without a writer are refused at once, by every way in, with a
// message that says what they are. (Should a FIFO ever be opened for reading again, a helper
// opens it for writing every ten seconds so that the test fails instead of hanging.)
TEST_F(LoaderTest, SpecialFilesAreRefusedWithoutBlocking) {
  const std::string fifo = dir_.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> finished{false};
  std::thread unblock([&] {
    for (int i = 1; !finished; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (i % 100 == 0) {
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
      }
    }
  });
  struct Case {
    std::string path, what;
  } cases[] = {
      {dir_.path(), "a folder"},
      {"/dev/zero", "a character device"},
      {fifo, "a FIFO (named pipe)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string text = c.path + " is " + c.what + ", not a picture file";
    // The recognise-and-read step (pixdump, slide shows).
    platform_.Clear();
    Load(c.path);
    EXPECT_EQ(Note(), text.substr(0, sizeof g_picture.info.note - 1));
    EXPECT_EQ(g_picture.loadName.Get(), "Internal Image");
    EXPECT_EQ(MessageTexts("Warning Error"), std::vector<std::string>{text});
    // The load command: nothing starts.
    platform_.Clear();
    SetCurrentFileText(c.path);
    LoadCommand();
    EXPECT_EQ(MessageTexts("File Load Error"), std::vector<std::string>{text});
    EXPECT_FALSE(g_loadSlot.Busy());
    // The load thread (batch conversion).
    platform_.Clear();
    g_picture.loadName.Set(c.path);
    ASSERT_TRUE(g_loadSlot.Start(LoadThreadBody));
    ASSERT_TRUE(g_loadSlot.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(MessageTexts("Warning Error"), std::vector<std::string>{text});
  }
  finished = true;
  unblock.join();
}

// The whole name is used to open the file, however long; only shown copies are cut.
TEST_F(LoaderTest, LongNamesOpenTheFileNamed) {
  std::string deep = dir_.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  const std::string script = deep + "/macro.cmd";
  ASSERT_TRUE(test::WriteFileBytes(script, {'/', '*', ' ', 'x'}));
  static std::string started;
  SetScriptStarter([](const std::string& p) {
    started = p;
    return true;
  });
  SetCurrentFileText(script, LoadOrigin::kCommandLine);
  LoadCommand();
  SetScriptStarter(nullptr);
  EXPECT_TRUE(MessageTexts("File Load Error").empty());
  EXPECT_EQ(started, script);
  EXPECT_EQ(g_picture.loadName.Get(), script);
}

TEST_F(LoaderTest, BuiltInPictureUsesAllSixteenColoursOfItsFixedPalette) {
  ShowInternalImage(*SettingsSnapshot());
  EXPECT_EQ(g_picture.colorCount, 16);
  EXPECT_STREQ(g_picture.info.resolution, "320 x 200");
  EXPECT_STREQ(g_picture.info.format, "");
  std::set<uint32_t> colours;
  for (int i = 0; i < 16; ++i)
    colours.insert(g_picture.red[i] << 16 | g_picture.green[i] << 8 | g_picture.blue[i]);
  const std::set<uint32_t> fixed = {0x3C0000, 0xFCFCF4, 0x00A4F4, 0xD48404, 0x9C9084, 0x1C5068,
                                    0xA01400, 0x60ACDC, 0xF8B090, 0xA0F4FC, 0x00A8E8, 0x4080A4,
                                    0xA88468, 0x604C44, 0xF0ECE4, 0x000000};
  EXPECT_EQ(colours, fixed);
}

}  // namespace
}  // namespace pixavue
