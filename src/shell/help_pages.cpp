/*
 * Builds the HTML for the help viewer. Pages kept as files are fetched through a reader callback,
 * split into title, keywords and body, and cached. The contents, index and keys pages are
 * generated from the section list, the cached pages and the key tables. ResolveHelpPanel maps any
 * panel, dialog button or command id to a page that exists, falling back to the contents.
 * HelpPageName and HelpPanelFromName convert between panels and file names. The reader and the
 * cache share one mutex, and no file page can be read until SetHelpPageReader has supplied a
 * reader.
 */
#include "shell/help_pages.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string_view>

#include "shell/command_table.h"

namespace pixavue {

namespace {

// The pages that are files, in contents order within their sections (see Sections), with their
// file names. Links between pages name the files.
struct PageFile {
  int panel;
  const char* name;
};
// This order is the order of the index scan and of HelpPanels; a panel listed twice resolves to
// its first row.
const PageFile kPageFiles[] = {
    {kHelpMainWindow, "main-window"},
    {kHelpImageInfo, "image-info"},
    {kHelpFormats, "formats"},
    {kHelpOpen, "open"},
    {kHelpOpenFileDialog, "open-file-dialog"},
    {kHelpSave, "save"},
    {kHelpJpegSave, "jpeg-save"},
    {kHelpTiffCompression, "tiff-compression"},
    {kHelpSlideShow, "slide-show"},
    {kHelpSlideShowOptions, "slide-show-options"},
    {kHelpPrint, "print"},
    {kHelpIconify, "iconify"},
    {kHelpPipes, "pipes"},
    {kHelpClipboard, "clipboard"},
    {kHelpPasteInto, "paste-into"},
    {kHelpManipulations, "manipulations"},
    {kHelpFlip, "flip"},
    {kHelpRotate, "rotate"},
    {kHelpInvertColors, "invert-colors"},
    {kHelpZoom, "zoom"},
    {kHelpResize, "resize"},
    {kHelpCrop, "crop"},
    {kHelpAutoCrop, "auto-crop"},
    {kHelpCustomCrop, "custom-crop"},
    {kHelpSmooth, "smooth"},
    {kHelpColorManipulations, "color-control-center"},
    {kHelpBwDither, "bw-dither"},
    {kHelpReduceColors, "reduce-colors"},
    {kHelpGrayscale, "grayscale"},
    {kHelpSystemColors, "system-colors"},
    {kHelpBrighten, "brighten"},
    {kHelpDarken, "darken"},
    {kHelpRefresh, "refresh"},
    {kHelpMisc, "misc"},
    {kHelpFloat, "float"},
    {kHelpOptions, "options"},
    {OptionsPageHelpPanel(0), "options-palette"},
    {OptionsPageHelpPanel(1), "options-display"},
    {OptionsPageHelpPanel(2), "options-dither"},
    {OptionsPageHelpPanel(3), "options-jpeg"},
    {OptionsPageHelpPanel(4), "options-cropping"},
    {OptionsPageHelpPanel(5), "options-directories"},
    {OptionsPageHelpPanel(6), "options-saves"},
    {OptionsPageHelpPanel(7), "options-open"},
    {OptionsPageHelpPanel(8), "options-swapper"},
    {OptionsPageHelpPanel(9), "options-misc"},
    {kHelpCommandLine, "command-line"},
    {kHelpScripts, "scripts"},
};

// The pages made here.
const PageFile kMadePages[] = {
    {kHelpContents, "contents"},
    {kHelpIndex, "help-index"},
    {kHelpKeys, "keys"},
};

// A linear search, giving nullptr for the made pages and for panels without a file.
const PageFile* FindFile(int panel) {
  for (const PageFile& file : kPageFiles)
    if (file.panel == panel) return &file;
  return nullptr;
}

// A page file as read: its title, its index keywords (';'-separated) and its body.
struct Page {
  std::string title;
  std::string keywords;
  std::string body;
};

std::mutex g_pagesMutex;
HelpPageReader g_reader;
std::map<int, Page> g_pages;  // read so far

// &amp; is replaced last, so "&amp;lt;" becomes "&lt;" rather than "<". The search resumes after
// each replacement, so replaced text is never scanned again.
std::string Unescape(std::string text) {
  const std::pair<std::string_view, std::string_view> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#x27;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities)
    for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += plain.size())
      text.replace(at, entity.size(), plain);
  return text;
}

// The text between `open` and `close` (after `from`), or "".
std::string Between(const std::string& text, std::string_view open, std::string_view close,
                    size_t from = 0) {
  // The close is searched for from the end of the open, so an empty span gives "" just as a
  // missing marker does.
  const size_t start = text.find(open, from);
  if (start == std::string::npos) return {};
  const size_t end = text.find(close, start + open.size());
  if (end == std::string::npos) return {};
  return text.substr(start + open.size(), end - start - open.size());
}

Page ParsePage(const std::string& html) {
  Page page;
  page.title = Unescape(Between(html, "<title>", "</title>"));
  page.keywords = Unescape(Between(html, "<meta name=\"keywords\" content=\"", "\">"));
  // The body must end with a newline before </body>; without one, the body is empty.
  page.body = Between(html, "<body>", "\n</body>");
  return page;
}

// The page of a panel that is a file (nullptr when it has none or it cannot be read).
const Page* PageOf(int panel) {
  const PageFile* file = FindFile(panel);
  if (!file) return nullptr;
  // The lock is held through the read, so two threads asking for the same page read it only once.
  // An empty read is not cached and is retried on the next request. The returned pointer points
  // into the map and stays valid until SetHelpPageReader clears it.
  std::lock_guard lock(g_pagesMutex);
  auto it = g_pages.find(panel);
  if (it == g_pages.end()) {
    const std::string html = g_reader ? g_reader(std::string(file->name) + ".html") : "";
    if (html.empty()) return nullptr;
    it = g_pages.emplace(panel, ParsePage(html)).first;
  }
  return &it->second;
}

}  // namespace

