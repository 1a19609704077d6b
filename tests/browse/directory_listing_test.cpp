// The directory listing on a scratch folder tree: masks, limits, hidden files, orders and
// line forms, non-ASCII and long names, tree lines, mount points, history and the small rules
// for typed texts.
#include "browse/directory_listing.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// Writes size bytes of 'x' to path, creating or replacing the file. An ASSERT here only leaves
// this helper, so callers go on even after a failed write.
void Touch(const std::string& path, size_t size = 0) {
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(size, 'x'))) << path;
}

// Sets a file's last-write time to a local date and time.
void SetLocalTime(const std::string& path, int year, int month, int day, int hour) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  // With tm_isdst set to -1, mktime works out daylight saving itself, so the stored second is the
  // asked local hour in summer and winter alike.
  t.tm_isdst = -1;
  struct timespec times[2];
  // Access and modification times get the same second. Flags 0 make utimensat follow a symbolic
  // link to its target.
  times[0].tv_sec = times[1].tv_sec = mktime(&t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Keeps order and duplicates, so a file that two masks list shows up twice in the result.
std::vector<std::string> Names(const std::vector<FileEntry>& entries) {
  std::vector<std::string> names;
  for (const FileEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(MaskText, SplitsAtRunsOfBlanksCommasAndSemicolons) {
  struct Case {
    const char* text;
    std::vector<std::string> masks;
  } cases[] = {
      {"*.gif;*.jpg", {"*.gif", "*.jpg"}},
      {"*.gif, ,*.jpg", {"*.gif", "*.jpg"}},
      {" ;*.gif  *.tif;", {"*.gif", "*.tif"}},
      {"*.*", {"*.*"}},
      {"", {}},
      {" , ; ", {}},
      {"1 2 3 4 5 6 7 8 9 10 11 12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  // The last case has twelve words but yields only the first ten, so "11" and "12" are dropped.
  // Empty or separator-only text yields no masks.
  for (const Case& c : cases) EXPECT_EQ(SplitMasks(c.text), c.masks) << c.text;
}

TEST(MaskText, MatchesWithoutRegardToCaseAndStarDotStarTakesEveryName) {
  EXPECT_TRUE(MaskMatches("*.gif", "a.GIF"));
  EXPECT_TRUE(MaskMatches("IMG_??.jpg", "img_01.JPG"));
  EXPECT_FALSE(MaskMatches("IMG_??.jpg", "img_1.jpg"));
  EXPECT_TRUE(MaskMatches("[ab]*", "Beta"));
  // "*.*" takes a name with no dot at all.
  EXPECT_TRUE(MaskMatches("*.*", "README"));
  // The star may not stop early; ".gif" must end the name, so "a.gif.bak" fails.
  EXPECT_FALSE(MaskMatches("*.gif", "a.gif.bak"));
}

TEST(MaskText, OwnMatcherAgreesWithFnmatchOnAsciiMasks) {
  // Random masks and names over a small alphabet, so that stars, question marks, case and
  // backtracking meet often; the reference is fnmatch itself.
  const char alphabet[] = {'a', 'A', 'b', '.', '*', '?'};
  // A fixed seed makes the 50000 cases the same on every run.
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t n) {
    // A linear congruential step. The low bits of such a generator repeat quickly, so the next
    // line drops eight of them before taking the remainder.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 50000; ++i) {
    std::string mask, name;
    // Masks are 1 to 6 characters drawn from all six symbols.
    for (uint32_t n = 1 + next(6); n > 0; --n) mask += alphabet[next(6)];
    // Names are 1 to 7 characters from the first four symbols only, so a name never holds a star
    // or question mark.
    for (uint32_t n = 1 + next(7); n > 0; --n) name += alphabet[next(4)];
    // These two masks are skipped. "*.*" takes every name here, README included, which fnmatch
    // would not match.
    if (mask == "*" || mask == "*.*") continue;
    // FNM_CASEFOLD makes fnmatch ignore case, as MaskMatches does.
    bool expected = fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    ASSERT_EQ(MaskMatches(mask, name.c_str()), expected) << mask << " " << name;
  }
  // Non-ASCII names and bracket masks go to fnmatch.
  EXPECT_TRUE(MaskMatches("*.gif", "\xC3\x9C.gif"));
  EXPECT_TRUE(MaskMatches("\xC3\x9C*", "\xC3\x9C.gif"));
  // In a bracket, '!' negates, so a leading 'a' fails.
  EXPECT_FALSE(MaskMatches("[!a]*", "abc"));
}

// Each test gets its own scratch directory, which dir_ holds.
class ScanTest : public test::PixavueTest {
 protected:
  test::ScratchDir dir_;
};

TEST_F(ScanTest, MasksInOrderPlainVisibleFilesAndSortedSubdirectories) {
  for (const char* name : {"a.gif", "b.jpg", "c.GIF", "d.jpg", "e.png", ".hidden.gif"})
    Touch(dir_.File(name));
  for (const char* name : {"Zeta", "alpha", "Beta.gif", ".git"})
    ASSERT_EQ(mkdir(dir_.File(name).c_str(), 0755), 0);
  // A link to a plain file is listed like the file.
  ASSERT_EQ(symlink("a.gif", dir_.File("link.gif").c_str()), 0);
  // A dangling link, a FIFO, a hidden file and a directory named Beta.gif all match *.gif, yet
  // none of them is listed.
  ASSERT_EQ(symlink("missing.gif", dir_.File("dangling.gif").c_str()), 0);
  // A link to a directory is listed among the subdirectories.
  ASSERT_EQ(symlink("alpha", dir_.File("linkdir").c_str()), 0);
  ASSERT_EQ(mkfifo(dir_.File("pipe.gif").c_str(), 0644), 0);

  for (const char* text : {"*.gif;*.jpg", "*.gif, ,*.jpg"}) {
    SCOPED_TRACE(text);
    DirectoryListing listing = ScanDirectory(text, dir_.path());
    std::vector<std::string> names = Names(listing.files);
    // a.gif, c.GIF and link.gif plus b.jpg and d.jpg. The hidden, dangling and FIFO entries are
    // left out.
    ASSERT_EQ(names.size(), 5u);
    // The GIF files (in directory order) come before the JPEG files.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 3),
              (std::set<std::string>{"a.gif", "c.GIF", "link.gif"}));
    EXPECT_EQ(std::set<std::string>(names.begin() + 3, names.end()),
              (std::set<std::string>{"b.jpg", "d.jpg"}));
    // Subdirectories sort without regard to case. The hidden ".git" is not listed.
    EXPECT_EQ(listing.subdirs, (std::vector<std::string>{"alpha", "Beta.gif", "linkdir", "Zeta"}));
  }

  // A file matching two masks is listed twice; a mask that matches nothing adds nothing.
  DirectoryListing twice = ScanDirectory("*.png e*;*.bmp", dir_.path());
  // e.png matches both "*.png" and "e*", so it appears twice. "*.bmp" adds nothing.
  EXPECT_EQ(Names(twice.files), (std::vector<std::string>{"e.png", "e.png"}));
  // "*.*" lists every visible plain file.
  EXPECT_EQ(ScanDirectory("*.*", dir_.path()).files.size(), 6u);
  EXPECT_TRUE(ScanDirectory("", dir_.path()).files.empty());
}

TEST_F(ScanTest, SizesAndDatesComeFromTheFile) {
  Touch(dir_.File("seven.gif"), 7);
  SetLocalTime(dir_.File("seven.gif"), 2021, 3, 4, 23);
  DirectoryListing listing = ScanDirectory("*", dir_.path());
  ASSERT_EQ(listing.files.size(), 1u);
  EXPECT_EQ(listing.files[0].size, 7u);
  EXPECT_EQ(listing.files[0].dateKey, PackDateKey(2021, 3, 4));
  // Worked: (2021-1980)*512 + 3*32 + 4 = 20992 + 96 + 4 = 21092. At 23:00 local the key must still
  // say day 4.
  EXPECT_EQ(listing.files[0].dateKey, (2021 - 1980) * 512 + 3 * 32 + 4);
}

TEST_F(ScanTest, OneMaskContributesAtMostAThousandFiles) {
  for (int i = 0; i < 1500; ++i) Touch(dir_.File("f" + std::to_string(i) + ".gif"));
  Touch(dir_.File("last.jpg"));
  DirectoryListing listing = ScanDirectory("*.gif;*.jpg", dir_.path());
  // The first mask stops at 1000 of the 1500 GIFs; the second mask still adds its one file.
  ASSERT_EQ(listing.files.size(), 1001u);
  std::set<std::string> distinct;
  for (size_t i = 0; i < 1000; ++i) {
    // Each of the first thousand names ends in ".gif".
    EXPECT_EQ(listing.files[i].name.rfind(".gif"), listing.files[i].name.size() - 4);
    distinct.insert(listing.files[i].name);
  }
  EXPECT_EQ(distinct.size(), 1000u);
  EXPECT_EQ(listing.files[1000].name, "last.jpg");
}

TEST_F(ScanTest, NonAsciiAndLongNamesAreKeptWhole) {
  const std::string umlaut = "\xC3\x9C" "ber \xC3\xA4rger.gif";    // "Über ärger.gif"
  const std::string kanji = "\xE6\x97\xA5\xE6\x9C\xAC.gif";         // "日本.gif"
  const std::string longName = std::string(200, 'n') + ".gif";
  for (const std::string& name : {umlaut, kanji, longName}) Touch(dir_.File(name), 3);
  ASSERT_EQ(mkdir(dir_.File("\xC3\xA9t\xC3\xA9").c_str(), 0755), 0);  // "été"
  DirectoryListing listing = ScanDirectory("*.gif", dir_.path());
  std::vector<FileEntry> files = listing.files;
  SortEntries(files, kSortByName);
  // Byte order: 'n' (0x6E) comes before 0xC3 (Ü), which comes before 0xE6 (日). Multi-byte names
  // are not cut.
  EXPECT_EQ(Names(files), (std::vector<std::string>{longName, umlaut, kanji}));
  // The file line in name order is the name followed by its size in angle brackets.
  EXPECT_EQ(FileLine(files[1], kSortByName), umlaut + " <3>");
  EXPECT_EQ(listing.subdirs, std::vector<std::string>{"\xC3\xA9t\xC3\xA9"});
}

TEST_F(ScanTest, UnreadableFolderGivesAnEmptyListing) {
  // A folder that does not exist yields no files and no subdirectories rather than an error.
  DirectoryListing listing = ScanDirectory("*", dir_.File("no such folder"));
  EXPECT_TRUE(listing.files.empty());
  EXPECT_TRUE(listing.subdirs.empty());
}

TEST_F(ScanTest, DateOrderRanksOneDayByNameWhateverTheTime) {
  struct {
    const char* name;
    int year, month, day, hour;
  } files[] = {{"b.gif", 2021, 3, 4, 1},  {"A.gif", 2021, 3, 4, 22}, {"c.gif", 2021, 3, 3, 23},
               {"old.gif", 1975, 6, 9, 12}, {"a2.gif", 2021, 3, 4, 12}};
  for (const auto& f : files) {
    Touch(dir_.File(f.name), 10);
    SetLocalTime(dir_.File(f.name), f.year, f.month, f.day, f.hour);
  }
  std::vector<FileEntry> entries = ScanDirectory("*", dir_.path()).files;
  SortEntries(entries, kSortByDate);
  // The date key holds only the day, so the three files of 2021-3-4 fall back to name order
  // whatever their hours. old.gif is dated before 1980 and still comes first.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"old.gif", "c.gif", "A.gif", "a2.gif", "b.gif"}));
  // In date order the line starts with month/day; the year is not shown.
  EXPECT_EQ(FileLine(entries[0], kSortByDate), "6/9 old.gif <10>");
  EXPECT_EQ(FileLine(entries[2], kSortByDate), "3/4 A.gif <10>");
  SortEntries(entries, kSortByName);
  // "A.gif" comes before "a2.gif" because, folded, '.' (0x2E) is less than '2' (0x32).
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"A.gif", "a2.gif", "b.gif", "c.gif", "old.gif"}));
  EXPECT_EQ(FileLine(entries[0], kSortByName), "A.gif <10>");
}

