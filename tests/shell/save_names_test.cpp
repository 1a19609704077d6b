// The name rules of the "File Save" dialog: the extension a format gives, refused characters,
// the Quick Dir name, and the create-and-delete test on a real folder.
#include "shell/save_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "shell/save_worker.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

namespace fs = std::filesystem;

// Each case pairs a name and a save format with the name WithFormatExtension should give. The last
// extension of the final path component is replaced, or one is added, so "cat.tar.gz" with TIFF
// loses only ".gz" and becomes "cat.tar.tif". A format and its RLE variant share one extension.
TEST(SaveNames, FormatExtension) {
  struct Case {
    const char* name;
    int32_t format;
    const char* expected;
  };
  const Case cases[] = {
      {"/pics/cat.jpeg", kSaveGif, "/pics/cat.gif"},
      {"/pics/cat", kSaveGif, "/pics/cat.gif"},
      {"/pics/cat.gif", kSaveOs2Bmp, "/pics/cat.bmp"},
      {"/pics/cat.gif", kSaveWinBmp, "/pics/cat.bmp"},
      {"/pics/cat.gif", kSaveTarga, "/pics/cat.tga"},
      {"/pics/cat.gif", kSaveTargaRle, "/pics/cat.tga"},
      {"/pics/cat.gif", kSavePbmRaw, "/pics/cat.pbm"},
      {"cat.tar.gz", kSaveTiff, "cat.tar.tif"},
      {"/pics/cat.", kSaveX11, "/pics/cat.x11"},
      // A dot in a folder name is no extension.
      {"/home/me/my.pics/cat", kSavePcx, "/home/me/my.pics/cat.pcx"},
      {"photos.d/cat", kSaveSun, "photos.d/cat.ras"},
      // Nor is the dot that opens a hidden file's name.
      {"/home/me/.cat", kSaveJpeg, "/home/me/.cat.jpg"},
      {"/home/me/.cat.gif", kSaveJpeg, "/home/me/.cat.jpg"},
      {"", kSaveGif, ".gif"},
      {"/pics/", kSaveGif, "/pics/.gif"},
      {"/bilder/K\xC3\xA4tzchen.jpeg", kSaveGif, "/bilder/K\xC3\xA4tzchen.gif"},
  };
  // The streamed name and format number show which case failed.
  for (const Case& c : cases)
    EXPECT_EQ(WithFormatExtension(c.name, SaveFormatExtension(c.format)), c.expected)
        << c.name << " + " << c.format;
}

// Only '?', '*' and ',' are refused. Spaces, semicolons, brackets, multi-byte UTF-8 and the empty
// string all pass.
TEST(SaveNames, RefusedCharacters) {
  for (const char* bad : {"/pics/c?t.gif", "*.gif", "a,b.gif", "?"})
    EXPECT_TRUE(HasInvalidNameCharacters(bad)) << bad;
  // Everything else is a legal Linux file name character.
  for (const char* good : {"/pics/cat.gif", "cat;dog [1].gif", "K\xC3\xA4tzchen \xE7\x8C\xAB.gif", ""})
    EXPECT_FALSE(HasInvalidNameCharacters(good)) << good;
}

// QuickDirSaveName joins the Quick Dir folder with the last component of the current name.
TEST(SaveNames, QuickDirName) {
  EXPECT_EQ(QuickDirSaveName("/pics/", "/home/me/cat.gif"), "/pics/cat.gif");
  // Trailing slashes collapse to one, so "/pics//" still gives "/pics/cat.gif".
  EXPECT_EQ(QuickDirSaveName("/pics//", "/home/me/cat.gif"), "/pics/cat.gif");
  EXPECT_EQ(QuickDirSaveName("/pics", "cat.gif"), "/pics/cat.gif");
  EXPECT_EQ(QuickDirSaveName("/", "/home/me/cat.gif"), "/cat.gif");
  // A current name ending in a slash has an empty last component, so only the folder with its
  // slash is left.
  EXPECT_EQ(QuickDirSaveName("/pics", "/home/me/"), "/pics/");
}

// Each test gets its own ScratchDir, so Names() lists only what that test made.
class SaveTargetTest : public ::testing::Test {
 protected:
  // The folder's entries, to show that a test left nothing behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    // Sorting keeps the comparisons with expected lists independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
  }
  test::ScratchDir dir_;
};

