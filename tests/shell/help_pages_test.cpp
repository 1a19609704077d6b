// The help pages: a page for every panel the program asks for, the contents and index reach
// every page, every link leads to a page, and the keys page lists every binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "shell/help_pages.h"
#include "shell/key_tables.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// The pages as the source tree holds them (help_qt_test checks the compiled-in ones).
class SourcePages : public ::testing::Environment {
  // A global environment's SetUp runs before every test in this binary, so all of them read the
  // pages from the source tree.
  void SetUp() override { SetHelpPageReader(test::ReadSourceHelpPage); }
};
// Registering here runs at static initialisation; gtest owns the environment, and the pointer is
// kept only so the call is made.
const auto* const kSourcePages = ::testing::AddGlobalTestEnvironment(new SourcePages);

// A panel counts as having its own page only when resolving returns the same number, not a
// covering page or the contents, and its title is not empty.
bool HasOwnPage(int panel) {
  return ResolveHelpPanel(panel) == panel && !HelpPageTitle(panel).empty();
}

// The set removes duplicate targets. A name HelpPanelFromName cannot parse becomes 0, which then
// fails HasOwnPage in the link test.
std::set<int> LinkedPanels(const std::string& html) {
  std::set<int> panels;
  static const std::regex link(R"re(href="([^"]*)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator();
       ++it)
    panels.insert(HelpPanelFromName((*it)[1].str()));
  return panels;
}

TEST(HelpPages, EveryPanelTheProgramAsksForHasItsOwnPage) {
  const int panels[] = {
      // Menu items with help, and the help menu.
      100, 101, 950, 951, 952, 953, 956, 959, 960, 961, 963, 967, 968, 969, 975, 976, 984, 988,
      601, 603, 604,
      // Dialogs: save, JPEG and TIFF options, custom cropping, smoothing, colour manipulations,
      // printing, Open File, slide-show options, pipes, the notebook's pages.
      10010, 10029, 974, 962, 1021, 993, 300, 520, 1025,
      OptionsPageHelpPanel(0), OptionsPageHelpPanel(kOptionsPageCount - 1)};
  for (int panel : panels) {
    EXPECT_TRUE(HasOwnPage(panel)) << panel;
    const std::string html = HelpPageHtml(panel);
    EXPECT_NE(html.find("<h1>"), std::string::npos) << panel;
    // A panel that fell back to the contents would still pass the h1 check, so each page is also
    // compared with the contents page.
    if (panel != kHelpContents) {
      EXPECT_NE(html, HelpPageHtml(kHelpContents)) << panel;
    }
  }
  for (int i = 0; i < kOptionsPageCount; ++i) EXPECT_TRUE(HasOwnPage(OptionsPageHelpPanel(i)));
}

TEST(HelpPages, TitlesAreDistinct) {
  std::set<std::string> titles;
  // insert returns false in .second when the title is already in the set, so any shared title
  // fails at the second panel that has it.
  for (int panel : HelpPanels()) EXPECT_TRUE(titles.insert(HelpPageTitle(panel)).second) << panel;
}

TEST(HelpPages, UnknownPanelsShowTheContents) {
  // 602 lies between panels that have pages, 601 and 603, yet it still falls back to the contents.
  for (int panel : {0, -5, 12345, 602, 999999}) {
    EXPECT_EQ(ResolveHelpPanel(panel), kHelpContents) << panel;
    EXPECT_EQ(HelpPageHtml(panel), HelpPageHtml(kHelpContents)) << panel;
  }
}

TEST(HelpPages, CommandsWithoutAPageShowThePageThatCoversThem) {
  // Commands without a page resolve to the page that covers them, not to the contents.
  EXPECT_EQ(ResolveHelpPanel(954), kHelpFlip);
  EXPECT_EQ(ResolveHelpPanel(958), kHelpRotate);
  EXPECT_EQ(ResolveHelpPanel(1029), kHelpResize);
  EXPECT_EQ(ResolveHelpPanel(1036), kHelpZoom);
  EXPECT_EQ(ResolveHelpPanel(301), kHelpOpenFileDialog);
}

TEST(HelpPages, EveryLinkLeadsToAPageAndEveryPageIsReachable) {
  const std::vector<int> all = HelpPanels();
  const std::set<int> pages(all.begin(), all.end());
  for (int panel : all) {
    for (int target : LinkedPanels(HelpPageHtml(panel))) {
      // Both checks are needed: a target must be one of HelpPanels and must also resolve to
      // itself.
      EXPECT_TRUE(pages.count(target)) << "page " << panel << " links to " << target;
      EXPECT_TRUE(HasOwnPage(target)) << "page " << panel << " links to " << target;
    }
  }
  const std::set<int> fromContents = LinkedPanels(HelpPageHtml(kHelpContents));
  const std::set<int> fromIndex = LinkedPanels(HelpPageHtml(kHelpIndex));
  // The contents page must reach every page except itself; the index must reach every page, the
  // contents included.
  for (int panel : all) {
    if (panel != kHelpContents) {
      EXPECT_TRUE(fromContents.count(panel)) << "contents misses " << panel;
    }
    EXPECT_TRUE(fromIndex.count(panel)) << "index misses " << panel;
  }
}

TEST(HelpPages, PageNamesRoundTrip) {
  EXPECT_EQ(HelpPanelFromName(HelpPageName(950)), 950);
  EXPECT_EQ(HelpPanelFromName("some/folder/" + HelpPageName(10029)), 10029);
  // An empty name, missing or trailing non-digits, the ".htm" ending, a different name, and a
  // number too big for int all give 0.
  for (const char* bad : {"", "panel-.html", "panel-12x.html", "panel-950.htm", "index.html",
                          "panel-99999999999999.html"})
    EXPECT_EQ(HelpPanelFromName(bad), 0) << bad;
}

std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<", undoing exactly one level of
  // escaping.
  for (const auto& [entity, plain] : entities)
    for (size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, std::string(entity).size(), plain);
  return text;
}

// Cells of the keys page's tables: (key shown, text), unescaped, in page order.
std::vector<std::pair<std::string, std::string>> KeyRows(const std::string& html) {
  std::vector<std::pair<std::string, std::string>> rows;
  // The pattern matches the bold key cell and then the text cell, whose opening link tag is
  // optional; the text stops at the first '<'.
  static const std::regex row(R"re(<tr><td><b>([^<]*)</b></td><td>(?:<a [^>]*>)?([^<]*))re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator();
       ++it)
    rows.emplace_back(Unescape((*it)[1].str()), Unescape((*it)[2].str()));
  return rows;
}

TEST(HelpPages, KeysPageListsEveryBindingOfEveryTable) {
  const std::string html = HelpPageHtml(kHelpKeys);
  EXPECT_EQ(html, KeysPageHtml(DefaultKeyTables()));
  const auto rows = KeyRows(html);
  // Some keys as the tables write them are spelled out differently on the page; keys not in this
  // map appear unchanged.
  const std::map<std::string, std::string> spelled = {
      {"Shift++", "Shift and +"}, {"Ctrl+Ins", "Ctrl+Insert"}, {"Shift+Ins", "Shift+Insert"},
      {"PgUp", "Page Up"},        {"PgDown", "Page Down"},     {"Esc", "Escape"}};
  auto shown = [&](const std::string& keys) {
    auto it = spelled.find(keys);
    return it == spelled.end() ? keys : it->second;
  };
  // Each table's own keys under its heading, then every addition once under "Additions".
  std::vector<std::pair<std::string, std::string>> expected, additions;
  for (const KeyTable& table : DefaultKeyTables()) {
    EXPECT_NE(html.find("<h2>" + table.name + "</h2>"), std::string::npos) << table.name;
    for (const KeyBinding& b : table.bindings) {
      std::pair<std::string, std::string> row{shown(b.keys), b.text};
      // Rows that are not additions keep table order. Additions are kept once per (key, text)
      // pair, in the order they first appear.
      if (!b.addition)
        expected.push_back(row);
      else if (std::find(additions.begin(), additions.end(), row) == additions.end())
        additions.push_back(row);
    }
  }
  ASSERT_FALSE(additions.empty());
  // The Additions section must come after the heading of the last table.
  EXPECT_LT(html.find("<h2>" + DefaultKeyTables().back().name + "</h2>"),
            html.find("<h2>Additions</h2>"));
  expected.insert(expected.end(), additions.begin(), additions.end());
  // An exact comparison, so missing, extra, duplicated or reordered rows all fail.
  EXPECT_EQ(rows, expected);
  // The additions say when they work: F11 also during a slide show, Right not.
  const auto row = [&](const std::string& key) {
    // The search starts at the Additions heading so that the same key in an earlier table is not
    // matched. The row runs up to its "</tr>", and a key that is not found gives an empty string.
    const size_t at = html.find("<tr><td><b>" + key + "</b>", html.find("<h2>Additions</h2>"));
    return at == std::string::npos ? std::string() : html.substr(at, html.find("</tr>", at) - at);
  };
  EXPECT_NE(row("F11").find("During a slide show"), std::string::npos);
  EXPECT_EQ(row("Right").find("During a slide show"), std::string::npos);
  EXPECT_NE(row("Right").find("While a picture is being saved"), std::string::npos);
}

TEST(HelpPages, KeysPageFollowsTheTablesGiven) {
  // The table name and the binding text contain characters that HTML must escape.
  std::vector<KeyTable> tables = {{1, "Mine & yours", {{"Ctrl+Q", 109, "Quit <now>"}}}};
  const std::string html = KeysPageHtml(tables);
  EXPECT_NE(html.find("<h2>Mine &amp; yours</h2>"), std::string::npos);
  const auto rows = KeyRows(html);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, "Ctrl+Q");
  EXPECT_EQ(rows[0].second, "Quit <now>");
  // The raw text does not appear on the page; only KeyRows' unescaping gives it back.
  EXPECT_EQ(html.find("Quit <now>"), std::string::npos);  // escaped in the page
  // Given tables, the keys panel renders exactly what KeysPageHtml makes from them.
  EXPECT_EQ(HelpPageHtml(kHelpKeys, tables), html);
}

}  // namespace
}  // namespace pixavue
