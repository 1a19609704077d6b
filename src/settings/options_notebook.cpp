/*
 * Holds the window-free work of the options notebook: checking directories with stat and access,
 * keeping the Quick Dir list in descending order, packing the swapper drive and check into one
 * word, and writing the settings file. GatherDirectories copies the list and startup text into the
 * settings and shows the error box on refusal; SaveOptions reports a failed write or beeps on
 * success.
 */
#include "settings/options_notebook.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "core/alerts.h"
#include "settings/settings_file.h"

namespace pixavue {

std::string StartupErrorText(bool forSave) {
  std::string text =
      "Invalide Startup Drive/Directory or Quick Dir.  See the directories help screen for info";
  // Save's message ends in a period, Apply's does not.
  if (forSave) text += ".";
  return text;
}

bool ValidateDirectory(const std::string& text) {
  if (text.empty()) return true;
  // A relative path is refused before any file system check.
  if (text[0] != '/') return false;
  // What changing into the folder needs: a folder, with search permission.
  struct stat st;
  return stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(text.c_str(), X_OK) == 0;
}

std::vector<std::string> QuickDirList(const Settings& settings) {
  std::vector<std::string> list;
  for (const auto& dir : settings.quickDirs) list.emplace_back(dir);
  // Descending order puts the empty slots at the end.
  std::sort(list.begin(), list.end(), std::greater<>());
  return list;
}

void AddQuickDir(std::vector<std::string>& list, const std::string& text) {
  const std::string entry = text.substr(0, kQuickDirLength);
  // The entry goes before the first smaller one, which keeps the order; an equal entry lands after
  // its copies, and empty text goes last.
  auto at = std::find_if(list.begin(), list.end(), [&](const std::string& e) { return e < entry; });
  list.insert(at, entry);
}

bool GatherDirectories(const std::vector<std::string>& list, const std::string& startupDir,
                       bool forSave, Settings& working) {
  const size_t count = std::min<size_t>(list.size(), kQuickDirSlots);
  // Every slot is written, so slots beyond the copied entries are emptied.
  for (size_t i = 0; i < static_cast<size_t>(kQuickDirSlots); ++i)
    SetSettingsText(working.quickDirs[i], i < count ? list[i] : std::string(), kQuickDirLength);
  SetSettingsText(working.startupDir, startupDir, kStartupDirLength);
  bool valid = ValidateDirectory(working.startupDir);
  // Checking stops at the first refused directory and covers only the startup directory and the
  // copied slots.
  for (size_t i = 0; i < count && valid; ++i) valid = ValidateDirectory(working.quickDirs[i]);
  if (!valid) ErrorBox(kStartupErrorTitle, StartupErrorText(forSave));
  return valid;
}

int32_t SwapperWord(const std::string& driveText, bool checked) {
  int32_t drive = 3;
  if (!driveText.empty()) {
    const char c = driveText[0];
    if (c >= 'A' && c <= 'Z') drive = c - 'A' + 1;
    if (c >= 'a' && c <= 'z') drive = c - 'a' + 1;
  }
  // Example: "d" with the check on gives 4 + 131072 = 131076; empty text or a digit gives drive 3.
  return drive + (checked ? 131072 : 0);
}

bool SwapperChecked(int32_t word) { return word > 65535; }

std::string SwapperDriveText(int32_t word) {
  // The low 16 bits hold the drive, so 131076 shows "D", and SwapperChecked sees it above 65535.
  const int32_t drive = word & 0xFFFF;
  if (drive < 1 || drive > 26) return {};
  return std::string(1, static_cast<char>('A' + drive - 1));
}

bool SaveOptions(const std::string& path, int32_t swapperWord, const Settings& working) {
  std::string reason;
  if (WriteOptionBlock(path, swapperWord, working, &reason) != 0) {
    ErrorBox("Error", "Couldn't write Pixavue.ini file\n" + path + (reason.empty() ? "" : "\n" + reason));
    return false;
  }
  // The two rising beeps sound only after a successful write.
  CurrentPlatform().Beep(300, 50);
  CurrentPlatform().Beep(600, 50);
  return true;
}

}  // namespace pixavue
