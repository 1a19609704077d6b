// The menus of the main window as data: the tree both menus (the pop-up menu and the program's
// own system menu) are built from, made from the command table, and the states the program
// switches them between while long work runs (which items are disabled or added, which key
// table is in force).
#pragma once

#include <string>
#include <vector>

#include "core/menu_states.h"

namespace pixavue {

struct MenuItem {
  enum class Kind { kCommand, kSubmenu, kSeparator };
  Kind kind = Kind::kCommand;
  int id = 0;         // CommandId (submenus: their own id, 0 where they have none)
  std::string text;   // "~" before the mnemonic, a tab before the key hint
  bool popupOnly = false;   // not in the system menu ("Quit\tAlt+F4")
  bool systemOnly = false;  // only in the system menu (the separator after the standard items)
  bool disabled = false;
  bool checked = false;
  bool checkable = false;
  std::vector<MenuItem> items;  // submenus
};

class MenuModel {
 public:
  MenuModel();  // the full tree, key table 1, the Open File dialog's keys on

  // Switches to a state. False when the call was ignored (a script holds the menus, or an
  // unknown state).
  bool SetState(int state);

  const std::vector<MenuItem>& Items() const { return items_; }
  // Key table in force on the main window (1-4; 0: none) and whether the Open File dialog's
  // keys (table 5) are in force.
  int MainKeyTable() const { return mainKeys_; }
  bool DialogKeys() const { return dialogKeys_; }
  bool ScriptRunning() const { return scriptRunning_; }

  // Item by CommandId anywhere in the tree (nullptr when absent; ids of 0 are never found).
  const MenuItem* Find(int id) const;
  bool Contains(int id) const { return Find(id) != nullptr; }
  bool IsEnabled(int id) const;
  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked);
  void SetText(int id, const std::string& text);

 private:
  MenuItem* FindMutable(int id);
  // One step of a state: the items the command table switches in it, and the key tables.
  void Apply(MenuState step);

  std::vector<MenuItem> items_;
  int mainKeys_ = 1;
  bool dialogKeys_ = true;
  bool scriptRunning_ = false;
};

// The full tree of both menus, in order.
std::vector<MenuItem> FullMenuTree();

// The help panel F1 opens for a highlighted item: the command's help panel, the page about the
// main window and its menus for an item without a subject of its own, 0 for separators and the
// submenus without an id.
int MenuHelpPanel(int commandId);

// An item's text without mnemonic marker and key hint ("~Open\tCtrl+O" -> "Open").
std::string PlainMenuText(const std::string& text);

}  // namespace pixavue
