// The menu model: the tree both menus are built from, and what each menu state disables, adds,
// renames and which key table it puts in force.
#include "shell/menus.h"

#include "shell/help_pages.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace pixavue {
namespace {

// Installs test::ReadSourceHelpPage as the help page reader once for the whole test binary, before
// any test runs, so that HelpPageTitle in the help panel test below has pages to read.
class SourcePages : public ::testing::Environment {
  void SetUp() override { SetHelpPageReader(test::ReadSourceHelpPage); }
};
// The registration runs as a namespace-scope initializer; googletest takes ownership of the
// environment and calls its SetUp before the first test.
const auto* const kSourcePages = ::testing::AddGlobalTestEnvironment(new SourcePages);

// By kTree these are Files, Manipulations, Edit, Options, Image Info, Refresh and Toggle Title
// Bar; states 4, 10, 12 and 14 below disable exactly these of the checked ids and turn dialog keys
// off.
const std::set<int> kBusyDisabled = {110, 952, 999, 100, 984, 985, 1001};

// Counts each nonzero id of the whole tree in a multiset; separators and plain submenu headers
// such as "Copy & Paste" carry id 0 and are skipped, so they never count.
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
  // A std::function rather than a plain lambda lets walk call itself for the nested items.
  std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
      if (item.id) ids.insert(item.id);
      walk(item.items);
    }
  };
  walk(top);
  // Each listed id must appear exactly once, so a command placed in two submenus fails here with
  // its id in the message.
  for (int id : {1038, 109, 1001, 1040, 1002, 110, 101, 950, 951, 993, 1024, 1041, 1025, 999, 994, 995,
                 1012, 1016, 1021, 961, 967, 975, 997, 996, 963, 964, 965, 966, 980, 981, 982,
                 983, 1013, 968, 969, 970, 971, 972, 973, 974, 962, 952, 953, 954, 955, 956, 957,
                 958, 988, 976, 100, 984, 985, 1042, 600, 601, 603, 604, 602})
    EXPECT_EQ(ids.count(id), 1u) << id;
  // The list holds 59 ids, so a total of 59 also rules out any id that is not in the list.
  EXPECT_EQ(ids.size(), 59u);
  EXPECT_EQ(model.Find(957)->text, "ClockWise\tCtrl+R");
  EXPECT_EQ(model.Find(972)->text, "~Average\tA");
}

// The tree of both menus, item by item in order: level, text (a separator is "-"), id.
struct Row {
  int level;
  const char* text;
  int id;
  // Text is compared by content, because the rows built by Flatten point into the model's strings
  // while kTree points at literals.
  bool operator==(const Row& o) const {
    return level == o.level && std::string(text) == o.text && id == o.id;
  }
};
// Rows come depth first, each item before its children, which is the order Flatten produces; a
// submenu header with id 0, like "Colors", is still a row.
const Row kTree[] = {
    {1, "-", 0},
    {1, "Misc.", 1038},
    {2, "Quit\tAlt+F4", 109},
    {2, "~Toggle Title Bar\tT", 1001},
    {2, "~Move Window\tM", 1040},
    {2, "Save Window Positions", 1002},
    {1, "Files", 110},
    {2, "~Open\tCtrl+O", 101},
    {2, "~Save\tS", 950},
    {2, "SlideShow\tCtrl+S", 951},
    {2, "Print\tAlt+P", 993},
    {2, "Iconify\tCtrl+I", 1024},
    {2, "UnIconify", 1041},
    {2, "Pipe Me Baby", 1025},
    {1, "Edit", 999},
    {2, "Copy & Paste", 0},
    {3, "Copy...\tCtrl+Ins", 994},
    {3, "Paste...\tSh+Ins", 995},
    {3, "Paste Into From Clipboard", 1012},
    {3, "Paste Into From File", 1016},
    {2, "Colors", 0},
    {3, "Control Center\tAlt+C", 1021},
    {3, "BW Dither", 961},
    {3, "Reduce Colors", 967},
    {3, "~Go Grayhound\tG", 975},
    {3, "System Colors", 0},
    {4, "FS Dither", 997},
    {4, "Distance Method", 996},
    {2, "ReSize", 963},
    {3, "+10 %\t+", 964},
    {3, "-10 %\t-", 965},
    {3, "Custom", 966},
    {3, "Fit Screens", 980},
    {4, "640 x 480", 981},
    {4, "800 x 600", 982},
    {4, "1024 x 768", 983},
    {4, "Current Displayed Size", 1013},
    {2, "~Crop\tC", 968},
    {2, "Auto Crop", 969},
    {3, "Regular", 970},
    {3, "Strict", 971},
    {3, "~Average\tA", 972},
    {3, "Loose", 973},
    {3, "Custom\tCtrl+C", 974},
    {2, "Smooth", 962},
    {1, "Manipulations", 952},
    {2, "Flip", 953},
    {3, "Vertical\tCtrl+F", 954},
    {3, "Horizontal\tAlt+F", 955},
    {2, "Rotate", 956},
    {3, "ClockWise\tCtrl+R", 957},
    {3, "CClockWise\tAlt+R", 958},
    {2, "Invert Colors", 988},
    {2, "~Zoom In\tZ", 976},
    {1, "Options\tAlt+O", 100},
    {1, "-", 0},
    {1, "~Image Info\tI", 984},
    {1, "~Refresh\tR", 985},
    {1, "~Float\tF", 1042},
    {1, "-", 0},
    {1, "Help", 600},
    {2, "~Help Contents\tH", 601},
    {2, "Help Index", 603},
    {2, "~Keys Help\tK", 604},
    {2, "About...", 602},
};

