// What the options notebook ("Pixavue Options") does without its windows: the Quick Dir list,
// gathering and checking the directories, the swapper word, and Save.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace pixavue {

// The notebook's message for a directory it refuses ("Statup Error"): Apply without, Save with
// a final period.
constexpr const char* kStartupErrorTitle = "Statup Error";
std::string StartupErrorText(bool forSave);

// Lengths the notebook accepts.
constexpr size_t kStartupDirLength = 89;
constexpr size_t kQuickDirLength = 249;
constexpr size_t kFileMaskLength = 29;
constexpr int kQuickDirSlots = 10;

// A startup or quick directory: empty is valid; otherwise it must be an absolute path of a
// folder the program can change into (checked without changing the current folder).
bool ValidateDirectory(const std::string& text);

// The Quick Dir list as the notebook shows it: all ten slots, empty ones included, in
// descending order.
std::vector<std::string> QuickDirList(const Settings& settings);
// "add": the text (cut to 249 characters) goes into the list at its place in descending order.
void AddQuickDir(std::vector<std::string>& list, const std::string& text);

// Gathers the list (at most its first ten entries, each cut to 249 characters; the slots after
// them emptied) and the startup directory (cut to 89 characters) into `working`, then checks
// them all. False, after the "Statup Error" box, when one is refused (`working` is then
// changed but must not be used).
bool GatherDirectories(const std::vector<std::string>& list, const std::string& startupDir,
                       bool forSave, Settings& working);

// The swapper word of the "Swapper" page: the drive letter's place in the alphabet (A = 1 ..
// Z = 26, either case; anything else 3), plus 131072 when "Use Swapper Check" is on.
int32_t SwapperWord(const std::string& driveText, bool checked);
// What the page shows for a word: checked above 65535; the letter of a drive 1 .. 26 (nothing
// for another number).
bool SwapperChecked(int32_t word);
std::string SwapperDriveText(int32_t word);

// Copies `text` (cut to what the field holds, less its terminator, and to `limit`) into a
// text field of the settings.
template <size_t N>
void SetSettingsText(char (&field)[N], const std::string& text, size_t limit = N - 1) {
  const size_t n = std::min({text.size(), limit, N - 1});
  text.copy(field, n);
  field[n] = 0;
}

// "Save": writes the swapper word and `working` into the settings file at `path` (the rest of
// the file kept) and sounds 300 Hz and 600 Hz. A failure is told in a box titled "Error" with
// the file's name and the reason. True when written.
bool SaveOptions(const std::string& path, int32_t swapperWord, const Settings& working);

}  // namespace pixavue
