// The command table: one row per command of the main window, holding everything the program
// knows about it (its menu item, its keys in each key table, its help panel, the menu states
// that switch it, its script word and its handler). Both menus, the key tables, the keys help
// page and the "not available yet" answers are made from these rows; DispatchCommand runs them.
//
// Adding a command: a row in command_table.cpp (in the menu order when it is a menu item) and a
// handler that returns what happens next (shell/commands.h; a command that needs
// windows names OnWindow and gets its handler in shell/window_commands_qt.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_ids.h"
#include "core/menu_states.h"
#include "core/operations.h"
#include "transform/selection.h"

namespace pixavue {

struct CommandSpec;

// What the main window does for the commands (implemented by MainWindow; tests give their own).
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  // The size the picture is drawn at and the client's size.
  virtual ViewGeometry View() const = 0;
  // Runs a command that needs windows (a dialog, the information, help or Open File window,
  // the frame): the rows whose handler is OnWindow.
  virtual CommandOutcome RunWindowCommand(const CommandSpec& command) = 0;
};

// What a handler gets: its row (rows that share a handler tell it apart by `arg`) and the main
// window, when there is one.
struct CommandContext {
  const CommandSpec& command;
  CommandHost* host = nullptr;

  int arg() const;
  ViewGeometry View() const { return host ? host->View() : ViewGeometry{}; }
};

// A handler runs on the GUI thread and returns what the dispatcher still has to do (the line
// for the operations list, the display update).
using CommandHandler = CommandOutcome (*)(const CommandContext&);

// The levels of the two menus: the top level and its submenus.
enum class MenuLevel : uint8_t {
  kNone,  // not a menu item
  kTop,
  kMisc,
  kFiles,
  kEdit,
  kCopyPaste,
  kColors,
  kSystemColors,
  kReSize,
  kFitScreens,
  kAutoCrop,
  kManipulations,
  kFlip,
  kRotate,
  kHelp,
};

// A set of menu states.
class StateSet {
 public:
  constexpr StateSet() = default;
  constexpr StateSet(std::initializer_list<MenuState> states) {
    for (MenuState s : states) bits_ |= Bit(s);
  }
  constexpr bool Has(int state) const { return state >= -1 && state < 31 && (bits_ & Bit(state)); }
  constexpr bool Empty() const { return bits_ == 0; }

 private:
  static constexpr uint32_t Bit(int state) { return uint32_t{1} << (state + 1); }
  uint32_t bits_ = 0;
};

// A set of key tables (1 normal, 2 slide show, 3 busy, 4 saving, 5 Open File dialog,
// 6 paste-into placement, 7 colour manipulations).
class TableSet {
 public:
  constexpr TableSet() = default;
  constexpr TableSet(std::initializer_list<int> tables) {
    for (int t : tables) bits_ |= uint32_t{1} << t;
  }
  constexpr bool Has(int table) const { return table >= 0 && table < 32 && (bits_ >> table) & 1; }

 private:
  uint32_t bits_ = 0;
};

// A key of a command and the tables it is bound in. `keys` is in QKeySequence's portable text
// form ("Alt+F4", "Ctrl+O", "O", "Shift++", "Space", "Ctrl+Ins"); a letter works with and
// without Shift and Caps Lock, and "Shift+2" is the digit key pressed with Shift. An addition
// is a key beyond the original program's tables; the keys page lists those apart.
struct KeySpec {
  const char* keys;
  TableSet tables;
  bool addition = false;
};
constexpr KeySpec Added(const char* keys, TableSet tables) { return {keys, tables, true}; }

// A new text of a menu item when the menus switch to `state`.
struct Rename {
  MenuState state;
  const char* text;
};

enum class Separator : uint8_t {
  kNone,
  kBefore,              // a separator before the item, in both menus
  kBeforeInSystemMenu,  // only in the system menu (after its standard items)
};

struct CommandSpec {
  CommandId id = kCmdNone;  // kCmdNone: a submenu without an id of its own

  // ---- Menus: the item's level, the level it opens (a submenu), its text ("~" before the
  // mnemonic, a tab before the key hint). Menu items are in menu order within their level.
  MenuLevel menu = MenuLevel::kNone;
  MenuLevel opens = MenuLevel::kNone;
  const char* text = "";
  Separator separator = Separator::kNone;
  bool popupOnly = false;  // not in the system menu ("Quit\tAlt+F4")
  bool checkable = false;
  bool checked = false;    // the check mark it starts with
  // The menu states that disable and enable the item; an item with `addedIn` states is not in
  // the menus at first: it is appended at the end of its level when one of them comes and
  // removed again by its `removedIn` states.
  StateSet disabledIn, enabledIn, addedIn, removedIn;
  std::vector<Rename> renamedIn;

  // ---- Keys: the keys in the main window's key tables (1-4) and in table 7, and what they
  // do, as the keys help page says it.
  std::vector<KeySpec> keys;
  const char* keyText = "";

  // ---- Help: the panel F1 on the item shows and the keys page links to (0: the item has no
  // subject of its own; F1 shows the page about the main window and its menus).
  int help = 0;

  // ---- The command word of the script language that sends the command ("" for none), as the
  // language's list of words spells it (automation/script_parser.h: "rotate_clock", which
  // "rotate_clockwise" also finds). The word lives here only: scripts look their command up.
  const char* scriptWord = "";

  // ---- What it does: the handler with its argument, or another row that runs in its place
  // (a submenu's own id runs its first command). No handler: the command does nothing.
  CommandHandler run = nullptr;
  int arg = 0;
  CommandId actsAs = kCmdNone;
};

// The rows, in menu order for the menu items.
const std::vector<CommandSpec>& CommandTable();

// The row of an id (nullptr for ids the table does not list, and for kCmdNone).
const CommandSpec* FindCommand(int id);

// The row whose handler runs for an id (its actsAs row where it has one); nullptr when none.
const CommandSpec* CommandToRun(int id);

// The row a script's command word sends (the word as the language's list spells it); nullptr
// for a word that sends no command.
const CommandSpec* FindScriptCommand(std::string_view word);

// Keys of other windows that the keys page lists (tables 5 and 6): the id is one of that
// window's own.
struct OtherWindowKey {
  int table;
  const char* keys;
  CommandId id;
  const char* text;
};
const std::vector<OtherWindowKey>& OtherWindowKeys();

// Runs one command on the GUI thread: the single entry point for menu items, keys, commands
// posted by the program and the commands of scripts, REXX macros and slide shows. Ids that the table does not list get
// the default handling, which does nothing. Returns 0.
int DispatchCommand(int commandId, CommandHost* host = nullptr);

// What a command leaves to the dispatcher: its line in the operations list and the display
// update.
void ApplyCommandOutcome(const CommandOutcome& outcome);

// The commands of features that do not exist yet (their handler is NotAvailableYet), and the
// text of the box they answer with.
bool IsUnavailableCommand(int commandId);
std::string UnavailableText(int commandId);

}  // namespace pixavue