// Appends a preorder walk: each item at `level`, then its children at level + 1. A separator
// becomes "-" with id 0 whatever its fields hold. The text pointers point into the MenuItem
// strings, so the rows are valid only while the model that owns them lives.
void Flatten(const std::vector<MenuItem>& items, int level, std::vector<Row>& out) {
  for (const MenuItem& item : items) {
    const bool separator = item.kind == MenuItem::Kind::kSeparator;
    out.push_back({level, separator ? "-" : item.text.c_str(), separator ? 0 : item.id});
    Flatten(item.items, level + 1, out);
  }
}

TEST(MenuModel, TreeHasEveryItemWithItsTextInMenuOrder) {
  MenuModel model;
  std::vector<Row> rows;
  Flatten(model.Items(), 1, rows);
  // The length is checked first so that the loop below can index kTree for every row.
  ASSERT_EQ(rows.size(), std::size(kTree));
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], kTree[i]) << "item " << i << ": " << rows[i].text << " (" << rows[i].id
                                 << "), expected " << kTree[i].text << " (" << kTree[i].id << ")";
  // Which items are in only one of the two menus.
  EXPECT_TRUE(model.Items()[0].systemOnly);
  EXPECT_TRUE(model.Find(109)->popupOnly);
  for (const Row& row : rows)
    if (row.id != 109 && row.id != 0) {
      // Every other command shows in both menus; Quit (109) is the only popup-only item.
      EXPECT_FALSE(model.Find(row.id)->popupOnly) << row.id;
    }
  // Twelve level-1 rows in kTree: index 0 is the system-only separator, index 6 the separator
  // before Image Info and index 10 the one before Help.
  ASSERT_EQ(model.Items().size(), 12u);
  EXPECT_FALSE(model.Items()[6].systemOnly);   // the separators before "~Image Info\tI"
  EXPECT_FALSE(model.Items()[10].systemOnly);  // and before "Help"
}

// One scenario: the states applied in order to a fresh model, then the main key table, the
// dialog-key switch, the disabled items and the run-time items expected afterwards.
struct StateCase {
  std::vector<int> states;
  int keyTable;
  bool dialogKeys;
  std::set<int> disabled;  // of the ids checked below
  std::set<int> present;   // run-time items present
};

