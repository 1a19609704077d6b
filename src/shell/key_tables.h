// The keyboard tables of the program: which keys send which command in each state of the main
// window and in the dialogs that have keys of their own, made from the command table. They
// serve both the key matching of the windows and the keys page of the help.
#pragma once

#include <string>
#include <vector>

#include "core/command_ids.h"

namespace pixavue {

struct KeyBinding {
  // The key in QKeySequence's portable text form ("Alt+F4", "Ctrl+O", "O", "Shift++", "Space",
  // "Ctrl+Ins"). A letter works with and without Shift and Caps Lock; "Shift+2" is the digit key
  // pressed with Shift, whatever character the keyboard layout gives for it.
  std::string keys;
  int commandId = 0;  // the command sent (kMinimiseWindow: the window system's minimise)
  std::string text;   // what the key does, for the help
  bool addition = false;  // beyond the original program's keys (the keys page lists it apart)
};

struct KeyTable {
  int number = 0;    // 1 normal, 2 slide show, 3 busy, 4 saving, 5 Open File dialog,
                     // 6 paste-into placement, 7 colour manipulations
  std::string name;  // shown as the table's heading on the keys page
  std::vector<KeyBinding> bindings;
};

// The seven tables, in number order.
const std::vector<KeyTable>& DefaultKeyTables();

// The table with the given number, or nullptr.
const KeyTable* FindKeyTable(const std::vector<KeyTable>& tables, int number);

}  // namespace pixavue
