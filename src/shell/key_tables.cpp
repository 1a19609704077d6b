/*
 * Builds the program's keyboard tables once and looks them up by number. Each table collects every
 * command-table key whose table set holds its number, then the other-window keys that name it.
 */
#include "shell/key_tables.h"

#include "shell/command_table.h"

namespace pixavue {

namespace {

std::vector<KeyTable> BuildTables() {
  std::vector<KeyTable> tables = {
      {1, "Normal", {}},
      {2, "During a slide show", {}},
      {3, "While busy (loading, smoothing, dithering, pipes)", {}},
      // While a save runs: no second save (S), no quick exit by Alt+F4 (F10 quits instead).
      {4, "While a picture is being saved", {}},
      {5, "Open File dialog", {}},
      {6, "Paste Into dialog", {}},
      {7, "Color Manipulations dialog", {}},
  };
  // In each table, command-table keys come first, in command-table order, and the other-window
  // keys follow.
  for (KeyTable& table : tables) {
    for (const CommandSpec& row : CommandTable())
      for (const KeySpec& key : row.keys)
        if (key.tables.Has(table.number))
          table.bindings.push_back({key.keys, row.id, row.keyText, key.addition});
    for (const OtherWindowKey& key : OtherWindowKeys())
      if (key.table == table.number) table.bindings.push_back({key.keys, key.id, key.text});
  }
  return tables;
}

}  // namespace

const std::vector<KeyTable>& DefaultKeyTables() {
  // Built on the first call; every later call returns the same vector.
  static const std::vector<KeyTable> tables = BuildTables();
  return tables;
}

const KeyTable* FindKeyTable(const std::vector<KeyTable>& tables, int number) {
  for (const KeyTable& table : tables)
    if (table.number == number) return &table;
  // A number no table has, such as 8, gives nullptr.
  return nullptr;
}

}  // namespace pixavue
