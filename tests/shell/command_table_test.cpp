// The command table: its rows hang together, and the dispatcher runs the right handler with the
// right argument for every picture command, including the submenus' own ids.
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "automation/script_parser.h"
#include "core/help_panels.h"
#include "core/operations.h"
#include "shell/commands.h"
#include "shell/help_pages.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

TEST(CommandTable, RowsHangTogether) {
  std::set<int> ids;
  std::map<MenuLevel, int> openers;
  std::set<MenuLevel> used;
  for (const CommandSpec& row : CommandTable()) {
    if (row.id != kCmdNone) {
      EXPECT_TRUE(ids.insert(row.id).second) << "twice: " << row.id;
    }
    if (row.actsAs != kCmdNone) {
      ASSERT_NE(CommandToRun(row.id), nullptr) << row.id;
      EXPECT_EQ(CommandToRun(row.id)->id, row.actsAs) << row.id;
      EXPECT_EQ(row.run, nullptr) << row.id;
    }
    if (row.opens != MenuLevel::kNone) ++openers[row.opens];
    if (row.menu != MenuLevel::kNone) {
      used.insert(row.menu);
      EXPECT_STRNE(row.text, "") << row.id;
      // F1 on the item shows a page of its own subject.
      if (row.id != kCmdNone && row.help != 0) {
        EXPECT_EQ(ResolveHelpPanel(row.help), row.help) << row.id;
      }
    }
    for (const KeySpec& key : row.keys) {
      EXPECT_STRNE(row.keyText, "") << row.id << " " << key.keys;
      for (int table : {0, 5, 6, 8}) EXPECT_FALSE(key.tables.Has(table)) << row.id;
    }
    // Items added at run time come and go with a state of their own.
    EXPECT_EQ(row.addedIn.Empty(), row.removedIn.Empty()) << row.id;
  }
  for (MenuLevel level : used) {
    if (level == MenuLevel::kTop) continue;
    EXPECT_EQ(openers[level], 1) << "level " << static_cast<int>(level);
  }
  for (const auto& [level, count] : openers) EXPECT_TRUE(used.count(level));
}

// A main window that draws the picture at 45 x 30 in a 60 x 40 client.
class FakeHost : public CommandHost {
 public:
  ViewGeometry View() const override { return {45, 30, 60, 40}; }
  CommandOutcome RunWindowCommand(const CommandSpec& command) override {
    ran.push_back(command.id);
    return {};
  }
  std::vector<int> ran;
};

class DispatchTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    g_selection = SelectionRect{};
    ClearOperationList();
  }
  void TearDown() override {
    g_picture = Picture{};
    PixavueTest::TearDown();
  }
  // A 30 x 20 picture in 16 colours with a frame of 2 pixels in colour 15.
  static void SetPicture() {
    g_picture = Picture{};
    ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, 30 * 20), 0);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x)
        g_picture.pixels[y * 30 + x] = (x < 2 || x >= 28 || y < 2 || y >= 18)
                                           ? 15
                                           : static_cast<uint8_t>((x + y) % 8);
    g_picture.width = 30;
    g_picture.height = 20;
    g_picture.colorCount = 16;
    for (int i = 0; i < 16; ++i) g_picture.red[i] = g_picture.green[i] = g_picture.blue[i] = i * 16;
  }
  FakeHost host_;
};

TEST_F(DispatchTest, PictureCommandsRunWithTheirArgumentsAndSubmenusRunTheirFirstItem) {
  struct Case {
    int id;
    int w, h;
    const char* log;
  };
  const Case cases[] = {
      {1028, 60, 40, "Image Doubled"},
      {963, 60, 40, "Image Doubled"},
      {1029, 15, 10, "Image Halved"},
      {1030, 90, 60, "Image Tripled"},
      {1031, 10, 6, "Image Resized One Third"},
      {1032, 120, 80, "Image Times 4"},
      {1033, 7, 5, "Image Resized One Fourth"},
      {964, 33, 22, "Image Resized +10%"},
      {965, 27, 18, "Image Resized -10%"},
      {980, 640, 426, "Image fits a 640 x 480 screen"},
      {981, 640, 426, "Image fits a 640 x 480 screen"},
      {982, 800, 533, "Image fits a 800 x 600 screen"},
      {983, 1024, 682, "Image fits a 1024 x 768 screen"},
      {1013, 45, 30, "Image fits current screen"},
      {953, 30, 20, "Flipped vertically"},
      {954, 30, 20, "Flipped vertically"},
      {955, 30, 20, "Flipped horizontally"},
      {956, 20, 30, "Rotated CWise"},
      {957, 20, 30, "Rotated CWise"},
      {958, 20, 30, "Rotated CCWise"},
      // The auto-crop modes tell themselves apart by their lines (crop_test has their rules).
      {969, 26, 16, "Regular Auto-cropping"},
      {970, 26, 16, "Regular Auto-cropping"},
      {971, -1, -1, "Strict Auto-cropping"},
      {972, -1, -1, "Average Auto-cropping"},
      {973, -1, -1, "Loose Auto-cropping"},
  };
  for (const Case& c : cases) {
    SetPicture();
    ClearOperationList();
    const int layouts = platform_.Layouts();
    EXPECT_EQ(DispatchCommand(c.id, &host_), 0);
    if (c.w > 0) {
      EXPECT_EQ(g_picture.width, c.w) << c.id;
      EXPECT_EQ(g_picture.height, c.h) << c.id;
    }
    EXPECT_EQ(OperationList(), std::vector<std::string>{c.log}) << c.id;
    EXPECT_EQ(platform_.Layouts(), layouts + 1) << c.id;
  }
  // The vertical flip brings the top row first, the horizontal one the last column.
  SetPicture();
  g_picture.pixels[19 * 30 + 5] = 9;
  DispatchCommand(kCmdFlipVertical, &host_);
  EXPECT_EQ(g_picture.pixels[5], 9);
  DispatchCommand(kCmdFlipHorizontal, &host_);
  EXPECT_EQ(g_picture.pixels[24], 9);
  EXPECT_TRUE(host_.ran.empty());
}

