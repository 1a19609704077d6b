/*
 * Lists folders for the file browser and supplies the helpers its lists use. ScanDirectory reads a
 * folder once, splits the mask text, and matches each mask against the regular files; a fast ASCII
 * matcher is used where it gives the same result as case-folding fnmatch. Entries carry packed
 * date keys that drive sorting, line text and the browse steps. Other helpers build the folder
 * tree lines and map a tree line back to a path. The drive list comes from /proc/self/mounts and
 * is built once into file-level state. A sorted, case-insensitive history of folders is also kept.
 */
#include "browse/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pixavue {

namespace {

// Only ASCII capitals are folded; bytes of 0x80 and above compare as they are.
inline unsigned char FoldByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool IsMaskSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }

// Names of a folder as readdir gives them, kept in one buffer (a folder may hold hundreds of
// thousands of names; one allocation per name would dominate the scan).
struct NameTable {
  // Name(i) points into this buffer, so a pointer from it is valid only until the next Add.
  std::string bytes;             // names, each followed by a NUL
  std::vector<uint32_t> starts;  // offsets into bytes
  void Add(const char* name, size_t length) {
    // Offsets are recorded before the append, and length + 1 copies the terminating NUL along with
    // the name.
    starts.push_back(static_cast<uint32_t>(bytes.size()));
    bytes.append(name, length + 1);
  }
  const char* Name(size_t i) const { return bytes.data() + starts[i]; }
  size_t size() const { return starts.size(); }
};

// Closing the stream from fdopendir also closes the descriptor it was opened on, so the descriptor
// must not be closed separately once the stream exists.
class DirCloser {
 public:
  explicit DirCloser(DIR* dir) : dir_(dir) {}
  ~DirCloser() {
    if (dir_) closedir(dir_);
  }
  DirCloser(const DirCloser&) = delete;
  DirCloser& operator=(const DirCloser&) = delete;

 private:
  DIR* dir_;
};

}  // namespace

// Day takes bits 0-4 and month bits 5-8, so keys order by date. For example, 2000-03-15 gives
// 20*512 + 3*32 + 15 = 10351.
int32_t PackDateKey(int year, int month, int day) { return (year - 1980) * 512 + month * 32 + day; }

