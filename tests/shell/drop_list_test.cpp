// Dropped files: the uri-list the desktop hands over, the list file of several files and the
// names read back from it.
#include "shell/drop_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/test_support.h"

namespace pixavue {
namespace {

// Each case shows a rule of the uri-list reader. Lines may end in CRLF or LF. Lines starting with
// # are skipped. An empty host and localhost both mean this machine, and "%20" becomes a space.
TEST(UriList, LocalFilesWithEscapesCommentsAndHosts) {
  EXPECT_EQ(LocalFilesFromUriList("file:///tmp/a%20b.gif\r\n# comment\r\nfile://localhost/x/c.jpg\r\n"),
            (std::vector<std::string>{"/tmp/a b.gif", "/x/c.jpg"}));
  // Escapes give bytes, UTF-8 or not.
  EXPECT_EQ(LocalFilesFromUriList("file:///p/Bild-%C3%BC.gif\n"),
            (std::vector<std::string>{"/p/Bild-\xC3\xBC.gif"}));
  // "%FF" turns into the single byte 0xFF even though that byte alone is not UTF-8, so escapes are
  // never checked as text.
  EXPECT_EQ(LocalFilesFromUriList("file:///p/%FFx"), (std::vector<std::string>{"/p/\xFFx"}));
  // Anything but this machine's files refuses the whole drop.
  EXPECT_TRUE(LocalFilesFromUriList("http://example.org/a.gif\n").empty());
  // One foreign entry among local ones empties the whole result; the local file before it is not
  // kept either.
  EXPECT_TRUE(LocalFilesFromUriList("file:///a.gif\nhttp://example.org/b.gif\n").empty());
  // Any named host other than localhost refuses the drop just like a non-file scheme.
  EXPECT_TRUE(LocalFilesFromUriList("file://otherhost/a.gif\n").empty());
  // An escaped zero byte would cut the path short as a C string, so it refuses the drop.
  EXPECT_TRUE(LocalFilesFromUriList("file:///a%00b\n").empty());
  // Empty input gives an empty list, the same result as a refused drop.
  EXPECT_TRUE(LocalFilesFromUriList("").empty());
}

TEST(DropList, WrittenInTheTemporaryFolderAndReadBack) {
  test::ScratchDir dir;
  // WriteDropList puts its file in the folder that TEMP names, so TEMP points at the scratch
  // folder only around the call and is removed again for the tests after it.
  setenv("TEMP", dir.path().c_str(), 1);
  const std::vector<std::string> files = {"/pics/one.gif", "/pics/two with space.jpg",
                                          "/pics/\xC3\xBC.bmp"};
  const std::string path = WriteDropList(files);
  unsetenv("TEMP");
  ASSERT_FALSE(path.empty());
  // rfind with position 0 is a prefix check: the path must start with the scratch folder followed
  // by "/pixvudrg".
  EXPECT_EQ(path.rfind(dir.path() + "/pixvudrg", 0), 0u) << path;
  const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
  // The list is a header line, the count, and then one name per line, each ending in LF; spaces
  // and UTF-8 bytes are written as they are, without quoting.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "Pixavue SlideShow File\n3\n/pics/one.gif\n/pics/two with space.jpg\n/pics/\xC3\xBC.bmp\n");
  EXPECT_EQ(ReadSlideShowNames(path), files);
  // IsDropListFile also looks at TEMP, so the variable is set again just around these checks.
  setenv("TEMP", dir.path().c_str(), 1);
  EXPECT_TRUE(IsDropListFile(path));
  // A name with the same prefix in the same folder that WriteDropList did not return is not taken
  // for a drop list.
  EXPECT_FALSE(IsDropListFile(dir.File("pixvudrg.tmp")));
  unsetenv("TEMP");
}

TEST(DropList, SlideShowFilesWithOptionsAndBrokenOnes) {
  test::ScratchDir dir;
  const std::string sls = dir.File("show.sls");
  test::WriteFileBytes(sls, {});
  {
    // Text mode "w" empties the file made above and writes CRLF line ends and an options line
    // after the names.
    std::FILE* f = std::fopen(sls.c_str(), "w");
    std::fputs("Pixavue SlideShow File\r\n2\r\n/a.gif\r\n/b.gif\r\n0 1 0 0 0 504 300 0", f);
    std::fclose(f);
  }
  // The count of 2 limits reading to two names, CRLF is stripped, and the options line is not
  // taken as a name.
  EXPECT_EQ(ReadSlideShowNames(sls), (std::vector<std::string>{"/a.gif", "/b.gif"}));
  const std::string bad = dir.File("bad.sls");
  std::FILE* f = std::fopen(bad.c_str(), "w");
  std::fputs("Something else\n1\n/a.gif\n", f);
  std::fclose(f);
  // A file whose first line is not the header gives no names, although a count and a name follow.
  EXPECT_TRUE(ReadSlideShowNames(bad).empty());
  // A file that cannot be opened gives an empty list rather than an error.
  EXPECT_TRUE(ReadSlideShowNames(dir.File("missing.sls")).empty());
}

}  // namespace
}  // namespace pixavue
