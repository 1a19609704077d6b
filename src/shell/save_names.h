// The rules the "File Save" dialog applies to the name in "Save as:": the extension a format
// button gives it, the characters a name may not hold, the name a Quick Dir gives it, and the
// check that a new file can be made there. No Qt here.
#pragma once

#include <string>
#include <string_view>

namespace pixavue {

// The name a format button gives: the extension of the file name part of `name` (after its
// last '/') replaced by `extension` (".gif"): the text from the last '.' of that part on is
// dropped; a part without a '.', or whose only '.' opens it (a hidden file such as ".cat"),
// keeps its whole text. A '.' in a folder name never counts.
std::string WithFormatExtension(const std::string& name, const std::string& extension);

// Whether the "Save as:" text holds a character the dialog refuses: ',' '*' '?' (the
// characters that make a text a list of masks in the Open File dialog).
bool HasInvalidNameCharacters(std::string_view name);

// The name a Quick Dir gives "Save as:": the folder (without trailing '/'), a '/', and the file
// name part of `saveAs` (after its last '/', or the whole text).
std::string QuickDirSaveName(const std::string& quickDir, const std::string& saveAs);

// What the Save button finds at the chosen path.
struct SaveTargetCheck {
  enum Result {
    kNew,         // nothing there; a test file could be created and was removed again
    kExists,      // a regular file (or a link to one): it may be replaced after asking
    kNotAFile,    // a folder, device, pipe or socket: never replaced
    kCannotCreate // nothing there, and no file can be made (missing folder, no right, ...)
  };
  Result result = kNew;
  int error = 0;  // errno of the failed create (kCannotCreate)
};

// Looks at `path`. When nothing is there, creates the file exclusively (O_CREAT | O_EXCL) as a
// test and removes it again, only if it is still the file this test created. Never opens,
// truncates or removes anything that was there before.
SaveTargetCheck CheckSaveTarget(const std::string& path);

}  // namespace pixavue