void SetHelpPageReader(HelpPageReader reader) {
  std::lock_guard lock(g_pagesMutex);
  // Clearing the cache makes every page be read again through the new reader.
  g_reader = std::move(reader);
  g_pages.clear();
}

namespace {

struct Section {
  const char* heading;
  std::vector<int> panels;
};

// A function-local static built once, on first use. kHelpKeys appears under two headings, and
// ContentsBody skips the contents entry under Help.
const std::vector<Section>& Sections() {
  static const std::vector<Section> sections = {
      {"Getting started", {kHelpMainWindow, kHelpImageInfo, kHelpKeys, kHelpFormats}},
      {"Files", {kHelpOpen, kHelpOpenFileDialog, kHelpSave, kHelpJpegSave, kHelpTiffCompression,
                 kHelpSlideShow, kHelpSlideShowOptions, kHelpPrint, kHelpIconify, kHelpPipes}},
      {"Edit", {kHelpClipboard, kHelpPasteInto, kHelpResize, kHelpCrop, kHelpAutoCrop,
                kHelpCustomCrop, kHelpSmooth}},
      {"Colors", {kHelpColorManipulations, kHelpBwDither, kHelpReduceColors, kHelpGrayscale,
                  kHelpSystemColors, kHelpBrighten, kHelpDarken, kHelpRefresh}},
      {"Manipulations", {kHelpManipulations, kHelpFlip, kHelpRotate, kHelpInvertColors,
                         kHelpZoom}},
      {"Window and options", {kHelpMisc, kHelpFloat, kHelpOptions, OptionsPageHelpPanel(0),
                              OptionsPageHelpPanel(1), OptionsPageHelpPanel(2),
                              OptionsPageHelpPanel(3), OptionsPageHelpPanel(4),
                              OptionsPageHelpPanel(5), OptionsPageHelpPanel(6),
                              OptionsPageHelpPanel(7), OptionsPageHelpPanel(8),
                              OptionsPageHelpPanel(9)}},
      {"Automation", {kHelpCommandLine, kHelpScripts}},
      {"Help", {kHelpContents, kHelpIndex, kHelpKeys}},
  };
  return sections;
}

// Dialog buttons without a page of their own, and the page that covers them.
int PanelAlias(int panel) {
  // 0 means no alias, which ResolveHelpPanel reads as false.
  if (panel == kHelpOpenFileDialogButton) return kHelpOpenFileDialog;
  return 0;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Escapes the four characters that matter in text and in double-quoted attributes; single quotes
  // pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Link(int panel, const std::string& escapedText) {
  // The href comes from HelpPageName, so a panel without a page links to the contents.
  return "<a href=\"" + HelpPageName(panel) + "\">" + escapedText + "</a>";
}

std::string Document(const std::string& title, const std::string& body) {
  // The escaped title goes into both <title> and <h1>, and a footer links to the contents, index
  // and keys pages.
  std::string html = "<html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
                     "</title></head><body>\n<h1>" + Escape(title) + "</h1>\n";
  html += body;
  html += "\n<hr><p>" + Link(kHelpContents, "Contents") + " &middot; " +
          Link(kHelpIndex, "Index") + " &middot; " + Link(kHelpKeys, "Keys") + "</p>\n";
  html += "</body></html>\n";
  return html;
}

std::string ContentsBody() {
  std::string body =
      "<p>Pixavue is an image viewer and converter. These pages explain its windows, its "
      "commands and its keys. Press <b>H</b> in the main window to come back here, <b>K</b> "
      "for the list of keys, and the <b>Help</b> button of a dialog for help on that "
      "dialog.</p>\n";
  for (const Section& section : Sections()) {
    body += "<h2>" + Escape(section.heading) + "</h2>\n<ul>\n";
    for (int panel : section.panels) {
      if (panel == kHelpContents) continue;
      // Titles come from the page files, so an unreadable page appears with empty link text.
      body += "<li>" + Link(panel, Escape(HelpPageTitle(panel))) + "</li>\n";
    }
    body += "</ul>\n";
  }
  return body;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string IndexBody() {
  // Every page title and every keyword, sorted without regard to case (then by page).
  struct Entry {
    std::string term;
    int panel;
  };
  std::vector<Entry> entries;
  for (const PageFile& file : kPageFiles) {
    // Building the index reads every file page, so the first index fills the cache.
    const Page* page = PageOf(file.panel);
    if (!page) continue;
    entries.push_back({page->title, file.panel});
    std::string_view words = page->keywords;
    while (!words.empty()) {
      size_t semi = words.find(';');
      std::string_view word = words.substr(0, semi);
      if (!word.empty()) entries.push_back({std::string(word), file.panel});
      if (semi == std::string_view::npos) break;
      words.remove_prefix(semi + 1);
    }
  }
  entries.push_back({"Contents", kHelpContents});
  entries.push_back({"Keys", kHelpKeys});
  entries.push_back({"Keyboard", kHelpKeys});
  // Each comparison lowercases both terms, and ties in lower case are broken by panel, so the
  // order is complete.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    std::string la = Lower(a.term), lb = Lower(b.term);
    return la != lb ? la < lb : a.panel < b.panel;
  });
  std::string body;
  char letter = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // Sorting puts equal terms of one page next to each other, so comparing with the previous
    // entry drops duplicates, such as a keyword that repeats its page's title.
    if (i > 0 && Lower(entries[i - 1].term) == Lower(e.term) && entries[i - 1].panel == e.panel)
      continue;
    // Entries are grouped under their upper-case first letter, and a term starting with anything
    // else goes under '#'. Each new group closes the previous paragraph.
    char first = static_cast<char>(std::toupper(static_cast<unsigned char>(e.term[0])));
    if (!std::isalpha(static_cast<unsigned char>(first))) first = '#';
    if (first != letter) {
      if (letter != 0) body += "</p>\n";
      letter = first;
      body += "<h2>" + std::string(1, letter) + "</h2>\n<p>";
    }
    body += Link(e.panel, Escape(e.term));
    // A term that is not its page's title is followed by that title, so a keyword shows which page
    // it leads to.
    if (e.term != HelpPageTitle(e.panel)) body += " (" + Escape(HelpPageTitle(e.panel)) + ")";
    body += "<br>\n";
  }
  if (letter != 0) body += "</p>\n";
  return body;
}

