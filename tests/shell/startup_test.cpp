#include "shell/startup.h"

#include <gtest/gtest.h>

#include <chrono>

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