TEST(MenuModel, StatesSwitchItemsAndKeyTables) {
  // The ids whose enabled state every case checks; Save (950) and SlideShow (951) join the seven
  // of kBusyDisabled.
  const std::set<int> checked = {110, 952, 999, 100, 984, 985, 1001, 950, 951};
  // Ids that no fresh tree holds; each case lists which of them its states have added.
  const std::set<int> runtime = {1036, 986, 987, 1019, 1026, 1027, 1039, 1037};
  // Read the first rows as follows. No valid state (-1) leaves the defaults. State 0 disables Edit
  // and SlideShow and adds 1036. Applying 0 twice gives the same result, not a doubled item. 0
  // then 1 restores everything. State 2 alone selects key table 4 and disables only Save.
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
    // A fresh model per case, so no state carries over from one scenario into the next.
    MenuModel model;
    std::string name;
    // The applied states are also gathered into `name`, so each failure message shows the
    // sequence, e.g. "14 4 5 1 ".
    for (int s : c.states) {
      model.SetState(s);
      name += std::to_string(s) + " ";
    }
    EXPECT_EQ(model.MainKeyTable(), c.keyTable) << name;
    EXPECT_EQ(model.DialogKeys(), c.dialogKeys) << name;
    // Compares both ways: an id must be disabled exactly when it is in the case's set, so an extra
    // disabled item fails as well.
    for (int id : checked) EXPECT_EQ(!model.IsEnabled(id), c.disabled.count(id) == 1) << name << id;
    for (int id : runtime) EXPECT_EQ(model.Contains(id), c.present.count(id) == 1) << name << id;
  }
}

TEST(MenuModel, RunTimeItemsGoWhereTheyBelongWithTheirTexts) {
  MenuModel model;
  model.SetState(0);
  const MenuItem* manipulations = model.Find(952);
  ASSERT_NE(manipulations, nullptr);
  // State 0 appends its Zoom Out item at the end of the Manipulations submenu, not at the top
  // level.
  EXPECT_EQ(manipulations->items.back().id, 1036);
  EXPECT_EQ(manipulations->items.back().text, "~Zoom Out\t Alt+Z");

  model.SetState(6);
  // State 6 appends 986 and then 987 as the last two top-level items.
  EXPECT_EQ(model.Items()[model.Items().size() - 2].id, 986);
  EXPECT_EQ(model.Items().back().id, 987);
  model.SetState(7);
  // States 7 and 8 rename the 986 item in place rather than adding another one.
  EXPECT_EQ(model.Find(986)->text, "Restart SlideShow");
  model.SetState(8);
  EXPECT_EQ(model.Find(986)->text, "Pause SlideShow");

  // Separate models, so the check marks of 1026 and 1019 each come from a single state.
  MenuModel pipes;
  pipes.SetState(12);
  EXPECT_TRUE(pipes.IsChecked(1026));
  EXPECT_FALSE(pipes.IsChecked(1027));
  MenuModel dither;
  dither.SetState(10);
  EXPECT_FALSE(dither.IsChecked(1019));
  // A state the model does not know is refused with false.
  EXPECT_FALSE(dither.SetState(42));
}

TEST(MenuModel, HelpPanelsOfHighlightedItems) {
  // Each of these ids is its own help panel.
  for (int id : {100, 101, 950, 951, 952, 953, 956, 959, 960, 961, 963, 967, 968, 969, 975, 976,
                 984, 988})
    EXPECT_EQ(MenuHelpPanel(id), id);
  EXPECT_EQ(MenuHelpPanel(954), 953);  // "Vertical": the "Flip" page
  // Zero, meaning no item, maps to panel 0.
  EXPECT_EQ(MenuHelpPanel(0), 0);
  // Every item of the menus opens a page of its own subject (never just the contents).
  std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
      // 601 is Help Contents itself, the one item allowed to open the contents page.
      if (item.id && item.id != 601) {
        const int panel = MenuHelpPanel(item.id);
        EXPECT_NE(panel, kHelpContents) << item.id;
        EXPECT_FALSE(HelpPageTitle(panel).empty()) << item.id;
      }
      walk(item.items);
    }
  };
  walk(FullMenuTree());
  // PlainMenuText drops the '~' mark and everything from the tab on, so "~Open\tCtrl+O" gives
  // "Open"; an '&' is kept as written.
  EXPECT_EQ(PlainMenuText("~Open\tCtrl+O"), "Open");
  EXPECT_EQ(PlainMenuText("Copy & Paste"), "Copy & Paste");
}

}  // namespace
}  // namespace pixavue