// How a key text of the tables is shown: "Shift++" as "Shift and +", "Ins", "PgUp", "PgDown"
// and "Esc" spelled out.
std::string ShowKeys(const std::string& keys) {
  if (keys == "Shift++") return "Shift and +";
  if (keys == "PgUp") return "Page Up";
  if (keys == "PgDown") return "Page Down";
  if (keys == "Esc") return "Escape";
  std::string shown = keys;
  size_t ins = shown.find("Ins");
  // "Ins" is spelt out only at the end of the text; e.g. "Shift+Ins" becomes "Shift+Insert".
  if (ins != std::string::npos && ins + 3 == shown.size()) shown.replace(ins, 3, "Insert");
  return shown;
}

}  // namespace

std::vector<int> HelpPanels() {
  std::vector<int> panels;
  // The made pages come first, then the file pages in their table order.
  for (const PageFile& page : kMadePages) panels.push_back(page.panel);
  for (const PageFile& file : kPageFiles) panels.push_back(file.panel);
  return panels;
}

int ResolveHelpPanel(int panel) {
  // The checks run in order: made pages, file pages, aliases, then a command's help row; anything
  // else lands on the contents.
  if (panel == kHelpContents || panel == kHelpIndex || panel == kHelpKeys) return panel;
  if (FindFile(panel)) return panel;
  if (int alias = PanelAlias(panel)) return alias;
  // A command without a page of its own: the page its row names.
  if (const CommandSpec* command = FindCommand(panel))
    if (command->help != 0 && command->help != panel) return ResolveHelpPanel(command->help);
  return kHelpContents;
}

