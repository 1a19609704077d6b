/*
 * Reads and writes the settings file as one 2852-byte image, and treats a file of any other length
 * as absent. Loading unpacks the option and slide-show blocks and publishes them; failing that, it
 * publishes defaults and writes a fresh file. The window-position and slide-show writers patch
 * their byte range into an existing valid image, while the option writer builds a whole image when
 * none exists. Every write goes through AtomicFile, in the order Open, Write, Commit.
 */
#include "settings/settings_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/atomic_file.h"
#include "settings/settings.h"
#include "core/alerts.h"
#include "core/memory.h"

namespace pixavue {

namespace {

// Six words at offsets 12..35: main window x and y, Open File dialog x and y, and info window x
// and y.
constexpr int kPositionsOffset = 12;
constexpr int kStartupClientHeight = 200;

void PutWord(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetWord(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

// Reads the whole file when it has exactly the settings size.
bool ReadSettingsFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Asking for one byte more than the settings size tells a longer file apart: a 2853-byte file
  // gives n = 2853 and fails the check, just as a short file does.
  bytes.assign(kSettingsFileSize + 1, 0);
  size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (n != static_cast<size_t>(kSettingsFileSize)) return false;
  bytes.resize(kSettingsFileSize);
  return true;
}

bool ReplaceSettingsFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  AtomicFile out(kSettingsFileSize);
  if (!out.Open(path)) return false;
  out.Write(bytes.data(), bytes.size());
  return out.Commit();
}

// Replaces one byte range of an existing, valid settings file.
bool PatchSettingsFile(const std::string& path, size_t offset, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes;
  if (!ReadSettingsFile(path, bytes)) return false;
  // The callers in this file pass offset 12 with 24 bytes and offset 2820 with 32 bytes, both
  // inside the 2852 bytes just read.
  std::memcpy(bytes.data() + offset, data, size);
  return ReplaceSettingsFile(path, bytes);
}

}  // namespace

int LoadSettings(const std::string& path, int argumentCount) {
  if (ReadSettings(path) == 1) {
    // Start in the saved directory unless a file to show was named on the command line.
    const auto settings = SettingsSnapshot();
    // Only an absolute startupDir (leading '/') is tried; a relative or empty one leaves the
    // working directory as it is.
    if (argumentCount != 1 && settings->startupDir[0] == '/') {
      if (chdir(settings->startupDir) != 0) {
        // Failures are ignored: the program starts where it was started.
      }
    }
    // After a valid read, the save format in force is reset to JPEG whatever the file held;
    // ChangeSettings publishes this as a new block.
    ChangeSettings([](Settings& s) { s.saveFormat = kSaveJpeg; });
    return 1;
  }

  // Defaults path: bytes 0..11 stay zero, including the swapper word at 8. The 17 words from 12 to
  // 79 get kNeverSaved, so the stored positions read back as -1000, which
  // WindowPositions::neverSaved recognises. The write's result is ignored, and 0 is returned
  // either way.
  const Settings settings;
  const SlideShowOptions show;
  PublishSettings(settings);
  PublishSlideShowOptions(show);
  std::vector<uint8_t> bytes(kSettingsFileSize, 0);
  for (int offset = 12; offset < kOptionBlockOffset; offset += 4)
    PutWord(bytes.data() + offset, kNeverSaved);
  PackOptionBlock(settings, bytes.data() + kOptionBlockOffset);
  PackSlideShowBlock(show, bytes.data() + kSlideShowBlockOffset);
  ReplaceSettingsFile(path, bytes);
  return 0;
}

int ReadSettings(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadSettingsFile(path, bytes)) return 0;
  // The swapper word at offset 8 is read apart from the two blocks and goes straight into the
  // global.
  g_swapperCheck = GetWord(bytes.data() + 8);
  Settings settings;
  SlideShowOptions show;
  UnpackOptionBlock(bytes.data() + kOptionBlockOffset, settings);
  UnpackSlideShowBlock(bytes.data() + kSlideShowBlockOffset, show);
  PublishSettings(settings);
  PublishSlideShowOptions(show);
  return 1;
}

