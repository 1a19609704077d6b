#include "shell/startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "color/system_dither.h"
#include "core/app_paths.h"
#include "core/thread_slots.h"
#include "shell/loader.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class StartupTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    g_paths.palette = dir_.File("Pixavue.pal");
    g_paths.ditherTable = dir_.File("Pixavue.dth");
  }
  test::ScratchDir dir_;
};

TEST_F(StartupTest, FirstStartWritesThePaletteAndNoLeavesTheTableUnbuilt) {
  platform_.QueueAnswer(kAnswerNo);
  EXPECT_FALSE(SetUpSystemPalette());
  EXPECT_EQ(test::ReadFileBytes(g_paths.palette).size(), 768u);
  ASSERT_EQ(platform_.Messages().size(), 1u);
  EXPECT_EQ(platform_.Messages()[0].request.title, "Install or Pixavue.dth message");
  EXPECT_EQ(platform_.Messages()[0].request.defaultAnswer, kAnswerNo);
  EXPECT_FALSE(g_loadSlot.Busy());
  // The next start finds the palette and asks nothing.
  EXPECT_FALSE(SetUpSystemPalette());
  EXPECT_EQ(platform_.Messages().size(), 1u);
}

// The build has a slot of its own: a file (the one named on the command line, say) is loaded
// and shown while the table is being built.
TEST_F(StartupTest, YesStartsTheBuildAndAFileStillLoads) {
  platform_.QueueAnswer(kAnswerYes);
  EXPECT_TRUE(SetUpSystemPalette());
  EXPECT_TRUE(g_ditherTableSlot.Busy());
  EXPECT_FALSE(g_loadSlot.Busy());

  std::string file = dir_.File("two.ppm");
  ASSERT_TRUE(test::WriteFileBytes(file, {'P', '6', ' ', '2', ' ', '1', ' ', '2', '5', '5', '\n',
                                          255, 0, 0, 0, 0, 255}));
  SetCurrentFileText(file);
  LoadCommand();
  ASSERT_TRUE(g_loadSlot.Wait(std::chrono::seconds(30)));
  EXPECT_EQ(g_picture.loadName.Get(), std::string(file.c_str()));
  EXPECT_EQ(g_picture.width, 2);
  EXPECT_EQ(g_picture.colorCount, 2);
  EXPECT_EQ(platform_.Layouts(), 1);

  EXPECT_TRUE(g_ditherTableSlot.Busy());  // the build goes on
  EXPECT_TRUE(g_ditherTableSlot.StopAndWait(std::chrono::seconds(30)));
}

// When the first start's build is done, "Pixavue is ready!" gives way to the picture's title
// again; a title that something else set meanwhile stays.
TEST_F(StartupTest, AfterTheBuildThePictureTitleComesBack) {
  for (const char* name : {"/pics/shown.gif", kInternalImageName}) {
    std::remove(g_paths.palette.c_str());
    g_picture.loadName.Set(name);
    platform_.QueueAnswer(kAnswerYes);
    ASSERT_TRUE(SetUpSystemPalette({DitherTableBuildPacing{0, false}, 0}));
    ASSERT_TRUE(g_ditherTableSlot.Wait(std::chrono::seconds(60)));
    const std::vector<std::string> titles = platform_.Titles();
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles[titles.size() - 2], "Pixavue is ready!");
    EXPECT_EQ(titles.back(), name == kInternalImageName ? std::string("Pixavue V1.22a")
                                                         : std::string("Pixavue V1.22a - shown.gif"));
  }
  // A load that took the title during the wait keeps it.
  std::remove(g_paths.palette.c_str());
  platform_.QueueAnswer(kAnswerYes);
  ASSERT_TRUE(SetUpSystemPalette({DitherTableBuildPacing{0, false}, 300}));
  for (int i = 0; i < 60000 && platform_.StatusTitle() != "Pixavue is ready!"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(platform_.StatusTitle(), "Pixavue is ready!");
  platform_.SetStatusTitle("Loading a GIF file");
  ASSERT_TRUE(g_ditherTableSlot.Wait(std::chrono::seconds(60)));
  EXPECT_EQ(platform_.StatusTitle(), "Loading a GIF file");
}

// Batch mode asks nothing on a first start: the conversion's dither makes the table itself.
TEST_F(StartupTest, BatchModeAsksNothing) {
  g_batch.active = true;
  EXPECT_FALSE(SetUpSystemPalette());
  g_batch.active = false;
  EXPECT_EQ(test::ReadFileBytes(g_paths.palette).size(), 768u);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_FALSE(g_ditherTableSlot.Busy());
}

}  // namespace
}  // namespace pixavue