std::string HelpPageTitle(int panel) {
  switch (panel) {
    case kHelpContents: return "Pixavue Help Contents";
    case kHelpIndex: return "Help Index";
    case kHelpKeys: return "Keys";
    default: break;
  }
  // Empty when the page file cannot be read.
  const Page* page = PageOf(panel);
  return page ? page->title : "";
}

std::string KeysPageHtml(const std::vector<KeyTable>& tables) {
  std::string body =
      "<p>Pixavue is run mostly with single keys in the main window. A letter works with and "
      "without Shift or Caps Lock. Which keys work depends on what the program is doing: while "
      "a file loads or a slide show runs, only some of them do, and while a script runs none "
      "do. The <b>Help</b> button of a dialog explains that dialog.</p>\n";
  auto keyCells = [](const KeyBinding& binding, int table) {
    std::string cells = "<tr><td><b>" + Escape(ShowKeys(binding.keys)) + "</b></td><td>";
    int page = ResolveHelpPanel(binding.commandId);
    // A binding gets a link only when its command id is positive, it resolves to a page other than
    // the contents or keys, and its table number is 4 or lower; otherwise its text stays plain.
    bool linked = binding.commandId > 0 && page != kHelpContents && page != kHelpKeys &&
                  table <= 4;
    return cells + (linked ? Link(page, Escape(binding.text)) : Escape(binding.text)) + "</td>";
  };
  // The additions, each key once with the tables it works in.
  struct Addition {
    const KeyBinding* binding;
    int table;
    std::string when;
  };
  std::vector<Addition> additions;
  for (const KeyTable& table : tables) {
    body += "<h2>" + Escape(table.name) + "</h2>\n";
    body += "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n"
            "<tr><th>Key</th><th>What it does</th></tr>\n";
    for (const KeyBinding& binding : table.bindings) {
      // Bindings marked as additions are gathered across all tables instead of listed in place. A
      // later one with the same keys and command id only adds its table's name to the When text,
      // joined by "; ".
      if (binding.addition) {
        auto same = std::find_if(additions.begin(), additions.end(), [&](const Addition& a) {
          return a.binding->keys == binding.keys && a.binding->commandId == binding.commandId;
        });
        if (same == additions.end())
          additions.push_back({&binding, table.number, table.name});
        else
          same->when += "; " + table.name;
        continue;
      }
      body += keyCells(binding, table.number) + "</tr>\n";
    }
    body += "</table>\n";
  }
  if (!additions.empty()) {
    body += "<h2>Additions</h2>\n"
            "<p>These keys go beyond the keys Pixavue always had. The keys that move through a "
            "folder take the folder of the picture on screen, whichever way it was opened, and "
            "list it as the " + Link(kHelpOpenFileDialog, "Open File dialog") +
            " does, with its file mask and order. The mouse wheel over the picture does the "
            "same: down for the next picture, up for the previous one.</p>\n";
    body += "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n"
            "<tr><th>Key</th><th>What it does</th><th>When</th></tr>\n";
    for (const Addition& a : additions)
      body += keyCells(*a.binding, a.table) + "<td>" + Escape(a.when) + "</td></tr>\n";
    body += "</table>\n";
  }
  return Document(HelpPageTitle(kHelpKeys), body);
}

std::string HelpPageHtml(int panel, const std::vector<KeyTable>& tables) {
  // Resolving first means any id, even an unknown one, yields a page.
  panel = ResolveHelpPanel(panel);
  switch (panel) {
    case kHelpContents: return Document(HelpPageTitle(panel), ContentsBody());
    case kHelpIndex: return Document(HelpPageTitle(panel), IndexBody());
    case kHelpKeys: return KeysPageHtml(tables);
    default: break;
  }
  const Page* page = PageOf(panel);
  // An unreadable file page falls back to the contents, which is always generated, so the
  // recursion ends.
  if (!page) return HelpPageHtml(kHelpContents, tables);
  return Document(page->title, page->body);
}

std::string HelpPageName(int panel) {
  for (const PageFile& page : kMadePages)
    if (page.panel == panel) return std::string(page.name) + ".html";
  if (const PageFile* file = FindFile(panel)) return std::string(file->name) + ".html";
  // Unknown panels get the contents file name.
  return HelpPageName(kHelpContents);
}

int HelpPanelFromName(const std::string& name) {
  // The name may come with a folder part when the viewer resolved it against another page.
  const size_t slash = name.rfind('/');
  // Only the last path component is compared, and 0 means no page matched.
  const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  for (const PageFile& page : kMadePages)
    if (base == std::string(page.name) + ".html") return page.panel;
  for (const PageFile& file : kPageFiles)
    if (base == std::string(file.name) + ".html") return file.panel;
  return 0;
}

}  // namespace pixavue
