// Slide-show files: the exact text written, reading back (names with blanks, the options line
// only when complete), the drop list, and the time text.
#include "browse/slide_show_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.h"

namespace pixavue {
namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(SlideShowFile, WrittenExactlyAndReadBack) {
  test::ScratchDir dir;
  const std::string path = dir.File("show.sls");
  const std::vector<std::string> names = {"/pics/one.gif", "/pics/two with  blanks.jpg"};
  const SlideShowOptions defaults;
  ASSERT_TRUE(WriteSlideShowFile(path, names, &defaults));
  EXPECT_EQ(Text(test::ReadFileBytes(path)),
            "Pixavue SlideShow File\n2\n/pics/one.gif\n/pics/two with  blanks.jpg\n"
            "0 1 0 0 0 504 300 0");

  SlideShowOptions custom;
  custom.loop = 1;
  custom.randomize = 1;
  custom.systemColors = 1;
  custom.sizingMode = kSizeKeepAspect;
  custom.seconds = -2;
  ASSERT_TRUE(WriteSlideShowFile(path, names, &custom));
  SlideShowFile file;
  ASSERT_TRUE(ReadSlideShowFile(path, file));
  EXPECT_EQ(file.names, names);
  ASSERT_TRUE(file.hasOptions);
  EXPECT_EQ(file.options.loop, 1);
  EXPECT_EQ(file.options.randomize, 1);
  EXPECT_EQ(file.options.systemColors, 1);  // last on the line
  EXPECT_EQ(file.options.sizingMode, kSizeKeepAspect);
  EXPECT_EQ(file.options.seconds, -2);

  EXPECT_FALSE(WriteSlideShowFile(dir.File("no/folder/x.sls"), names, &custom));
  EXPECT_FALSE(ReadSlideShowFile(dir.File("missing.sls"), file));
}

TEST(SlideShowFile, ReadingEdgeCases) {
  struct Case {
    std::string text;
    bool ok;
    std::vector<std::string> names;
    bool hasOptions;
  } cases[] = {
      // CRLF line ends, blanks around names, empty lines between items.
      {"Pixavue SlideShow File\r\n3\r\n  /a.gif \r\n\r\n/b c.gif\r\n/d.gif\r\n1 0 1 1 1 603 5 1", true,
       {"/a.gif", "/b c.gif", "/d.gif"}, true},
      // No options line (as a drop list): the options in force stay.
      {"Pixavue SlideShow File\n3\n/a\n/b\n/c\n", true, {"/a", "/b", "/c"}, false},
      // A truncated options line is not taken.
      {"Pixavue SlideShow File\n1\n/a\n0 1 0 0 0 504 300", true, {"/a"}, false},
      {"Pixavue SlideShow File\n1\n/a\n0 1 0 0 x 504 300 0", true, {"/a"}, false},
      // The count says more than there are: the names there are.
      {"Pixavue SlideShow File\n5\n/a\n", true, {"/a"}, false},
      {"Pixavue SlideShow File\n-3\n/a\n", true, {}, false},
      {"Pixavue SlideShow File\n2147483647\n", true, {}, false},
      // The header is not checked, but it must be there, and the count too.
      {"Any three words\n1\n/a\n", true, {"/a"}, false},
      {"Pixavue SlideShow\n", false, {}, false},
      {"Pixavue SlideShow File\nmany\n/a\n", false, {}, false},
      {"", false, {}, false},
  };
  for (const Case& c : cases) {
    SlideShowFile file;
    EXPECT_EQ(ParseSlideShowText(c.text, file), c.ok) << c.text;
    EXPECT_EQ(file.names, c.names) << c.text;
    EXPECT_EQ(file.hasOptions, c.hasOptions) << c.text;
  }
  SlideShowFile file;
  ASSERT_TRUE(ParseSlideShowText("Pixavue SlideShow File\n1\n/a\n1 0 1 1 1 603 5 1", file));
  EXPECT_EQ(file.options.sizingMode, 603);
  EXPECT_EQ(file.options.seconds, 5);
  EXPECT_EQ(file.options.timed, 0);
}

TEST(SlideShowFile, DropListIsExclusiveAndRecognised) {
  test::ScratchDir dir;
  setenv("TEMP", dir.path().c_str(), 1);
  const std::string a = WriteDropSlideShow({"/x/one.gif", "/x/two.gif"});
  const std::string b = WriteDropSlideShow({"/x/one.gif"});
  const bool aIsDrop = IsDropSlideShow(a);
  const bool plainIsDrop = IsDropSlideShow(dir.File("pixvudrg.tmp"));
  unsetenv("TEMP");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);  // never the same file twice
  EXPECT_EQ(a.rfind(dir.path() + "/pixvudrg", 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  EXPECT_TRUE(aIsDrop);
  EXPECT_FALSE(plainIsDrop);
  EXPECT_EQ(Text(test::ReadFileBytes(a)), "Pixavue SlideShow File\n2\n/x/one.gif\n/x/two.gif\n");
}

TEST(SlideShowFile, SecondsText) {
  struct Case {
    const char* text;
    int32_t seconds;
  } cases[] = {{"300", 300}, {"  -5", -5}, {"+7s", 7}, {"abc", 0}, {"", 0},
               {"1234567890123", 123456789}};  // nine characters are read
  for (const Case& c : cases) EXPECT_EQ(ParseSeconds(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace pixavue