int32_t StoredMainWindowY(int32_t frameY, int32_t frameHeight, int32_t borderHeight,
                          int32_t titleBarHeight) {
  // Example: frameY 500, frameHeight 300, border 4, title bar 20 gives 500 + 300 - (200 + 8 + 20)
  // = 572. A 228-high window placed at 572 then has its top at 800, where the current top is.
  return frameY + frameHeight - (kStartupClientHeight + 2 * borderHeight + titleBarHeight);
}

bool ReadWindowPositions(const std::string& path, WindowPositions& out) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Only the first 36 bytes are read, so, unlike the other reads, any file of at least 36 bytes is
  // accepted here.
  uint8_t words[36] = {};
  size_t n = std::fread(words, 1, sizeof words, f);
  std::fclose(f);
  if (n != sizeof words) return false;
  const uint8_t* p = words + kPositionsOffset;
  out.mainX = GetWord(p);
  out.mainY = GetWord(p + 4);
  out.openX = GetWord(p + 8);
  out.openY = GetWord(p + 12);
  out.infoX = GetWord(p + 16);
  out.infoY = GetWord(p + 20);
  return true;
}

int SaveWindowPositions(const std::string& path, const WindowPositions& positions) {
  uint8_t words[24];
  const int32_t values[6] = {positions.mainX, positions.mainY, positions.openX,
                             positions.openY, positions.infoX, positions.infoY};
  for (int i = 0; i < 6; ++i) PutWord(words + 4 * i, values[i]);
  // A missing or wrongly sized file is not created here: the error box is shown and 1 returned,
  // and the two beeps come only after a successful write.
  if (!PatchSettingsFile(path, kPositionsOffset, words, sizeof words)) {
    MessageRequest request;
    request.title = "Error";
    request.text = "Couldn't open Pixavue.ini file";
    request.icon = MsgIcon::Error;
    CurrentPlatform().ShowMessage(request);
    return 1;
  }
  CurrentPlatform().Beep(300, 50);
  CurrentPlatform().Beep(600, 50);
  return 0;
}

int WriteOptionBlock(const std::string& path, int32_t swapperCheck, const Settings& settings,
                     std::string* reason) {
  std::vector<uint8_t> bytes;
  // A missing or wrongly sized file is rebuilt from scratch: positions are marked never saved and
  // the slide-show block comes from the options in force, before the swapper word and option block
  // are laid over it.
  if (!ReadSettingsFile(path, bytes)) {
    bytes.assign(kSettingsFileSize, 0);
    for (int offset = 12; offset < kOptionBlockOffset; offset += 4)
      PutWord(bytes.data() + offset, kNeverSaved);
    PackSlideShowBlock(*SlideShowSnapshot(), bytes.data() + kSlideShowBlockOffset);
  }
  PutWord(bytes.data() + 8, swapperCheck);
  PackOptionBlock(settings, bytes.data() + kOptionBlockOffset);
  AtomicFile out(kSettingsFileSize);
  if (out.Open(path)) {
    out.Write(bytes.data(), bytes.size());
    if (out.Commit()) return 0;
  }
  // The reason comes from AtomicFile whether Open or Commit failed.
  if (reason) *reason = out.Reason();
  return 1;
}

int WriteSlideShowBlock(const std::string& path, const SlideShowOptions& options) {
  uint8_t block[kSlideShowBlockSize];
  PackSlideShowBlock(options, block);
  // PatchSettingsFile needs a valid existing file, so this write creates no file and returns 1
  // when none is there.
  return PatchSettingsFile(path, kSlideShowBlockOffset, block, sizeof block) ? 0 : 1;
}

}  // namespace pixavue
