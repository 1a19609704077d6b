// The program's help: one HTML page per help panel. The pages are HTML files (shell/help/)
// compiled into the program as resources; the contents, the index and the keys page are made
// here (the keys page from the key tables). The "Pixavue Help" window (help_qt.h) shows them and
// installs the reader of the compiled-in files; this part needs no Qt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/help_panels.h"
#include "shell/key_tables.h"

namespace pixavue {

// Every panel that has a page of its own, in contents order.
std::vector<int> HelpPanels();

// The panel whose page shows `panel`: itself when it has a page, the page that covers it for a
// command without one ("Vertical" in "Flip" shows the "Flip" page), else the contents.
int ResolveHelpPanel(int panel);

// Title of a page (the panel must have a page of its own; "" otherwise).
std::string HelpPageTitle(int panel);

// The complete HTML document shown for `panel` (resolved as above). The keys page lists the
// given tables.
std::string HelpPageHtml(int panel, const std::vector<KeyTable>& tables = DefaultKeyTables());

// The keys page: every binding of every table, table by table.
std::string KeysPageHtml(const std::vector<KeyTable>& tables);

// Where the pages come from: a function that returns the text of a page file ("save.html"), or
// "" when there is none. Without a reader only the contents, index and keys pages have text.
using HelpPageReader = std::function<std::string(const std::string& fileName)>;
void SetHelpPageReader(HelpPageReader reader);

// Link target of a page inside the help, its file name ("save.html"), and the panel of such a
// target (0 when it is none).
std::string HelpPageName(int panel);
int HelpPanelFromName(const std::string& name);

}  // namespace pixavue
