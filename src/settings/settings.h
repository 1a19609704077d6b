// The persisted options: the record of the options in force, published whole by the GUI thread
// and read through snapshots, and its byte image in the settings file "Pixavue.ini" (2852
// bytes, little-endian, a fixed-layout file format).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pixavue {

// Choice values stored in the file (the numbers of the dialog controls that stand for them).
enum SaveFormatId : int32_t {
  kSaveGif = 506,
  kSaveJpeg = 507,
  kSaveOs2Bmp = 508,
  kSaveWinBmp = 511,
  kSaveTiff = 513,
  kSaveX11 = 514,
  kSaveSun = 515,
  kSaveTarga = 516,
  kSavePbmAscii = 528,
  kSavePbmRaw = 529,
  kSaveTargaRle = 530,
  kSavePcx = 532,
  kSavePng = 540,  // an addition: PNG (formats/png_writer.h)
};
enum SaveColorsId : int32_t { kSaveFullColor = 517, kSaveGrayscale = 518, kSaveBwDithered = 519 };
enum SortOrderId : int32_t { kSortByDate = 150, kSortByName = 155 };
enum SizingModeId : int32_t {
  kSizeConstantHeight = 503,
  kSizeConstantWidth = 504,
  kSizeOwnSize = 602,
  kSizeKeepAspect = 603,
  kSizeStretch = 604,
};
enum DitherMethodId : int32_t {
  kDitherQuick = 605,
  kDitherSlow = 608,
  kDitherBest = 609,
  kDitherBuiltIn = 633,  // JPEG only: the codec's own two-pass quantizer
  kDitherGray = 635,
  kDitherFine = 641,  // an addition: Wu's cut, k-means, Floyd-Steinberg (color/fine_quantize.h)
};

// The option block (2740 bytes at file offset 80).
struct Settings {
  int32_t browseMode = 1;
  int32_t confirmOnDelete = 1;
  int32_t saveAtDisplayedSize = 0;
  int32_t fixedWindowSize = 0;
  int32_t overrideSystemColors = 0;
  int32_t showLoadProgress = 1;
  int32_t jpegSaveSmooth = 1;
  int32_t saveLowPriority = 0;
  int32_t aggressivePalette = 1;
  int32_t showInfoOnStartup = 0;
  int32_t jpegSaveOptimize = 1;
  int32_t lowPriorityRead = 0;
  int32_t iconifyOnSave = 0;
  int32_t displaySystemPalette = 0;
  int32_t rleEncode = 0;
  // An addition in the word the file left unused (offset 60 of the block, written 0): 0 turns
  // photos upright by their EXIF Orientation, any other value shows them as stored. Files that
  // never had the option read 0, so it is on.
  int32_t ignoreExifOrientation = 0;
  int32_t checkQuantizeNeeded = 1;
  int32_t noTitleBarOnStartup = 0;
  int32_t jpegQuality = 75;
  int32_t saveFormat = kSaveJpeg;
  int32_t saveColors = kSaveFullColor;
  int32_t sortOrder = kSortByDate;
  int32_t windowSizing = kSizeKeepAspect;
  int32_t cropValue = 80;
  int32_t jpegSmoothFactor = 5;
  int32_t jpegDither = kDitherBuiltIn;
  int32_t ditherMethod = kDitherQuick;
  char startupDir[100] = {};
  char quickDirs[10][250] = {};
  char fileMask[32] = "*.*";
};

// The slide-show block (32 bytes at file offset 2820).
struct SlideShowOptions {
  int32_t loop = 0;
  int32_t timed = 1;
  int32_t randomize = 0;
  int32_t fixedWindow = 0;
  int32_t lowPriority = 0;
  int32_t systemColors = 0;
  int32_t sizingMode = kSizeConstantWidth;
  int32_t seconds = 300;
};

constexpr int kSettingsFileSize = 2852;
constexpr int kOptionBlockOffset = 80;
constexpr int kOptionBlockSize = 2740;
constexpr int kSlideShowBlockOffset = 2820;
constexpr int kSlideShowBlockSize = 32;
constexpr int32_t kNeverSaved = -1000;

// ---- The options in force ----------------------------------------------------------------------
// Only the GUI thread changes the options, and it publishes a whole new block each time, so a
// worker never sees half of a change. Any thread takes a snapshot of the block in force; a
// worker takes one when it starts and keeps it for the whole job, and readers, writers and
// colour routines get their options from that snapshot (as arguments), never from a global.
std::shared_ptr<const Settings> SettingsSnapshot();
std::shared_ptr<const SlideShowOptions> SlideShowSnapshot();
// GUI thread only: copies the block in force, lets `change` edit the copy, publishes it.
void ChangeSettings(const std::function<void(Settings&)>& change);
void ChangeSlideShowOptions(const std::function<void(SlideShowOptions&)>& change);
// GUI thread only: publishes `settings` as the block in force (start-up, the settings file, tests).
void PublishSettings(const Settings& settings);
void PublishSlideShowOptions(const SlideShowOptions& options);

// `options` for writing an uncompressed OS/2 bitmap: save format 508, "RLE Encode" off (the
// GIF break-apart and the batch conversion hand the BMP writer such a copy).
Settings Os2BitmapOptions(const Settings& options);

// Byte images of the two blocks, in the file's little-endian layout.
void PackOptionBlock(const Settings& settings, uint8_t out[kOptionBlockSize]);
void UnpackOptionBlock(const uint8_t in[kOptionBlockSize], Settings& settings);
void PackSlideShowBlock(const SlideShowOptions& options, uint8_t out[kSlideShowBlockSize]);
void UnpackSlideShowBlock(const uint8_t in[kSlideShowBlockSize], SlideShowOptions& options);

}  // namespace pixavue
