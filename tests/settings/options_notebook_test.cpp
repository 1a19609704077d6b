#include "settings/options_notebook.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_file.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

int32_t WordAt(const std::vector<uint8_t>& b, size_t offset) {
  return static_cast<int32_t>(b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) |
                              (static_cast<uint32_t>(b[offset + 3]) << 24));
}

class OptionsNotebookTest : public test::PixavueTest {
 protected:
  test::ScratchDir dir_;
};

TEST_F(OptionsNotebookTest, DirectoriesAreAbsoluteFoldersOrEmpty) {
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("file"), {'x'}));
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"/", true},
      {dir_.path(), true},
      {"pics", false},
      {"./", false},
      {dir_.File("missing"), false},
      {dir_.File("file"), false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(ValidateDirectory(text), valid) << text;
}

TEST_F(OptionsNotebookTest, SwapperWord) {
  EXPECT_EQ(SwapperWord("Z", true), 26 + 131072);
  EXPECT_EQ(SwapperWord("z", false), 26);
  EXPECT_EQ(SwapperWord("A", false), 1);
  EXPECT_EQ(SwapperWord("", false), 3);
  EXPECT_EQ(SwapperWord("", true), 3 + 131072);
  EXPECT_EQ(SwapperWord("7", false), 3);
  // Shown checked above 65535, with the drive's letter.
  EXPECT_TRUE(SwapperChecked(0x20003));
  EXPECT_EQ(SwapperDriveText(0x20003), "C");
  EXPECT_FALSE(SwapperChecked(65535));
  EXPECT_TRUE(SwapperChecked(65536));
  EXPECT_EQ(SwapperDriveText(0), "");
  EXPECT_EQ(SwapperDriveText(26), "Z");
}

TEST_F(OptionsNotebookTest, QuickDirListAndGathering) {
  Settings s;
  SetSettingsText(s.quickDirs[3], dir_.path());
  SetSettingsText(s.quickDirs[7], "/");
  std::vector<std::string> list = QuickDirList(s);
  ASSERT_EQ(list.size(), 10u);  // empty slots included, last
  EXPECT_EQ(list[0], dir_.path());
  EXPECT_EQ(list[1], "/");
  EXPECT_EQ(list[2], "");
  AddQuickDir(list, "/tmp");
  EXPECT_EQ(list.size(), 11u);
  EXPECT_EQ(list[1], "/tmp");
  // Ten entries at most are gathered; an empty startup directory is valid.
  Settings working;
  ASSERT_TRUE(GatherDirectories(list, "", false, working));
  EXPECT_STREQ(working.quickDirs[0], dir_.path().c_str());
  EXPECT_STREQ(working.quickDirs[1], "/tmp");
  EXPECT_STREQ(working.quickDirs[2], "/");
  EXPECT_STREQ(working.quickDirs[9], "");
  // Deleting one of ten leaves nine, the tenth slot empty.
  std::vector<std::string> ten(10, "/");
  ten.erase(ten.begin() + 4);
  ASSERT_TRUE(GatherDirectories(ten, "/", false, working));
  EXPECT_STREQ(working.quickDirs[8], "/");
  EXPECT_STREQ(working.quickDirs[9], "");
  EXPECT_STREQ(working.startupDir, "/");
  // Texts are cut to what the notebook takes.
  EXPECT_FALSE(GatherDirectories({"/" + std::string(300, 'a')}, std::string(100, 'b'), false,
                                 working));
  EXPECT_EQ(std::string(working.quickDirs[0]).size(), 249u);
  EXPECT_EQ(std::string(working.startupDir).size(), 89u);
  EXPECT_EQ(MessageTexts("Statup Error").size(), 1u);

  // A directory that is refused: "Statup Error", the Save text ending with a period.
  EXPECT_FALSE(GatherDirectories({"pics"}, "", false, working));
  EXPECT_FALSE(GatherDirectories({}, dir_.File("missing"), true, working));
  const auto texts = MessageTexts("Statup Error");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1],
            "Invalide Startup Drive/Directory or Quick Dir.  See the directories help screen for "
            "info");
  EXPECT_EQ(texts[2], texts[1] + ".");
}

TEST_F(OptionsNotebookTest, SaveWritesTheWholeFileAndReportsFailures) {
  // Without a file: the whole file, positions never saved, the slide-show options in force.
  SlideShowOptions show;
  show.seconds = 42;
  PublishSlideShowOptions(show);
  Settings working;
  working.jpegQuality = 33;
  const std::string path = dir_.File("Pixavue.ini");
  ASSERT_TRUE(SaveOptions(path, 0x20005, working));
  auto bytes = test::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 2852u);
  EXPECT_EQ(WordAt(bytes, 8), 0x20005);
  EXPECT_EQ(WordAt(bytes, 12), -1000);
  EXPECT_EQ(WordAt(bytes, 80 + 72), 33);
  EXPECT_EQ(WordAt(bytes, 2820 + 28), 42);
  EXPECT_EQ(platform_.Beeps(), (std::vector<std::pair<int, int>>{{300, 50}, {600, 50}}));

  // An existing file: only the swapper word and the option block change.
  bytes[12] = 7;
  ASSERT_TRUE(test::WriteFileBytes(path, bytes));
  working.jpegQuality = 44;
  ASSERT_TRUE(SaveOptions(path, 3, working));
  auto after = test::ReadFileBytes(path);
  ASSERT_EQ(after.size(), 2852u);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i >= 8 && i < 12) continue;
    if (i >= 80 && i < 80 + 2740) continue;
    ASSERT_EQ(after[i], bytes[i]) << i;
  }
  EXPECT_EQ(WordAt(after, 8), 3);
  EXPECT_EQ(WordAt(after, 80 + 72), 44);

  // A file that cannot be written is reported with its name and the reason.
  const std::string bad = dir_.File("missing/Pixavue.ini");
  EXPECT_FALSE(SaveOptions(bad, 3, working));
  const auto texts = MessageTexts("Error");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Couldn't write Pixavue.ini file\n" + bad + "\nNo such file or directory");
  EXPECT_EQ(platform_.Beeps().size(), 4u);
}

}  // namespace
}  // namespace pixavue
