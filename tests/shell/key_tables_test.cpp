// The keyboard tables, checked against the key-by-table layout in which they are documented.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "shell/key_tables.h"

namespace pixavue {
namespace {

// Expected value for a key that must not be bound; Command also returns it when the key is absent.
constexpr int kNone = 0;
constexpr int kMin = kMinimiseWindow;

// One row per key: the command in tables 1 (normal), 2 (slide show), 3 (busy), 4 (saving).
struct Row {
  const char* keys;
  // Expected command in tables 1 to 4 in turn; kNone means the key must be missing from that
  // table.
  int t1, t2, t3, t4;
};
// Keys expected as bindings whose addition flag is false.
const Row kMainRows[] = {
    {"Alt+F4", 109, 109, kNone, kNone},
    {"F10", kNone, kNone, kNone, 109},
    {"Alt+O", 100, 100, kNone, 100},
    {"O", 101, kNone, kNone, 101},
    {"Ctrl+O", 101, kNone, kNone, 101},
    {"S", 950, kNone, kNone, kNone},
    {"Ctrl+S", 951, kNone, kNone, 951},
    {"R", 985, 985, kNone, 985},
    {"Ctrl+R", 957, kNone, kNone, 957},
    {"Alt+R", 958, kNone, kNone, 958},
    {"F", 1042, 1042, kNone, 1042},
    {"Ctrl+F", 954, kNone, kNone, 954},
    {"Alt+F", 955, kNone, kNone, 955},
    {"M", 1040, 1040, kNone, 1040},
    {"N", 989, 989, kNone, 989},
    {"Ctrl+N", 989, kNone, kNone, 989},
    {"Ctrl+P", 998, kNone, kNone, 998},
    {"Alt+P", 993, kNone, kNone, 993},
    {"C", 968, kNone, kNone, 968},
    {"Ctrl+C", 974, kNone, kNone, 974},
    {"Alt+C", 1021, kNone, kNone, 1021},
    {"Z", 976, kNone, kNone, 976},
    {"Alt+Z", 1036, kNone, kNone, 1036},
    {"B", 959, kNone, kNone, 959},
    {"D", 960, kNone, kNone, 960},
    {"G", 975, kNone, kNone, 975},
    {"A", 972, kNone, kNone, 972},
    {"Alt+A", 1017, 1017, 1017, kNone},
    {"I", 984, 984, kNone, 984},
    {"Ctrl+I", 1024, kNone, kNone, kNone},
    {"H", 601, 601, 601, 601},
    {"K", 604, 604, 604, 604},
    {"+", 964, kNone, kNone, kNone},
    {"Shift++", 964, kNone, kNone, 964},
    {"-", 965, kNone, kNone, 965},
    {"T", 1001, 1001, kNone, 1001},
    {"2", 1028, kNone, kNone, 1028},
    {"Shift+2", 1029, kNone, kNone, 1029},
    {"3", 1030, kNone, kNone, 1030},
    {"Shift+3", 1031, kNone, kNone, 1031},
    {"4", 1032, kNone, kNone, 1032},
    {"Shift+4", 1033, kNone, kNone, 1033},
    {"Ctrl+Ins", 994, kNone, kNone, 994},
    {"Shift+Ins", 995, kNone, kNone, 995},
    {"Space", kMin, kMin, kMin, kMin},
};
// Keys beyond the original tables: never while busy; browsing not during a slide show.
const Row kAdditionRows[] = {
    {"Right", kCmdFolderNext, kNone, kNone, kCmdFolderNext},
    {"PgDown", kCmdFolderNext, kNone, kNone, kCmdFolderNext},
    {"Left", kCmdFolderPrevious, kNone, kNone, kCmdFolderPrevious},
    {"PgUp", kCmdFolderPrevious, kNone, kNone, kCmdFolderPrevious},
    {"Home", kCmdFolderFirst, kNone, kNone, kCmdFolderFirst},
    {"End", kCmdFolderLast, kNone, kNone, kCmdFolderLast},
    {"F11", kCmdFullScreen, kCmdFullScreen, kNone, kCmdFullScreen},
    {"Esc", kCmdLeaveFullScreen, kCmdLeaveFullScreen, kNone, kCmdLeaveFullScreen},
    {"F1", kCmdMainWindowHelp, kCmdMainWindowHelp, kNone, kCmdMainWindowHelp},
    {"Ctrl+Q", 109, 109, kNone, kNone},
};

// Scans every binding for an exact key-string match and counts matches, failing if a key is bound
// twice in one table; returns the last match or kNone, e.g. "S" in table 4 gives kNone.
int Command(const KeyTable& table, const std::string& keys) {
  int found = kNone, count = 0;
  for (const KeyBinding& b : table.bindings)
    if (b.keys == keys) {
      found = b.commandId;
      ++count;
    }
  EXPECT_LE(count, 1) << "key " << keys << " bound twice in table " << table.number;
  return found;
}

// FindKeyTable must return the address of the element inside the same vector, and nullptr for a
// number past 7.
TEST(KeyTables, SevenTablesInNumberOrder) {
  const auto& tables = DefaultKeyTables();
  ASSERT_EQ(tables.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(tables[i].number, i + 1);
    EXPECT_FALSE(tables[i].name.empty());
    EXPECT_EQ(FindKeyTable(tables, i + 1), &tables[i]);
  }
  EXPECT_EQ(FindKeyTable(tables, 8), nullptr);
}

// For tables 1 to 4, each row must give its expected command; then every binding must be one of
// the expected keys in its own group (original or addition), and the sizes must match, so no extra
// or misflagged binding passes.
TEST(KeyTables, MainTablesMatchTheKeyLayoutRowByRow) {
  const auto& tables = DefaultKeyTables();
  for (int t = 1; t <= 4; ++t) {
    const KeyTable& table = *FindKeyTable(tables, t);
    std::set<std::string> originalKeys, addedKeys;
    for (bool added : {false, true}) {
      for (const Row& row : added ? std::span<const Row>(kAdditionRows) : std::span<const Row>(kMainRows)) {
        // Chooses the column for table t.
        const int want = t == 1 ? row.t1 : t == 2 ? row.t2 : t == 3 ? row.t3 : row.t4;
        EXPECT_EQ(Command(table, row.keys), want) << "table " << t << " key " << row.keys;
        // Only keys expected to be bound join the allowed sets.
        if (want != kNone) (added ? addedKeys : originalKeys).insert(row.keys);
      }
    }
    // Nothing beyond the rows, and the additions marked as such.
    for (const KeyBinding& b : table.bindings)
      EXPECT_TRUE((b.addition ? addedKeys : originalKeys).count(b.keys))
          << "table " << t << " has extra key " << b.keys << (b.addition ? " (addition)" : "");
    // Table 3, for example, expects 4 bindings: Alt+A, H, K and Space from the main rows and none
    // from the additions.
    EXPECT_EQ(table.bindings.size(), originalKeys.size() + addedKeys.size()) << "table " << t;
  }
}

TEST(KeyTables, SpotChecks) {
  const auto& tables = DefaultKeyTables();
  // During a load only Aggressive on Palette, help and keys help (and the space bar) work.
  const KeyTable& busy = *FindKeyTable(tables, 3);
  std::vector<std::string> keys;
  for (const KeyBinding& b : busy.bindings) keys.push_back(b.keys);
  // Compared as a vector, so the busy table must also keep this order.
  EXPECT_EQ(keys, (std::vector<std::string>{"Alt+A", "H", "K", "Space"}));
  // During a save F10 quits and S is gone.
  const KeyTable& saving = *FindKeyTable(tables, 4);
  // F10 and Alt+F4 swap roles: only table 4 quits on F10, only table 1 on Alt+F4.
  EXPECT_EQ(Command(saving, "F10"), 109);
  EXPECT_EQ(Command(saving, "S"), kNone);
  EXPECT_EQ(Command(saving, "Alt+F4"), kNone);
  EXPECT_EQ(Command(*FindKeyTable(tables, 1), "Alt+F4"), 109);
  EXPECT_EQ(Command(*FindKeyTable(tables, 1), "F10"), kNone);
}

TEST(KeyTables, DialogTables) {
  const auto& tables = DefaultKeyTables();
  struct Expect {
    int table;
    const char* keys;
    int command;
  };
  const Expect rows[] = {
      {5, "Ctrl+N", 314}, {5, "Ctrl+P", 313}, {5, "Space", 992},
      {6, "J", 1005},     {6, "L", 1004},     {6, "K", 1006},     {6, "I", 1007},
      {6, "Alt+J", 1009}, {6, "Alt+L", 1008}, {6, "Alt+K", 1010}, {6, "Alt+I", 1011},
      {6, "+", 964},      {6, "Shift++", 1014}, {6, "-", 1015},
      {7, "Space", kMin},
  };
  // Indexed directly by table number 1 to 7; slot 0 stays unused.
  size_t perTable[8] = {};
  for (const Expect& e : rows) {
    EXPECT_EQ(Command(*FindKeyTable(tables, e.table), e.keys), e.command)
        << "table " << e.table << " key " << e.keys;
    ++perTable[e.table];
  }
  // Each dialog table must hold exactly the rows listed for it: 3 in table 5, 11 in table 6, 1 in
  // table 7.
  for (int t = 5; t <= 7; ++t) EXPECT_EQ(FindKeyTable(tables, t)->bindings.size(), perTable[t]);
}

// Every binding in all seven tables needs a non-empty description text.
TEST(KeyTables, EveryBindingSaysWhatItDoes) {
  for (const KeyTable& table : DefaultKeyTables())
    for (const KeyBinding& b : table.bindings)
      EXPECT_FALSE(b.text.empty()) << "table " << table.number << " key " << b.keys;
}

}  // namespace
}  // namespace pixavue
