#include "shell/menus.h"

#include <algorithm>

#include "shell/help_pages.h"

namespace pixavue {

namespace {

MenuItem Command(int id, const char* text, bool popupOnly = false) {
  MenuItem item;
  item.id = id;
  item.text = text;
  item.popupOnly = popupOnly;
  return item;
}

MenuItem Submenu(int id, const char* text, std::vector<MenuItem> items) {
  MenuItem item;
  item.kind = MenuItem::Kind::kSubmenu;
  item.id = id;
  item.text = text;
  item.items = std::move(items);
  return item;
}

MenuItem Separator(bool systemOnly = false) {
  MenuItem item;
  item.kind = MenuItem::Kind::kSeparator;
  item.systemOnly = systemOnly;
  return item;
}

MenuItem* FindIn(std::vector<MenuItem>& items, int id) {
  for (MenuItem& item : items) {
    if (item.kind != MenuItem::Kind::kSeparator && item.id == id) return &item;
    if (item.kind == MenuItem::Kind::kSubmenu)
      if (MenuItem* found = FindIn(item.items, id)) return found;
  }
  return nullptr;
}

bool RemoveIn(std::vector<MenuItem>& items, int id) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->kind != MenuItem::Kind::kSeparator && it->id == id) {
      items.erase(it);
      return true;
    }
    if (it->kind == MenuItem::Kind::kSubmenu && RemoveIn(it->items, id)) return true;
  }
  return false;
}

}  // namespace

std::vector<MenuItem> FullMenuTree() {
  return {
      Separator(true),
      Submenu(1038, "Misc.",
              {Command(109, "Quit\tAlt+F4", true), Command(1001, "~Toggle Title Bar\tT"),
               Command(1040, "~Move Window\tM"), Command(1002, "Save Window Positions")}),
      Submenu(110, "Files",
              {Command(101, "~Open\tCtrl+O"), Command(950, "~Save\tS"),
               Command(951, "SlideShow\tCtrl+S"), Command(993, "Print\tAlt+P"),
               Command(1024, "Iconify\tCtrl+I"), Command(1041, "UnIconify"),
               Command(1025, "Pipe Me Baby")}),
      Submenu(999, "Edit",
              {Submenu(0, "Copy & Paste",
                       {Command(994, "Copy...\tCtrl+Ins"), Command(995, "Paste...\tSh+Ins"),
                        Command(1012, "Paste Into From Clipboard"),
                        Command(1016, "Paste Into From File")}),
               Submenu(0, "Colors",
                       {Command(1021, "Control Center\tAlt+C"), Command(961, "BW Dither"),
                        Command(967, "Reduce Colors"), Command(975, "~Go Grayhound\tG"),
                        Submenu(0, "System Colors",
                                {Command(997, "FS Dither"), Command(996, "Distance Method")})}),
               Submenu(963, "ReSize",
                       {Command(964, "+10 %\t+"), Command(965, "-10 %\t-"), Command(966, "Custom"),
                        Submenu(980, "Fit Screens",
                                {Command(981, "640 x 480"), Command(982, "800 x 600"),
                                 Command(983, "1024 x 768"),
                                 Command(1013, "Current Displayed Size")})}),
               Command(968, "~Crop\tC"),
               Submenu(969, "Auto Crop",
                       {Command(970, "Regular"), Command(971, "Strict"),
                        Command(972, "~Average\tA"), Command(973, "Loose"),
                        Command(974, "Custom\tCtrl+C")}),
               Command(962, "Smooth")}),
      Submenu(952, "Manipulations",
              {Submenu(953, "Flip",
                       {Command(954, "Vertical\tCtrl+F"), Command(955, "Horizontal\tAlt+F")}),
               Submenu(956, "Rotate",
                       {Command(957, "ClockWise\tCtrl+R"), Command(958, "CClockWise\tAlt+R")}),
               Command(988, "Invert Colors"), Command(976, "~Zoom In\tZ")}),
      Command(100, "Options\tAlt+O"),
      Separator(),
      Command(984, "~Image Info\tI"),
      Command(985, "~Refresh\tR"),
      [] {
        MenuItem item = Command(1042, "~Float\tF");
        item.checkable = true;
        return item;
      }(),
      Separator(),
      Submenu(600, "Help",
              {Command(601, "~Help Contents\tH"), Command(603, "Help Index"),
               Command(604, "~Keys Help\tK"), Command(602, "About...")}),
  };
}

MenuModel::MenuModel() : items_(FullMenuTree()) {}

MenuItem* MenuModel::FindMutable(int id) { return id == 0 ? nullptr : FindIn(items_, id); }

const MenuItem* MenuModel::Find(int id) const {
  return const_cast<MenuModel*>(this)->FindMutable(id);
}