TEST_F(DispatchTest, WindowCommandsGoToTheHostAndIdsWithoutAnActionDoNothing) {
  SetPicture();
  for (int id : {101, 950, 966, 974, 967, 984, 985, 997, 989, 998, 1001, 1040, 1042, 1019, 1002,
                 601, 603, 604, 602, 962, 1021})
    DispatchCommand(id, &host_);
  EXPECT_EQ(host_.ran, (std::vector<int>{101, 950, 966, 974, 967, 984, 985, 997, 989, 998, 1001,
                                         1040, 1042, 1019, 1002, 601, 603, 604, 602, 962, 1021}));
  // Without a main window they do nothing.
  DispatchCommand(kCmdSave);
  // Submenus without an action, other windows' ids, unknown ids.
  for (int id : {952, 999, 1038, 600, 0, 314, 1004, 1014, 1018, 42, -1}) DispatchCommand(id, &host_);
  EXPECT_EQ(host_.ran.size(), 21u);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_TRUE(OperationList().empty());
  EXPECT_EQ(platform_.Layouts(), 0);
  EXPECT_TRUE(platform_.PostedCommands().empty());
  EXPECT_EQ(g_picture.width, 30);
}

// Every feature has come: no row answers "not available yet" any more.
TEST(CommandTable, NoRowIsLeftUnavailable) {
  std::set<int> unavailable;
  for (const CommandSpec& row : CommandTable())
    if (IsUnavailableCommand(row.id)) unavailable.insert(row.id);
  EXPECT_EQ(unavailable, std::set<int>{});
}

// The words of the script language that send a command are the table's: each is spelt as the
// language's list of words spells it (so the word the list finds for a line is the row's), and
// sends the command it names.
TEST(CommandTable, ScriptWordsAreTheLanguagesWords) {
  std::set<std::string> words;
  for (const CommandSpec& row : CommandTable()) {
    if (!*row.scriptWord) continue;
    SCOPED_TRACE(row.scriptWord);
    EXPECT_TRUE(words.insert(row.scriptWord).second);  // one row per word
    const ScriptWordSpec* spec = FindScriptWord(row.scriptWord);
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(spec->word, row.scriptWord);
    EXPECT_EQ(FindScriptCommand(row.scriptWord), &row);
  }
  const std::pair<const char*, int> sent[] = {
      {"grayscale", 975},       {"bw_dither", 961},  {"system_colors_distance", 996},
      {"resizex2", 1028},       {"resize/2", 1029},  {"resizex3", 1030},
      {"resize/3", 1031},       {"resizex4", 1032},  {"resize/4", 1033},
      {"resize_640", 981},      {"resize_800", 982}, {"resize_1024", 983},
      {"crop_regular", 970},    {"crop_average", 972}, {"crop_loose", 973},
      {"crop_strict", 971},     {"flip_v", 954},     {"flip_h", 955},
      {"rotate_clock", 957},    {"rotate_count", 958}, {"invert_colors", 988},
      {"iconify", 1024},        {"uniconify", 1041}, {"zoom_out", 1036},
      {"title_bar_toggle", 1001}, {"crop", 968},     {"zoom_in", 976},
      {"print", 993},
  };
  for (const auto& [word, id] : sent) {
    const CommandSpec* row = FindScriptCommand(word);
    ASSERT_NE(row, nullptr) << word;
    EXPECT_EQ(row->id, id) << word;
  }
  EXPECT_EQ(words.size(), std::size(sent));
  // Words that do their own work send nothing of their own.
  for (const char* word : {"open_file", "reduce_colors", "brighten", "save_file", "exit"})
    EXPECT_EQ(FindScriptCommand(word), nullptr) << word;
}

}  // namespace
}  // namespace pixavue
