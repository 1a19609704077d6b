#include "shell/key_tables.h"

namespace pixavue {

namespace {

// What a command does, as the keys page says it (tables 1 to 4 share these).
const char* CommandText(int commandId) {
  switch (commandId) {
    case 100: return "Options (the slide-show options while a show runs)";
    case 101: return "Open File dialog";
    case 109: return "Quit Pixavue";
    case 601: return "Help contents";
    case 604: return "Keys help (this page)";
    case 950: return "Save the picture";
    case 951: return "Slide show";
    case 954: return "Flip vertically";
    case 955: return "Flip horizontally";
    case 957: return "Rotate clockwise";
    case 958: return "Rotate counter-clockwise";
    case 959: return "Brighten the colours";
    case 960: return "Darken the colours";
    case 964: return "Enlarge the picture by 10 %";
    case 965: return "Shrink the picture by 10 %";
    case 968: return "Crop to the selection";
    case 972: return "Auto crop, average";
    case 974: return "Auto crop with a custom value";
    case 975: return "Turn the picture grey (Go Grayhound)";
    case 976: return "Zoom in on the selection";
    case 984: return "Image information window";
    case 985: return "Refresh the display colours";
    case 989: return "Next picture (slide show, or the Open File dialog's \"N\")";
    case 993: return "Print";
    case 994: return "Copy to the clipboard";
    case 995: return "Paste a new picture from the clipboard";
    case 998: return "Previous picture (the Open File dialog's \"P\")";
    case 1001: return "Hide or show the title bar";
    case 1017: return "Aggressive on Palette on or off (a high beep: on, a low beep: off)";
    case 1021: return "Colour Control Center";
    case 1024: return "Iconify: make the picture the file's icon";
    case 1028: return "Double the picture's size";
    case 1029: return "Halve the picture's size";
    case 1030: return "Triple the picture's size";
    case 1031: return "One third of the picture's size";
    case 1032: return "Four times the picture's size";
    case 1033: return "One fourth of the picture's size";
    case 1036: return "Zoom out";
    case 1040: return "Move the window with the arrow keys or the mouse";
    case 1042: return "Float: keep the window on top, on or off";
    case kMinimiseWindow: return "Minimise the window";
    default: return "";
  }
}

KeyBinding Key(const char* keys, int commandId) { return {keys, commandId, CommandText(commandId)}; }

std::vector<KeyTable> BuildTables() {
  std::vector<KeyTable> tables;

  tables.push_back({1, "Normal", {
      Key("Alt+F4", 109),
      Key("Alt+O", 100),
      Key("O", 101),
      Key("Ctrl+O", 101),
      Key("S", 950),
      Key("Ctrl+S", 951),
      Key("R", 985),
      Key("Ctrl+R", 957),
      Key("Alt+R", 958),
      Key("F", 1042),
      Key("Ctrl+F", 954),
      Key("Alt+F", 955),
      Key("M", 1040),
      Key("N", 989),
      Key("Ctrl+N", 989),
      Key("Ctrl+P", 998),
      Key("Alt+P", 993),
      Key("C", 968),
      Key("Ctrl+C", 974),
      Key("Alt+C", 1021),
      Key("Z", 976),
      Key("Alt+Z", 1036),
      Key("B", 959),
      Key("D", 960),
      Key("G", 975),
      Key("A", 972),
      Key("Alt+A", 1017),
      Key("I", 984),
      Key("Ctrl+I", 1024),
      Key("H", 601),
      Key("K", 604),
      Key("+", 964),
      Key("Shift++", 964),
      Key("-", 965),
      Key("T", 1001),
      Key("2", 1028),
      Key("Shift+2", 1029),
      Key("3", 1030),
      Key("Shift+3", 1031),
      Key("4", 1032),
      Key("Shift+4", 1033),
      Key("Ctrl+Ins", 994),
      Key("Shift+Ins", 995),
      Key("Space", kMinimiseWindow),
  }});

  tables.push_back({2, "During a slide show", {
      Key("Alt+F4", 109),
      Key("Alt+O", 100),
      Key("R", 985),
      Key("F", 1042),
      Key("M", 1040),
      Key("N", 989),
      Key("Alt+A", 1017),
      Key("I", 984),
      Key("H", 601),
      Key("K", 604),
      Key("T", 1001),
      Key("Space", kMinimiseWindow),
  }});

  tables.push_back({3, "While busy (loading, smoothing, dithering, pipes)", {
      Key("Alt+A", 1017),
      Key("H", 601),
      Key("K", 604),
      Key("Space", kMinimiseWindow),
  }});

  // While a save runs: no second save (S), no quick exit by Alt+F4 (F10 quits instead).
  tables.push_back({4, "While a picture is being saved", {
      Key("F10", 109),
      Key("Alt+O", 100),
      Key("O", 101),
      Key("Ctrl+O", 101),
      Key("Ctrl+S", 951),
      Key("R", 985),
      Key("Ctrl+R", 957),
      Key("Alt+R", 958),
      Key("F", 1042),
      Key("Ctrl+F", 954),
      Key("Alt+F", 955),
      Key("M", 1040),
      Key("N", 989),
      Key("Ctrl+N", 989),
      Key("Ctrl+P", 998),
      Key("Alt+P", 993),
      Key("C", 968),
      Key("Ctrl+C", 974),
      Key("Alt+C", 1021),
      Key("Z", 976),
      Key("Alt+Z", 1036),
      Key("B", 959),
      Key("D", 960),
      Key("G", 975),
      Key("A", 972),
      Key("I", 984),
      Key("H", 601),
      Key("K", 604),
      Key("Shift++", 964),
      Key("-", 965),
      Key("T", 1001),
      Key("2", 1028),
      Key("Shift+2", 1029),
      Key("3", 1030),
      Key("Shift+3", 1031),
      Key("4", 1032),
      Key("Shift+4", 1033),
      Key("Ctrl+Ins", 994),
      Key("Shift+Ins", 995),
      Key("Space", kMinimiseWindow),
  }});

  tables.push_back({5, "Open File dialog", {
      {"Ctrl+N", 314, "Next file in the list (the \"N\" button)"},
      {"Ctrl+P", 313, "Previous file in the list (the \"P\" button)"},
      {"Space", 992, "Minimise the main window"},
  }});

  tables.push_back({6, "Paste Into dialog", {
      {"J", 1005, "Move the box 1 pixel left"},
      {"L", 1004, "Move the box 1 pixel right"},
      {"K", 1006, "Move the box 1 pixel down"},
      {"I", 1007, "Move the box 1 pixel up"},
      {"Alt+J", 1009, "Move the box 5 pixels left"},
      {"Alt+L", 1008, "Move the box 5 pixels right"},
      {"Alt+K", 1010, "Move the box 5 pixels down"},
      {"Alt+I", 1011, "Move the box 5 pixels up"},
      {"+", 964, "Make the pasted picture larger"},
      {"Shift++", 1014, "Make the pasted picture larger"},
      {"-", 1015, "Make the pasted picture smaller"},
  }});

  tables.push_back({7, "Color Manipulations dialog", {
      Key("Space", kMinimiseWindow),
  }});
  return tables;
}

}  // namespace

const std::vector<KeyTable>& DefaultKeyTables() {
  static const std::vector<KeyTable> tables = BuildTables();
  return tables;
}

const KeyTable* FindKeyTable(const std::vector<KeyTable>& tables, int number) {
  for (const KeyTable& table : tables)
    if (table.number == number) return &table;
  return nullptr;
}

}  // namespace pixavue