bool MenuModel::IsEnabled(int id) const {
  const MenuItem* item = Find(id);
  return item && !item->disabled;
}

bool MenuModel::IsChecked(int id) const {
  const MenuItem* item = Find(id);
  return item && item->checked;
}

void MenuModel::SetChecked(int id, bool checked) {
  if (MenuItem* item = FindMutable(id)) item->checked = checked;
}

void MenuModel::SetText(int id, const std::string& text) {
  if (MenuItem* item = FindMutable(id)) item->text = text;
}

void MenuModel::Enable(std::initializer_list<int> ids, bool enabled) {
  for (int id : ids)
    if (MenuItem* item = FindMutable(id)) item->disabled = !enabled;
}

void MenuModel::Append(int submenuId, MenuItem item) {
  if (Find(item.id)) return;  // never twice
  if (submenuId == 0) {
    items_.push_back(std::move(item));
  } else if (MenuItem* submenu = FindMutable(submenuId)) {
    submenu->items.push_back(std::move(item));
  }
}

void MenuModel::Remove(int id) {
  if (id != 0) RemoveIn(items_, id);
}

bool MenuModel::SetState(int state) {
  // A running script keeps the menus in its own state until it ends.
  if (scriptRunning_ && state != kMenuScriptEnded) return false;
  auto busy = [this] {
    mainKeys_ = 3;
    dialogKeys_ = false;
    Enable({110, 952, 999, 100, 984, 985, 1001}, false);
  };
  auto idle = [this] {
    mainKeys_ = 1;
    dialogKeys_ = true;
    Enable({110, 952, 999, 100, 984, 985, 1001}, true);
  };
  switch (state) {
    case kMenuStartUp:
      items_ = FullMenuTree();
      mainKeys_ = 1;
      dialogKeys_ = true;
      return true;
    case kMenuZoomedIn:
      Enable({999, 951}, false);
      Append(952, Command(1036, "~Zoom Out\t Alt+Z"));
      return true;
    case kMenuZoomedOut:
      Enable({999, 951}, true);
      Remove(1036);
      return true;
    case kMenuSaveStarted:
      mainKeys_ = 4;
      Enable({950}, false);
      return true;
    case kMenuSaveEnded:
      mainKeys_ = 1;
      Enable({950}, true);
      return true;
    case kMenuBusy:
      busy();
      return true;
    case kMenuIdle:
      idle();
      return true;
    case kMenuSlideShowStarted:
      mainKeys_ = 2;
      Enable({110, 952, 999}, false);
      Append(0, Command(986, "Pause SlideShow"));
      Append(0, Command(987, "Stop SlideShow"));
      return true;
    case kMenuSlideShowPaused:
      SetText(986, "Restart SlideShow");
      return true;
    case kMenuSlideShowResumed:
      SetText(986, "Pause SlideShow");
      return true;
    case kMenuSlideShowEnded:
      mainKeys_ = 1;
      Enable({110, 952, 999}, true);
      Remove(986);
      Remove(987);
      return true;
    case kMenuDitherStarted: {
      busy();
      MenuItem item = Command(1019, "Low Priority Dither");
      item.checkable = true;
      Append(0, std::move(item));
      return true;
    }
    case kMenuDitherEnded:
      Remove(1019);
      idle();
      return true;
    case kMenuPipesStarted: {
      busy();
      MenuItem item = Command(1026, "Reg. Priority the Pipes");
      item.checkable = true;
      item.checked = true;
      Append(0, std::move(item));
      Append(0, Command(1027, "Stop Pipeing"));
      return true;
    }
    case kMenuPipesEnded:
      Remove(1026);
      Remove(1027);
      idle();
      return true;
    case kMenuScriptStarted:
      busy();
      mainKeys_ = 0;
      Append(0, Command(1039, "Pause Script"));
      Append(0, Command(1037, "Stop Script"));
      scriptRunning_ = true;
      return true;
    case kMenuScriptEnded:
      scriptRunning_ = false;
      Remove(1039);
      Remove(1037);
      idle();
      return true;
    default:
      return false;
  }
}

int MenuHelpPanel(int commandId) {
  static constexpr int kOwnPanels[] = {100, 101, 950, 951, 952, 953, 956, 959, 960,
                                       961, 963, 967, 968, 969, 975, 976, 984, 988};
  if (commandId == 0) return 0;
  // The submenus without a page of their own and "About...": the page about the main window
  // and its menus.
  if (commandId == 110 || commandId == 999 || commandId == 600 || commandId == 602)
    return kHelpMainWindow;
  if (std::find(std::begin(kOwnPanels), std::end(kOwnPanels), commandId) != std::end(kOwnPanels))
    return commandId;
  return ResolveHelpPanel(commandId);
}

std::string PlainMenuText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') break;
    if (c != '~') out += c;
  }
  return out;
}

}  // namespace pixavue
