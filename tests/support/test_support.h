// Shared helpers for the tests: the reference picture folder, PPM files, picture comparison
// and a fixture that gives each test a fresh headless platform and default settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "core/memory.h"
#include "core/picture.h"

namespace pixavue::test {

// Folder of the reference pictures (../shared/testdata beside the checkout).
std::string TestDataDir();
// Full path of a file in that folder; empty when the folder is missing.
std::string TestDataPath(const std::string& relative);
// Skips the current test when the reference folder is missing.
#define PIXAVUE_REQUIRE_TESTDATA()                                           \
  do {                                                                       \
    if (::pixavue::test::TestDataDir().empty())                              \
      GTEST_SKIP() << "reference pictures (../shared/testdata) not found";   \
  } while (0)

// A help page file as the source tree holds it (src/shell/help/), "" when there is none: the
// reader the headless tests give the help (SetHelpPageReader).
std::string ReadSourceHelpPage(const std::string& fileName);

// One row of MANIFEST.tsv.
struct ManifestEntry {
  std::string file, format, variant, reference, notes;
  int width = 0, height = 0;  // 0 when the manifest gives "-"
};
std::vector<ManifestEntry> ReadManifest();
std::vector<ManifestEntry> ManifestFor(const std::string& format);  // "GIF", "BMP", ...

// An RGB picture, top row first (as PPM stores it).
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
// Reads a binary (P6) or plain (P3) PPM with maxval 255. False on failure.
bool ReadPpm(const std::string& path, RgbImage& out);
bool WritePpm(const std::string& path, const RgbImage& image);

// Expands an 8-bit picture (bottom row first) through its palette to RGB, top row first.
RgbImage ExpandPicture(const uint8_t* pixels, int width, int height, const uint8_t* red,
                       const uint8_t* green, const uint8_t* blue);

// Peak signal-to-noise ratio in dB over all samples (infinity when identical).
double Psnr(const RgbImage& a, const RgbImage& b);
// Number of pixels that differ; the first differing pixel is described in `where`.
int64_t CountDifferentPixels(const RgbImage& a, const RgbImage& b, std::string* where = nullptr);

// Reads a whole file; empty on failure.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh scratch directory for one test, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The current picture's pixels and its palette (red, green, blue, 256 entries each), copied.
std::vector<uint8_t> PicturePixels();
std::vector<uint8_t> PicturePalette();

// Sets an environment variable for the life of the object and puts the old value (or its
// absence) back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool hadOld_ = false;
};

// A character device for writer tests: a node made with mknod in `dir` (as root, so that a
// faulty writer could only ever replace this copy, never the system's own device), else the
// system's device when an ordinary user runs the tests (it cannot replace anything in /dev).
// "full" is /dev/full (1, 7: every write fails with "No space left on device"), "null" is
// /dev/null (1, 3). Empty when neither is possible; the test then skips.
std::string DeviceForTest(const std::string& dir, const std::string& kind);

// A name for a parameterised test made of words: each run of characters other than letters and
// digits becomes one '_' ("tga/photo.ppm" -> "tga_photo_ppm"), as test names allow nothing else.
std::string TestName(const std::string& words);
// The name of a colour reduction method (605 "Quick", ...; "Method<n>" for any other number).
std::string DitherMethodName(int method);

// Runs `command` through /bin/sh with standard output a pipe whose reader has already gone
// (and SIGPIPE at its default, as a shell starts programs). Returns the exit status, or minus
// the signal that ended it.
int RunIntoClosedPipe(const std::string& command);

// Installs a HeadlessPlatform (echo off), default settings, warnings on and a cleared cancel
// flag for every test; restores the built-in platform afterwards.
class PixavueTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Texts of the message boxes shown so far with the given title, in order.
  std::vector<std::string> MessageTexts(const std::string& title);
  HeadlessPlatform platform_;
};

}  // namespace pixavue::test
