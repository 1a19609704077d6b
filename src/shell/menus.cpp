/*
 * Builds the program's menu tree from the command table and reshapes it as the program's state
 * changes. Level walks the table's rows of one menu level, and ItemOf recurses into it for rows
 * that open a submenu; rows with an addedIn state are left out until a state adds them. MenuModel
 * holds that tree with the main key table number and the dialog-keys flag, and SetState breaks a
 * state into steps that Apply carries out one by one. Lookups by id search depth-first through
 * submenus and skip separators.
 */
#include "shell/menus.h"

#include "core/help_panels.h"
#include "shell/command_table.h"
#include "shell/help_pages.h"

namespace pixavue {

namespace {

MenuItem Separator(bool systemOnly) {
  MenuItem item;
  item.kind = MenuItem::Kind::kSeparator;
  item.systemOnly = systemOnly;
  return item;
}

// Declared ahead because ItemOf and Level call each other to build nested submenus.
std::vector<MenuItem> Level(MenuLevel level);

MenuItem ItemOf(const CommandSpec& row) {
  MenuItem item;
  item.kind = row.opens != MenuLevel::kNone ? MenuItem::Kind::kSubmenu : MenuItem::Kind::kCommand;
  item.id = row.id;
  item.text = row.text;
  item.popupOnly = row.popupOnly;
  item.checkable = row.checkable;
  item.checked = row.checked;
  if (row.opens != MenuLevel::kNone) item.items = Level(row.opens);
  return item;
}

// The items of one level as the menus start: its rows in order, without the items that only
// come at run time.
std::vector<MenuItem> Level(MenuLevel level) {
  std::vector<MenuItem> items;
  for (const CommandSpec& row : CommandTable()) {
    // Rows of other levels are skipped, and so are rows that only a later state adds.
    if (row.menu != level || !row.addedIn.Empty()) continue;
    // Any separator kind puts a separator before the row; only kBeforeInSystemMenu marks it
    // systemOnly.
    if (row.separator != pixavue::Separator::kNone)
      items.push_back(Separator(row.separator == pixavue::Separator::kBeforeInSystemMenu));
    items.push_back(ItemOf(row));
  }
  return items;
}

// Depth-first, in order: an item's own id is checked before its children, and the first match
// wins.
MenuItem* FindIn(std::vector<MenuItem>& items, int id) {
  for (MenuItem& item : items) {
    if (item.kind != MenuItem::Kind::kSeparator && item.id == id) return &item;
    if (item.kind == MenuItem::Kind::kSubmenu)
      if (MenuItem* found = FindIn(item.items, id)) return found;
  }
  return nullptr;
}

// A submenu by its text (the submenus without an id of their own).
MenuItem* FindSubmenuIn(std::vector<MenuItem>& items, const std::string& text) {
  for (MenuItem& item : items) {
    if (item.kind != MenuItem::Kind::kSubmenu) continue;
    if (item.text == text) return &item;
    if (MenuItem* found = FindSubmenuIn(item.items, text)) return found;
  }
  return nullptr;
}

// Only the first match is erased; the search stops there.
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

// The steps of a state: the dither, pipes and script states begin as the busy state and end
// as the idle state.
std::vector<MenuState> Steps(int state) {
  // For example kMenuDitherStarted gives kMenuBusy then kMenuDitherStarted, so Apply first sets
  // key table 3 and turns the dialog keys off, then applies the dither rows.
  const MenuState s = static_cast<MenuState>(state);
  switch (s) {
    case kMenuDitherStarted:
    case kMenuPipesStarted:
    case kMenuScriptStarted:
      return {kMenuBusy, s};
    case kMenuDitherEnded:
    case kMenuPipesEnded:
    case kMenuScriptEnded:
      return {s, kMenuIdle};
    default:
      return {s};
  }
}

}  // namespace

std::vector<MenuItem> FullMenuTree() { return Level(MenuLevel::kTop); }

MenuModel::MenuModel() : items_(FullMenuTree()) {}

// Id 0 matches nothing, so separators and submenus without an id are never returned.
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

void MenuModel::Apply(MenuState step) {
  switch (step) {
    case kMenuSaveStarted: mainKeys_ = 4; break;
    case kMenuSaveEnded: mainKeys_ = 1; break;
    case kMenuBusy: mainKeys_ = 3; dialogKeys_ = false; break;
    case kMenuIdle: mainKeys_ = 1; dialogKeys_ = true; break;
    case kMenuSlideShowStarted: mainKeys_ = 2; break;
    case kMenuSlideShowEnded: mainKeys_ = 1; break;
    case kMenuScriptStarted: mainKeys_ = 0; break;
    default: break;
  }
  for (const CommandSpec& row : CommandTable()) {
    // Only rows that name this step change: the item is disabled when disabledIn holds the step,
    // otherwise enabled.
    if (row.disabledIn.Has(step) || row.enabledIn.Has(step))
      if (MenuItem* item = FindMutable(row.id)) item->disabled = row.disabledIn.Has(step);
    if (row.removedIn.Has(step) && row.id != kCmdNone) RemoveIn(items_, row.id);
    // The absence check keeps a repeated step from adding the item twice.
    if (row.addedIn.Has(step) && !Find(row.id)) {
      // At the end of the item's level.
      std::vector<MenuItem>* level = &items_;
      if (row.menu != MenuLevel::kTop) {
        level = nullptr;
        // Every opener of the row's level is tried; the last one found in the tree wins, and with
        // none found the item is not added.
        for (const CommandSpec& opener : CommandTable()) {
          if (opener.opens != row.menu) continue;
          MenuItem* submenu = opener.id != kCmdNone ? FindMutable(opener.id)
                                                    : FindSubmenuIn(items_, opener.text);
          if (submenu) level = &submenu->items;
        }
      }
      if (level) level->push_back(ItemOf(row));
    }
    for (const Rename& rename : row.renamedIn)
      if (rename.state == step) SetText(row.id, rename.text);
  }
  // From here SetState refuses every state but kMenuScriptEnded.
  if (step == kMenuScriptStarted) scriptRunning_ = true;
}

bool MenuModel::SetState(int state) {
  // A running script keeps the menus in its own state until it ends.
  if (scriptRunning_ && state != kMenuScriptEnded) return false;
  if (state == kMenuStartUp) {
    // Start-up rebuilds the tree from the table, dropping items added, removed, checked or renamed
    // since.
    items_ = FullMenuTree();
    mainKeys_ = 1;
    dialogKeys_ = true;
    return true;
  }
  // A state outside the range returns false, so the caller skips syncing the menus.
  if (state < kMenuZoomedIn || state > kMenuScriptEnded) return false;
  // Cleared before the steps run, so the ended state's own steps are not refused.
  if (state == kMenuScriptEnded) scriptRunning_ = false;
  for (MenuState step : Steps(state)) Apply(step);
  return true;
}

int MenuHelpPanel(int commandId) {
  if (commandId == 0) return 0;
  if (const CommandSpec* row = FindCommand(commandId))
    return row->help != 0 ? row->help : kHelpMainWindow;
  return ResolveHelpPanel(commandId);
}

// Drops every '~' and stops at the first tab: "~Save\tS" gives "Save".
std::string PlainMenuText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') break;
    if (c != '~') out += c;
  }
  return out;
}

}  // namespace pixavue
