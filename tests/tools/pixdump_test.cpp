// pixdump, run as a program: the picture on standard output, one summary line on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"

namespace pixavue {
namespace {

class PixdumpTest : public ::testing::Test {
 protected:
  int Run(const std::string& file) {
    std::string program = std::string(PIXAVUE_BINARY_DIR) + "/pixdump";
    std::string cmd = "env -u PIXAVUEINI " + program + " '" + file + "' >" + dir_.File("out.ppm") +
                      " 2>" + dir_.File("err.txt");
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() {
    std::ifstream in(dir_.File("err.txt"));
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all;
  }
  test::ScratchDir dir_;
};

TEST_F(PixdumpTest, WritesThePictureAndOneSummaryLine) {
  PIXAVUE_REQUIRE_TESTDATA();
  ASSERT_EQ(Run(test::TestDataPath("gif/giflib_porsche.gif")), 0);
  test::RgbImage out, ref;
  ASSERT_TRUE(test::ReadPpm(dir_.File("out.ppm"), out));
  ASSERT_TRUE(test::ReadPpm(test::TestDataPath("gif/giflib_porsche.gif.ref.ppm"), ref));
  EXPECT_EQ(test::CountDifferentPixels(out, ref), 0);
  std::string err = Err();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(err.rfind("320\t200\t", 0), 0u) << err;
  EXPECT_NE(err.find("\tGIF87, (6144 bytes)\t"), std::string::npos) << err;
}

TEST_F(PixdumpTest, AFileThatCannotBeReadGivesTheBuiltInPictureAndAFailure) {
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("bad.bmp"), {'B', 'M', 0, 0}));
  EXPECT_EQ(Run(dir_.File("bad.bmp")), 1);
  EXPECT_EQ(Err().rfind("320\t200\t16\t\tProblem loading ", 0), 0u) << Err();
  test::RgbImage out;
  EXPECT_TRUE(test::ReadPpm(dir_.File("out.ppm"), out));
  EXPECT_EQ(out.width, 320);
}

}  // namespace
}  // namespace pixavue
