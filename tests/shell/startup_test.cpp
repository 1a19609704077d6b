#include "shell/startup.h"

#include <gtest/gtest.h>

#include <chrono>

#include "color/system_dither.h"
#include "core/app_paths.h"
#include "core/thread_slots.h"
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

TEST_F(StartupTest, YesStartsTheBuildInTheLoadSlot) {
  platform_.QueueAnswer(kAnswerYes);
  EXPECT_TRUE(SetUpSystemPalette());
  EXPECT_TRUE(g_loadSlot.Busy());  // a load command is now ignored
  EXPECT_TRUE(g_loadSlot.StopAndWait(std::chrono::seconds(30)));
  EXPECT_FALSE(g_loadSlot.Busy());
}

}  // namespace
}  // namespace pixavue