// A name that does not exist yet is reported as kNew, and the folder is empty afterwards, so
// nothing the check made is left behind.
TEST_F(SaveTargetTest, ANewNameIsCreatedOnceAndRemoved) {
  const std::string path = dir_.File("K\xC3\xA4tzchen \xE7\x8C\xAB.gif");
  SaveTargetCheck check = CheckSaveTarget(path);
  EXPECT_EQ(check.result, SaveTargetCheck::kNew);
  EXPECT_TRUE(Names().empty());
}

TEST_F(SaveTargetTest, AnExistingFileIsLeftAlone) {
  const std::string path = dir_.File("cat.gif");
  ASSERT_TRUE(test::WriteFileBytes(path, {1, 2, 3}));
  // The file is made read-only, and its bytes and mode 0444 are checked afterwards, so kExists
  // must be reached without rewriting the file or changing its mode.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  SaveTargetCheck check = CheckSaveTarget(path);
  EXPECT_EQ(check.result, SaveTargetCheck::kExists);
  EXPECT_EQ(test::ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // A link to a regular file counts as that file.
  fs::create_symlink(path, dir_.File("link.gif"));
  // The link resolves to the regular file, so the result matches that of the file itself.
  EXPECT_EQ(CheckSaveTarget(dir_.File("link.gif")).result, SaveTargetCheck::kExists);
  EXPECT_EQ(test::ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(SaveTargetTest, FoldersPipesAndDanglingLinksAreNeverTouched) {
  fs::create_directory(dir_.File("sub"));
  EXPECT_EQ(CheckSaveTarget(dir_.File("sub")).result, SaveTargetCheck::kNotAFile);
  // A trailing slash on the folder name gives the same result.
  EXPECT_EQ(CheckSaveTarget(dir_.File("sub/")).result, SaveTargetCheck::kNotAFile);
  ASSERT_EQ(mkfifo(dir_.File("pipe").c_str(), 0600), 0);
  EXPECT_EQ(CheckSaveTarget(dir_.File("pipe")).result, SaveTargetCheck::kNotAFile);

  // A link to nothing: creating through it would make a file elsewhere.
  fs::create_symlink(dir_.File("elsewhere.gif"), dir_.File("dangling.gif"));
  // The link points at elsewhere.gif, which does not exist; the check reports EEXIST instead of
  // creating that file through the link.
  SaveTargetCheck check = CheckSaveTarget(dir_.File("dangling.gif"));
  EXPECT_EQ(check.result, SaveTargetCheck::kCannotCreate);
  EXPECT_EQ(check.error, EEXIST);
  // elsewhere.gif is absent from the listing, and no probe file remains beside the three entries.
  EXPECT_EQ(Names(), (std::vector<std::string>{"dangling.gif", "pipe", "sub"}));
  // Checking the folder put nothing inside it.
  EXPECT_TRUE(fs::is_empty(dir_.File("sub")));
}

TEST_F(SaveTargetTest, ANameThatCannotBeMadeIsReported) {
  SaveTargetCheck check = CheckSaveTarget(dir_.File("missing/cat.gif"));
  EXPECT_EQ(check.result, SaveTargetCheck::kCannotCreate);
  EXPECT_EQ(check.error, ENOENT);

  // A 304-byte final component is longer than a Linux file name may be.
  check = CheckSaveTarget(dir_.File(std::string(300, 'x') + ".gif"));
  EXPECT_EQ(check.result, SaveTargetCheck::kCannotCreate);
  EXPECT_EQ(check.error, ENAMETOOLONG);

  // Root can create files in a folder without write permission, so this case can only fail for
  // other users.
  if (geteuid() != 0) {  // root may write anywhere
    fs::create_directory(dir_.File("locked"));
    ASSERT_EQ(chmod(dir_.File("locked").c_str(), 0555), 0);
    check = CheckSaveTarget(dir_.File("locked/cat.gif"));
    EXPECT_EQ(check.result, SaveTargetCheck::kCannotCreate);
    EXPECT_EQ(check.error, EACCES);
    chmod(dir_.File("locked").c_str(), 0755);
  }
  // Only the "locked" folder, when it was made, remains; the failed checks created no files.
  EXPECT_EQ(Names(), geteuid() != 0 ? std::vector<std::string>{"locked"}
                                    : std::vector<std::string>{});
}

}  // namespace
}  // namespace pixavue
