// The directory listing behind the Open File dialog (and the slide-show dialog): scanning a
// folder with one or more file masks, the two orders and line forms of the file list, the
// directory tree lines, the drive list (mount points), the history of visited folders, and the
// small rules the dialog applies to what the user types. No Qt here: everything is testable
// on a plain folder tree.
//
// Names are kept as the bytes the file system holds (normally UTF-8), whole, in std::string.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_paths.h"  // CurrentDirectory

namespace pixavue {

constexpr int kMaxMasks = 10;           // masks taken from one mask text
constexpr int kMaxFilesPerMask = 1000;  // files one mask contributes
constexpr int kFileMaskLimit = 250;     // characters of the "File Mask:" field

// The mark in front of the current directory in the tree lines: a right arrow (U+2192, UTF-8),
// the glyph the old code-page byte 0x1A stood for.
inline constexpr const char* kCurrentDirMarker = "\xE2\x86\x92";

// One file of the listing.
struct FileEntry {
  // Local last-write date packed as (years since 1980) x 512 + month x 32 + day; the time of
  // day is not part of it. Signed, so that files dated before 1980 (a 1970 time stamp is common
  // on Linux) still sort before later ones.
  int32_t dateKey = 0;
  std::string name;   // without directory
  uint64_t size = 0;  // bytes
};

int32_t PackDateKey(int year, int month, int day);
int32_t DateKeyFromTime(time_t t);  // local date of a time stamp
inline int DateKeyMonth(int32_t key) { return (key >> 5) & 15; }
inline int DateKeyDay(int32_t key) { return key & 31; }

struct DirectoryListing {
  std::vector<FileEntry> files;      // the masks' matches concatenated in mask order
  std::vector<std::string> subdirs;  // every visible subdirectory, sorted case-insensitively
};

// Splits a mask text at every run of blanks, commas and semicolons (at most kMaxMasks masks;
// empty pieces are dropped).
std::vector<std::string> SplitMasks(std::string_view maskText);

// Whether a file name matches one mask: fnmatch wildcards ('*', '?', '[...]'), letters compared
// without regard to case; "*.*" stands for every name, with or without a dot.
bool MaskMatches(const std::string& mask, const char* name);

// Scans `dir`. For each mask in turn, up to kMaxFilesPerMask plain files (symbolic links that
// lead to one count) in the order the system returns them; a file matching two masks is listed
// twice. Names starting with '.' (hidden) are left out, of files and directories alike.
// A folder that cannot be read gives an empty listing.
DirectoryListing ScanDirectory(const std::string& maskText, const std::string& dir = ".");

// Case-insensitive comparison: ASCII letters folded to lower case, then byte by byte. Names
// equal apart from case are ordered by their bytes, so that every order is total.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool LessNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; }

// Sort orders, as `sortOrder` holds them: 155 by name, anything else by date (ties by name).
bool EntryLess(const FileEntry& a, const FileEntry& b, int sortOrder);
void SortEntries(std::vector<FileEntry>& entries, int sortOrder);
// The file list line: "%s <%d>" (by name) or "%d/%d %s <%d>" (by date: month, day, name, size).
std::string FileLine(const FileEntry& entry, int sortOrder);

// The components of an absolute directory path ("/a/b" -> {"a", "b"}; "/" -> {}).
std::vector<std::string> PathComponents(const std::string& absoluteDir);
// A name inside a directory: "/dir/name", or "/name" at the root.
std::string JoinPath(const std::string& dir, const std::string& name);

// The directory list: "/", then each component of the current directory indented by 2 x its
// depth (the current directory marked with kCurrentDirMarker), then the subdirectories
// indented by 2 x (number of components) + 4.
std::vector<std::string> DirectoryTreeLines(const std::string& currentDir,
                                            const std::vector<std::string>& subdirs);
// The directory that line `line` of DirectoryTreeLines stands for; empty when out of range.
std::string DirectoryForTreeLine(const std::string& currentDir,
                                 const std::vector<std::string>& subdirs, int line);

// Mount points of the real file systems in a /proc/self/mounts text: "/" first, then the
// others in byte order, without pseudo file systems (proc, sysfs, cgroup, devpts, mqueue,
// tmpfs, overlay, squashfs, ...) and without duplicates.
std::vector<std::string> ParseMountPoints(std::string_view mountsText);
// Reads /proc/self/mounts, keeps the mount points that are folders the user can enter, and
// remembers the list for DriveList(). Built once at start-up; calling again refreshes it.
const std::vector<std::string>& BuildDriveList();
// The list BuildDriveList made (built on first use).
const std::vector<std::string>& DriveList();
// The entry of `drives` that holds `path` (the longest mount point that is a prefix of it).
int DriveIndexOf(const std::string& path, const std::vector<std::string>& drives);

// Adds a folder to the history list unless it is there already (exact comparison), at its
// place in ascending case-insensitive order. Returns its index, or -1 when it was there.
int AddDirToHistory(std::vector<std::string>& history, const std::string& dir);

// A text names a file (rather than masks) when it holds none of ',' '*' '?' ';'.
bool NamesFile(std::string_view text);

// A mask text with a folder in front, split at its last '/': "/pics/*.gif" -> folder "/pics",
// mask "*.gif"; "/*.gif" -> folder "/"; no '/' -> no folder, the whole text is the mask.
struct MaskAndFolder {
  bool hasFolder = false;
  std::string folder;
  std::string mask;
};
MaskAndFolder SplitMaskAndFolder(const std::string& text);

// A leading "~" or "~/" stands for $HOME.
std::string ExpandHome(const std::string& text);
// The full path of a typed file name: absolute names stay, others are taken in `currentDir`.
std::string AbsoluteFileName(const std::string& text, const std::string& currentDir);

// The line "N" and "P" go to in a list of `count` lines with `selected` selected (-1: none):
// the next or previous line, wrapping around; the first line when none is selected; -1 for an
// empty list.
int NextLine(int count, int selected);
int PreviousLine(int count, int selected);

// The line the main window's browsing keys go to in `entries` (sorted by `sortOrder`), seen
// from the file `anchor` (nullptr: none): the next or previous line, going round at either end
// as "N" and "P" do, or the first or last line. An anchor the list does not hold (a name the
// mask leaves out) counts from where it would be sorted; lines of the anchor's own name (a file
// that two masks list) are passed over. Without an anchor the next and previous lines are the
// first. -1 for an empty list.
enum class BrowseStep { kNext, kPrevious, kFirst, kLast };
int BrowseLine(const std::vector<FileEntry>& entries, int sortOrder, const FileEntry* anchor,
               BrowseStep step);

}  // namespace pixavue
