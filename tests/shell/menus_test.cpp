// The menu model: the tree both menus are built from, and what each menu state disables, adds,
// renames and which key table it puts in force.
#include "shell/menus.h"

#include "shell/help_pages.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace pixavue {
namespace {

class SourcePages : public ::testing::Environment {
  void SetUp() override { SetHelpPageReader(test::ReadSourceHelpPage); }
};
const auto* const kSourcePages = ::testing::AddGlobalTestEnvironment(new SourcePages);

const std::set<int> kBusyDisabled = {110, 952, 999, 100, 984, 985, 1001};

TEST(MenuModel, TreeHoldsEveryCommandOnceInMenuOrder) {
  MenuModel model;
  const std::vector<MenuItem>& top = model.Items();
  ASSERT_GE(top.size(), 2u);
  EXPECT_EQ(top[0].kind, MenuItem::Kind::kSeparator);
  EXPECT_TRUE(top[0].systemOnly);
  EXPECT_EQ(top[1].text, "Misc.");
  EXPECT_TRUE(top[1].items[0].popupOnly);  // "Quit\tAlt+F4"
  EXPECT_EQ(top[1].items[0].id, 109);
  std::multiset<int> ids;
  std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
      if (item.id) ids.insert(item.id);
      walk(item.items);
    }
  };
  walk(top);
  for (int id : {1038, 109, 1001, 1040, 1002, 110, 101, 950, 951, 993, 1024, 1041, 1025, 999, 994, 995,
                 1012, 1016, 1021, 961, 967, 975, 997, 996, 963, 964, 965, 966, 980, 981, 982,
                 983, 1013, 968, 969, 970, 971, 972, 973, 974, 962, 952, 953, 954, 955, 956, 957,
                 958, 988, 976, 100, 984, 985, 1042, 600, 601, 603, 604, 602})
    EXPECT_EQ(ids.count(id), 1u) << id;
  EXPECT_EQ(ids.size(), 59u);
  EXPECT_EQ(model.Find(957)->text, "ClockWise\tCtrl+R");
  EXPECT_EQ(model.Find(972)->text, "~Average\tA");
}

struct StateCase {
  std::vector<int> states;
  int keyTable;
  bool dialogKeys;
  std::set<int> disabled;  // of the ids checked below
  std::set<int> present;   // run-time items present
};

TEST(MenuModel, StatesSwitchItemsAndKeyTables) {
  const std::set<int> checked = {110, 952, 999, 100, 984, 985, 1001, 950, 951};
  const std::set<int> runtime = {1036, 986, 987, 1019, 1026, 1027, 1039, 1037};
  const StateCase cases[] = {
      {{-1}, 1, true, {}, {}},
      {{0}, 1, true, {999, 951}, {1036}},
      {{0, 0}, 1, true, {999, 951}, {1036}},
      {{0, 1}, 1, true, {}, {}},
      {{2}, 4, true, {950}, {}},
      {{2, 3}, 1, true, {}, {}},
      {{4}, 3, false, kBusyDisabled, {}},
      {{4, 5}, 1, true, {}, {}},
      {{6}, 2, true, {110, 952, 999}, {986, 987}},
      {{6, 7, 8, 9}, 1, true, {}, {}},
      {{10}, 3, false, kBusyDisabled, {1019}},
      {{10, 11}, 1, true, {}, {}},
      {{12}, 3, false, kBusyDisabled, {1026, 1027}},
      {{12, 13}, 1, true, {}, {}},
      {{14}, 0, false, kBusyDisabled, {1039, 1037}},
      // A script keeps its state: the loads it runs (4, 5) change nothing.
      {{14, 4, 5, 1}, 0, false, kBusyDisabled, {1039, 1037}},
      {{14, 5, 15}, 1, true, {}, {}},
  };
  for (const StateCase& c : cases) {
    MenuModel model;
    std::string name;
    for (int s : c.states) {
      model.SetState(s);
      name += std::to_string(s) + " ";
    }
    EXPECT_EQ(model.MainKeyTable(), c.keyTable) << name;
    EXPECT_EQ(model.DialogKeys(), c.dialogKeys) << name;
    for (int id : checked) EXPECT_EQ(!model.IsEnabled(id), c.disabled.count(id) == 1) << name << id;
    for (int id : runtime) EXPECT_EQ(model.Contains(id), c.present.count(id) == 1) << name << id;
  }
}

TEST(MenuModel, RunTimeItemsGoWhereTheyBelongWithTheirTexts) {
  MenuModel model;
  model.SetState(0);
  const MenuItem* manipulations = model.Find(952);
  ASSERT_NE(manipulations, nullptr);
  EXPECT_EQ(manipulations->items.back().id, 1036);
  EXPECT_EQ(manipulations->items.back().text, "~Zoom Out\t Alt+Z");

  model.SetState(6);
  EXPECT_EQ(model.Items()[model.Items().size() - 2].id, 986);
  EXPECT_EQ(model.Items().back().id, 987);
  model.SetState(7);
  EXPECT_EQ(model.Find(986)->text, "Restart SlideShow");
  model.SetState(8);
  EXPECT_EQ(model.Find(986)->text, "Pause SlideShow");

  MenuModel pipes;
  pipes.SetState(12);
  EXPECT_TRUE(pipes.IsChecked(1026));
  EXPECT_FALSE(pipes.IsChecked(1027));
  MenuModel dither;
  dither.SetState(10);
  EXPECT_FALSE(dither.IsChecked(1019));
  EXPECT_FALSE(dither.SetState(42));
}

TEST(MenuModel, HelpPanelsOfHighlightedItems) {
  for (int id : {100, 101, 950, 951, 952, 953, 956, 959, 960, 961, 963, 967, 968, 969, 975, 976,
                 984, 988})
    EXPECT_EQ(MenuHelpPanel(id), id);
  EXPECT_EQ(MenuHelpPanel(954), 953);  // "Vertical": the "Flip" page
  EXPECT_EQ(MenuHelpPanel(0), 0);
  // Every item of the menus opens a page of its own subject (never just the contents).
  std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
      if (item.id && item.id != 601) {
        const int panel = MenuHelpPanel(item.id);
        EXPECT_NE(panel, kHelpContents) << item.id;
        EXPECT_FALSE(HelpPageTitle(panel).empty()) << item.id;
      }
      walk(item.items);
    }
  };
  walk(FullMenuTree());
  EXPECT_EQ(PlainMenuText("~Open\tCtrl+O"), "Open");
  EXPECT_EQ(PlainMenuText("Copy & Paste"), "Copy & Paste");
}

}  // namespace
}  // namespace pixavue