int32_t DateKeyFromTime(time_t t) {
  struct tm local;
  // A time that cannot be converted gives key 0.
  if (!localtime_r(&t, &local)) return 0;
  return PackDateKey(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Blanks, commas and semicolons all separate masks, and empty pieces are dropped. For example,
// "*.jpg, ;*.png" gives {"*.jpg", "*.png"}. Masks beyond kMaxMasks are ignored.
std::vector<std::string> SplitMasks(std::string_view maskText) {
  std::vector<std::string> masks;
  size_t i = 0;
  while (i < maskText.size() && static_cast<int>(masks.size()) < kMaxMasks) {
    while (i < maskText.size() && IsMaskSeparator(maskText[i])) ++i;
    size_t start = i;
    while (i < maskText.size() && !IsMaskSeparator(maskText[i])) ++i;
    if (i > start) masks.emplace_back(maskText.substr(start, i - start));
  }
  return masks;
}

namespace {

// Masks of ASCII letters, '*' and '?' against ASCII names (nearly every mask and name) are
// matched here: the same result as fnmatch with FNM_CASEFOLD, without its conversion to wide
// characters that a UTF-8 locale costs on every call.
bool IsSimpleMask(const std::string& mask) {
  // Brackets and backslashes need fnmatch's set and escape rules, and non-ASCII bytes need its
  // locale handling, so those masks go to fnmatch.
  for (unsigned char c : mask)
    if (c >= 0x80 || c == '[' || c == '\\') return false;
  return true;
}

bool IsAscii(const char* name) {
  for (; *name; ++name)
    if (static_cast<unsigned char>(*name) >= 0x80) return false;
  return true;
}

// A wildcard match with backtracking to the last '*' only. For example, "*.jpg" against "a.b.jpg"
// fails at "a" and at "b", each time letting '*' take one more character, then matches ".jpg". '?'
// matches any one character.
bool GlobAscii(const char* p, const char* s) {
  const char* starP = nullptr;  // the pattern after the last '*' seen
  const char* starS = nullptr;  // where that '*' currently stops in the name
  while (*s) {
    if (*p == '*') {
      starP = ++p;
      starS = s;
    } else if (*p && (*p == '?' || FoldByte(static_cast<unsigned char>(*p)) ==
                                       FoldByte(static_cast<unsigned char>(*s)))) {
      ++p;
      ++s;
    } else if (starP) {
      p = starP;  // let the last '*' take one more character
      s = ++starS;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

}  // namespace

bool MaskMatches(const std::string& mask, const char* name) {
  // Both forms match every name, including names with no dot, which fnmatch would reject for
  // "*.*".
  if (mask == "*.*" || mask == "*") return true;
  if (IsSimpleMask(mask) && IsAscii(name)) return GlobAscii(mask.c_str(), name);
  return fnmatch(mask.c_str(), name, FNM_CASEFOLD) == 0;
}

DirectoryListing ScanDirectory(const std::string& maskText, const std::string& dir) {
  DirectoryListing out;
  // A folder that cannot be opened or read gives an empty listing rather than an error.
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return out;
  DIR* stream = fdopendir(dirFd);
  if (!stream) {
    close(dirFd);
    return out;
  }
  DirCloser closer(stream);

  // One pass over the folder: candidate files in directory order, and the subdirectories.
  NameTable files;
  struct stat st;
  while (struct dirent* e = readdir(stream)) {
    const char* name = e->d_name;
    // Skipping every name that starts with '.' drops hidden entries together with "." and "..".
    if (name[0] == '.') continue;  // hidden, and "." and ".."
    size_t length = std::strlen(name);
    unsigned char type = e->d_type;
    // DT_UNKNOWN appears on file systems that do not fill d_type, so the type is read with a stat
    // that follows links.
    if (type == DT_LNK || type == DT_UNKNOWN) {
      // A link counts as what it leads to; a dangling link as nothing.
      if (fstatat(dirFd, name, &st, 0) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    if (type == DT_REG)
      files.Add(name, length);
    else if (type == DT_DIR)
      out.subdirs.emplace_back(name, length);
  }

  // Matching is per mask, so a file matched by two masks appears twice. Files come in directory
  // order, and at most kMaxFilesPerMask files per mask are kept.
  for (const std::string& mask : SplitMasks(maskText)) {
    int found = 0;
    for (size_t i = 0; i < files.size() && found < kMaxFilesPerMask; ++i) {
      const char* name = files.Name(i);
      if (!MaskMatches(mask, name)) continue;
      // Size and date; a file removed since the directory was read is passed over.
      if (fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      FileEntry entry;
      entry.dateKey = DateKeyFromTime(st.st_mtim.tv_sec);
      entry.name = name;
      entry.size = static_cast<uint64_t>(st.st_size);
      out.files.push_back(std::move(entry));
      ++found;
    }
  }
  // Only the subfolders are sorted here; file order is left to SortEntries.
  std::sort(out.subdirs.begin(), out.subdirs.end(), LessNoCase);
  return out;
}

// Case-insensitive first; a shorter equal prefix sorts first. Names that differ only in case are
// ordered by raw bytes, so "ABC" sorts before "abc" and the order stays total.
int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = FoldByte(static_cast<unsigned char>(a[i]));
    unsigned char y = FoldByte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int raw = a.compare(b);
  return raw < 0 ? -1 : raw > 0 ? 1 : 0;
}

bool EntryLess(const FileEntry& a, const FileEntry& b, int sortOrder) {
  // With any sortOrder other than 155, older date keys come first and names break ties; with 155
  // only names count.
  if (sortOrder != 155 && a.dateKey != b.dateKey) return a.dateKey < b.dateKey;
  return LessNoCase(a.name, b.name);
}

void SortEntries(std::vector<FileEntry>& entries, int sortOrder) {
  std::sort(entries.begin(), entries.end(), [sortOrder](const FileEntry& a, const FileEntry& b) {
    return EntryLess(a, b, sortOrder);
  });
}

// The date prefix is omitted for sortOrder 155. Otherwise the line starts with the two numbers
// from DateKeyMonth and DateKeyDay, as in "3/15 photo.jpg <2048>".
std::string FileLine(const FileEntry& entry, int sortOrder) {
  char number[48];
  std::string line;
  if (sortOrder != 155) {
    std::snprintf(number, sizeof number, "%d/%d ", DateKeyMonth(entry.dateKey),
                  DateKeyDay(entry.dateKey));
    line = number;
  }
  std::snprintf(number, sizeof number, " <%" PRIu64 ">", entry.size);
  line += entry.name;
  line += number;
  return line;
}

// Repeated and trailing slashes give no empty parts. For example, "//usr///share/" gives {"usr",
// "share"}, and "/" gives none.
std::vector<std::string> PathComponents(const std::string& absoluteDir) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < absoluteDir.size()) {
    while (i < absoluteDir.size() && absoluteDir[i] == '/') ++i;
    size_t start = i;
    while (i < absoluteDir.size() && absoluteDir[i] != '/') ++i;
    if (i > start) parts.push_back(absoluteDir.substr(start, i - start));
  }
  return parts;
}

// Adds a slash only when the folder lacks one, so "/" joined with "a" gives "/a".
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::vector<std::string> DirectoryTreeLines(const std::string& currentDir,
                                            const std::vector<std::string>& subdirs) {
  std::vector<std::string> parts = PathComponents(currentDir);
  std::vector<std::string> lines;
  lines.reserve(1 + parts.size() + subdirs.size());
  lines.emplace_back("/");
  for (size_t depth = 1; depth <= parts.size(); ++depth) {
    std::string line(2 * depth, ' ');
    if (depth == parts.size()) line += kCurrentDirMarker;
    line += parts[depth - 1];
    lines.push_back(std::move(line));
  }
  const std::string indent(2 * parts.size() + 4, ' ');
  for (const std::string& name : subdirs) lines.push_back(indent + name);
  return lines;
}

std::string DirectoryForTreeLine(const std::string& currentDir,
                                 const std::vector<std::string>& subdirs, int line) {
  std::vector<std::string> parts = PathComponents(currentDir);
  if (line < 0) return {};
  if (line == 0) return "/";
  size_t k = static_cast<size_t>(line);
  if (k <= parts.size()) {
    std::string path;
    for (size_t i = 0; i < k; ++i) path += "/" + parts[i];
    return path;
  }
  size_t sub = k - parts.size() - 1;
  if (sub >= subdirs.size()) return {};
  std::string dir;
  for (const std::string& part : parts) dir += "/" + part;
  // With the root as current folder, parts is empty, so subfolders are joined to "/".
  return JoinPath(dir.empty() ? "/" : dir, subdirs[sub]);
}

namespace {

// /proc/self/mounts writes blanks, tabs, newlines and backslashes in paths as octal escapes.
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits, the first 0-3, is decoded, so each value
    // fits one byte. For example, "\040" becomes a blank, and any other backslash is kept as it
    // is.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Mounts of these types are left out of the drive list.
bool IsPseudoFileSystem(std::string_view type) {
  static constexpr std::string_view kPseudo[] = {
      "autofs",   "binfmt_misc", "bpf",        "cgroup",     "cgroup2",   "configfs",
      "cpuset",   "debugfs",     "devfs",      "devpts",     "devtmpfs",  "efivarfs",
      "fusectl",  "hugetlbfs",   "mqueue",     "nfsd",       "nsfs",      "overlay",
      "proc",     "pstore",      "ramfs",      "rootfs",     "rpc_pipefs", "securityfs",
      "selinuxfs", "squashfs",   "sysfs",      "tmpfs",      "tracefs",   "fuse.gvfsd-fuse",
      "fuse.portal", "fuse.lxcfs", "fuse.snapfuse"};
  for (std::string_view p : kPseudo)
    if (type == p) return true;
  return false;
}

bool UnderSystemTree(const std::string& path) {
  for (const char* prefix : {"/proc", "/sys", "/dev"}) {
    size_t n = std::strlen(prefix);
    // The check is whole-component, so "/devices" is not under "/dev".
    if (path.compare(0, n, prefix) == 0 && (path.size() == n || path[n] == '/')) return true;
  }
  return false;
}

// Filled by BuildDriveList; DriveList builds it on first use and afterwards returns the same
// vector.
std::vector<std::string> g_drives;
bool g_drivesBuilt = false;

}  // namespace

std::vector<std::string> ParseMountPoints(std::string_view mountsText) {
  std::vector<std::string> points;
  size_t pos = 0;
  while (pos < mountsText.size()) {
    size_t end = mountsText.find('\n', pos);
    if (end == std::string_view::npos) end = mountsText.size();
    std::string_view line = mountsText.substr(pos, end - pos);
    pos = end + 1;
    // Fields: device, mount point, type, options, ...
    std::string_view fields[3];
    size_t i = 0;
    int n = 0;
    // Only the first three fields are split out, so lines with fewer than three are skipped.
    while (n < 3 && i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > start) fields[n++] = line.substr(start, i - start);
    }
    if (n < 3 || IsPseudoFileSystem(fields[2])) continue;
    std::string point = UnescapeMountField(fields[1]);
    // The root and relative or empty points are skipped here, and the root is then put first
    // below.
    if (point.empty() || point[0] != '/' || point == "/" || UnderSystemTree(point)) continue;
    points.push_back(std::move(point));
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  // The result always starts with "/", even for empty or unreadable mount text, and the other
  // points follow sorted and free of duplicates.
  points.insert(points.begin(), "/");
  return points;
}

const std::vector<std::string>& BuildDriveList() {
  std::ifstream in("/proc/self/mounts");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> drives;
  for (std::string& point : ParseMountPoints(text)) {
    struct stat st;
    // The root is kept without checks; every other point must be a directory that can be read and
    // entered.
    if (point != "/" &&
        (stat(point.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(point.c_str(), R_OK | X_OK) != 0))
      continue;
    drives.push_back(std::move(point));
  }
  g_drives = std::move(drives);
  g_drivesBuilt = true;
  return g_drives;
}

const std::vector<std::string>& DriveList() {
  if (!g_drivesBuilt) BuildDriveList();
  return g_drives;
}

// The drive with the longest prefix ending at a component boundary wins. For example, with {"/",
// "/mnt", "/mnt/usb"}, "/mnt/usb/x" gives 2 and "/mntx" gives 0. A relative path gives -1.
int DriveIndexOf(const std::string& path, const std::vector<std::string>& drives) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < drives.size(); ++i) {
    const std::string& d = drives[i];
    bool inside = d == "/" ? !path.empty() && path[0] == '/'
                           : path.compare(0, d.size(), d) == 0 &&
                                 (path.size() == d.size() || path[d.size()] == '/');
    if (inside && (best < 0 || d.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = d.size();
    }
  }
  return best;
}

// history must already be in LessNoCase order. An exact duplicate returns -1 and leaves it
// unchanged; otherwise the folder is inserted after case-insensitively equal names, and the new
// index is returned.
int AddDirToHistory(std::vector<std::string>& history, const std::string& dir) {
  if (std::find(history.begin(), history.end(), dir) != history.end()) return -1;
  auto at = std::upper_bound(history.begin(), history.end(), dir,
                             [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
  auto index = at - history.begin();
  history.insert(at, dir);
  return static_cast<int>(index);
}

// Text with no comma, '*', '?' or ';' is taken as one file name rather than a mask list.
bool NamesFile(std::string_view text) { return text.find_first_of(",*?;") == std::string_view::npos; }

MaskAndFolder SplitMaskAndFolder(const std::string& text) {
  MaskAndFolder out;
  size_t slash = text.rfind('/');
  if (slash == std::string::npos) {
    out.mask = text;
    return out;
  }
  out.hasFolder = true;
  out.folder = slash == 0 ? "/" : text.substr(0, slash);
  out.mask = text.substr(slash + 1);
  return out;
}

std::string ExpandHome(const std::string& text) {
  // Only "~" alone or "~/..." is expanded; "~name" is returned as it is.
  if (text.empty() || text[0] != '~' || (text.size() > 1 && text[1] != '/')) return text;
  const char* home = std::getenv("HOME");
  // An unset or empty HOME leaves the text unchanged.
  if (!home || !*home) return text;
  return std::string(home) + text.substr(1);
}

std::string AbsoluteFileName(const std::string& text, const std::string& currentDir) {
  std::string name = ExpandHome(text);
  if (!name.empty() && name[0] == '/') return name;
  // A relative name with no current folder is placed under the root.
  return JoinPath(currentDir.empty() ? "/" : currentDir, name);
}

// With no lines the result is -1, and a selection out of range restarts at 0. Otherwise the step
// wraps from the last line to 0.
int NextLine(int count, int selected) {
  if (count <= 0) return -1;
  if (selected < 0 || selected >= count) return 0;
  return selected + 1 < count ? selected + 1 : 0;
}

// Mirrors NextLine: out of range gives 0, and stepping back from 0 wraps to count - 1.
int PreviousLine(int count, int selected) {
  if (count <= 0) return -1;
  if (selected < 0 || selected >= count) return 0;
  return selected > 0 ? selected - 1 : count - 1;
}

int BrowseLine(const std::vector<FileEntry>& entries, int sortOrder, const FileEntry* anchor,
               BrowseStep step) {
  const int count = static_cast<int>(entries.size());
  if (count == 0) return -1;
  if (step == BrowseStep::kFirst) return 0;
  if (step == BrowseStep::kLast) return count - 1;
  if (!anchor) return 0;
  // The anchor's lines, or the place it would be sorted in: [first, last) either way.
  int first = -1, last = -1;
  // The anchor is found by name alone, and [first, last) covers the run of entries with that name.
  for (int i = 0; i < count; ++i) {
    if (entries[static_cast<size_t>(i)].name != anchor->name) continue;
    if (first < 0) first = i;
    last = i + 1;
  }
  if (first < 0) {
    // For an anchor no longer listed, a linear scan with EntryLess finds its sorted place; entries
    // must be sorted by the same sortOrder. For example, names {a, c, e} with anchor b give first
    // = last = 1, so next picks c and previous picks a.
    first = 0;
    while (first < count && EntryLess(entries[static_cast<size_t>(first)], *anchor, sortOrder))
      ++first;
    last = first;
  }
  // Next wraps to 0 after the last line, and previous wraps to the last line before the first.
  if (step == BrowseStep::kNext) return last < count ? last : 0;
  return first > 0 ? first - 1 : count - 1;
}

}  // namespace pixavue