TEST(FileLines, SizesBeyondFourGigabytesAndCaseOnlyDifferences) {
  FileEntry big{PackDateKey(2024, 12, 31), "big.tif", 5'000'000'000ull};
  // Five billion does not fit in 32 bits and is printed whole.
  EXPECT_EQ(FileLine(big, kSortByDate), "12/31 big.tif <5000000000>");
  std::vector<FileEntry> entries = {{0, "b", 0}, {0, "a", 0}, {0, "B", 0}, {0, "A", 0}, {0, "_", 0}};
  SortEntries(entries, kSortByName);
  // Letters fold to lower case, so '_' (0x5F) comes before them; equal names by their bytes.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"_", "A", "a", "B", "b"}));
}

TEST(TreeLines, RootPathAndSubdirectoriesWithTheirIndents) {
  const std::string arrow = kCurrentDirMarker;
  EXPECT_EQ(DirectoryTreeLines("/", {"bin", "home"}),
            (std::vector<std::string>{"/", "    bin", "    home"}));
  const std::vector<std::string> subdirs = {"x", "y"};
  EXPECT_EQ(DirectoryTreeLines("/home/ann/pics", subdirs),
            (std::vector<std::string>{"/", "  home", "    ann", "      " + arrow + "pics",
                                      "          x", "          y"}));
  const char* targets[] = {"/", "/home", "/home/ann", "/home/ann/pics", "/home/ann/pics/x",
                           "/home/ann/pics/y", ""};
  for (int line = 0; line < 7; ++line)
    EXPECT_EQ(DirectoryForTreeLine("/home/ann/pics", subdirs, line), targets[line]) << line;
  // From the root, the subdirectory path gets a single slash.
  EXPECT_EQ(DirectoryForTreeLine("/", subdirs, 1), "/x");
  EXPECT_EQ(DirectoryForTreeLine("/", subdirs, -1), "");
}

TEST(NextPrevious, WrapAroundAndStartAtTheFirstLine) {
  struct Case {
    int count, selected, next, previous;
  } cases[] = {
      {0, -1, -1, -1}, {3, -1, 0, 0}, {3, 0, 1, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextLine(c.count, c.selected), c.next) << c.count << " " << c.selected;
    EXPECT_EQ(PreviousLine(c.count, c.selected), c.previous) << c.count << " " << c.selected;
  }
}

// The browsing keys: from the anchor's line (or where a name the mask leaves out would be
// sorted), going round at the ends; a file two masks list counts once.
TEST(BrowseLines, FromTheAnchorOrItsPlaceInTheOrder) {
  const std::vector<FileEntry> byName = {
      {10, "a.gif", 1}, {30, "c.gif", 1}, {30, "c.gif", 1}, {20, "e.gif", 1}};
  constexpr int kByName = 155, kByDate = 150;
  using S = BrowseStep;
  struct Case {
    const char* anchor;  // nullptr: none
    int32_t dateKey;
    int sortOrder;
    S step;
    int line;
  } cases[] = {
      {"a.gif", 10, kByName, S::kNext, 1},      {"a.gif", 10, kByName, S::kPrevious, 3},
      {"c.gif", 30, kByName, S::kNext, 3},      {"c.gif", 30, kByName, S::kPrevious, 0},
      {"e.gif", 20, kByName, S::kNext, 0},      {"e.gif", 20, kByName, S::kPrevious, 2},
      {"B.jpg", 99, kByName, S::kNext, 1},      {"B.jpg", 99, kByName, S::kPrevious, 0},
      {"0.jpg", 99, kByName, S::kPrevious, 3},  {"z.jpg", 1, kByName, S::kNext, 0},
      {"z.jpg", 1, kByDate, S::kNext, 0},       {"z.jpg", 25, kByDate, S::kNext, 2},
      {"z.jpg", 25, kByDate, S::kPrevious, 1},  {nullptr, 0, kByName, S::kNext, 0},
      {nullptr, 0, kByName, S::kPrevious, 0},   {"c.gif", 30, kByName, S::kFirst, 0},
      {"c.gif", 30, kByName, S::kLast, 3},
  };
  for (const Case& c : cases) {
    std::vector<FileEntry> entries = byName;
    SortEntries(entries, c.sortOrder);
    // The anchor's name is empty when the case has none, but a null pointer is passed then anyway.
    const FileEntry anchor{c.dateKey, c.anchor ? c.anchor : "", 0};
    EXPECT_EQ(BrowseLine(entries, c.sortOrder, c.anchor ? &anchor : nullptr, c.step), c.line)
        << (c.anchor ? c.anchor : "(none)") << " order " << c.sortOrder << " step "
        << static_cast<int>(c.step);
  }
  // By date the order is a, e, c, c: from e the next is c, from c round to a.
  std::vector<FileEntry> byDate = byName;
  SortEntries(byDate, kByDate);
  const FileEntry e{20, "e.gif", 1}, cEntry{30, "c.gif", 1};
  EXPECT_EQ(byDate[static_cast<size_t>(BrowseLine(byDate, kByDate, &e, S::kNext))].name, "c.gif");
  EXPECT_EQ(BrowseLine(byDate, kByDate, &cEntry, S::kNext), 0);
  // An empty list gives -1 even for kLast.
  EXPECT_EQ(BrowseLine({}, kByName, &e, S::kLast), -1);
}

TEST(History, AddsOnceInAscendingOrder) {
  std::vector<std::string> history;
  EXPECT_EQ(AddDirToHistory(history, "/pics"), 0);
  EXPECT_EQ(AddDirToHistory(history, "/home/ann"), 0);
  // The history stays in ascending byte order, and the return value is the insert position.
  // "/Pics" lands between "/home/ann" and "/pics" because 'P' is less than 'p'.
  EXPECT_EQ(AddDirToHistory(history, "/Pics"), 1);
  // A directory already in the history gives -1 and is not added again.
  EXPECT_EQ(AddDirToHistory(history, "/pics"), -1);
  EXPECT_EQ(AddDirToHistory(history, "/zoo"), 3);
  EXPECT_EQ(history, (std::vector<std::string>{"/home/ann", "/Pics", "/pics", "/zoo"}));
}

TEST(Drives, MountPointsOfRealFileSystemsRootFirst) {
  const char* mounts =
      "overlay / overlay rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "/dev/sdb1 /media/ann/USB\\040Stick vfat rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "server:/x /net/x nfs4 rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
      "/dev/sda3 /data/tmp ext4 rw 0 0\n"
      "garbage\n";
  std::vector<std::string> drives = ParseMountPoints(mounts);
  // proc, sysfs, tmpfs, devpts, cgroup2, squashfs and the malformed line are dropped. The
  // duplicate /home appears once, and "\040" becomes a blank. The rest sort after the root.
  EXPECT_EQ(drives, (std::vector<std::string>{"/", "/data/tmp", "/home", "/media/ann/USB Stick",
                                              "/net/x"}));
  // A drive counts only when it covers whole path parts, so "/homework" falls back to the root at
  // index 0.
  EXPECT_EQ(DriveIndexOf("/home/ann", drives), 2);
  EXPECT_EQ(DriveIndexOf("/homework", drives), 0);
  EXPECT_EQ(DriveIndexOf("/media/ann/USB Stick", drives), 3);
  // Even empty mount text gives the root.
  EXPECT_EQ(ParseMountPoints(""), std::vector<std::string>{"/"});
  // The real list of this machine starts with the root, and every entry is a folder.
  const std::vector<std::string>& real = BuildDriveList();
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real[0], "/");
  for (const std::string& d : real) {
    struct stat st;
    EXPECT_TRUE(stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << d;
  }
}

TEST(TypedText, FileOrMaskAndMaskWithFolder) {
  // A blank inside a name does not make it a mask, but '*', '?', ';' and ',' do.
  EXPECT_TRUE(NamesFile("/pics/a b.gif"));
  for (const char* mask : {"*.gif", "a?.gif", "a.gif;b.gif", "a.gif,b.gif"}) EXPECT_FALSE(NamesFile(mask));

  struct Case {
    const char* text;
    bool hasFolder;
    const char* folder;
    const char* mask;
  } cases[] = {
      {"/pics/*.gif", true, "/pics", "*.gif"},
      {"/*.gif", true, "/", "*.gif"},
      {"*.gif", false, "", "*.gif"},
      {"sub/dir/*.gif;*.jpg", true, "sub/dir", "*.gif;*.jpg"},
      {"/pics/", true, "/pics", ""},
  };
  for (const Case& c : cases) {
    // The text is split at its last slash. A root folder stays "/", a trailing slash leaves an
    // empty mask, and text without a slash has no folder.
    MaskAndFolder m = SplitMaskAndFolder(c.text);
    EXPECT_EQ(m.hasFolder, c.hasFolder) << c.text;
    EXPECT_EQ(m.folder, c.folder) << c.text;
    EXPECT_EQ(m.mask, c.mask) << c.text;
  }
}

TEST(TypedText, FileNamesAreMadeAbsolute) {
  const char* home = std::getenv("HOME");
  std::string saved = home ? home : "";
  // HOME is replaced so that "~/" expands to a known folder. The old value is put back at the end.
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(AbsoluteFileName("a.gif", "/pics"), "/pics/a.gif");
  EXPECT_EQ(AbsoluteFileName("a.gif", "/"), "/a.gif");
  EXPECT_EQ(AbsoluteFileName("sub/a.gif", "/pics"), "/pics/sub/a.gif");
  EXPECT_EQ(AbsoluteFileName("/x/a.gif", "/pics"), "/x/a.gif");
  EXPECT_EQ(AbsoluteFileName("~/a.gif", "/pics"), "/home/ann/a.gif");
  // Only "~/" means home. "~ann.gif" is an ordinary name joined to the folder.
  EXPECT_EQ(AbsoluteFileName("~ann.gif", "/pics"), "/pics/~ann.gif");
  // If HOME was unset before, it is removed again rather than set to empty.
  if (home)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
}  // namespace pixavue
