// What all image readers share: the calling convention, the picture size limit, notes,
// progress texts, error messages and the hand-off of true-colour data to colour reduction.
//
// A reader decodes one file into width x height palette indices, bottom row first, with a
// palette of up to 256 colours. It returns the pixel block, or an empty block when no picture
// was read (it has then told the user why, when warnings are on, and released everything).
#pragma once

#include <cstdint>
#include <string>

#include "formats/byte_source.h"
#include "settings/memory.h"
#include "core/picture.h"

namespace pixavue {

// path, width, height, red, green, blue, colour count (nullptr for readers that have no such
// argument), info.
using ReaderFn = Block (*)(const char* path, int32_t* width, int32_t* height, uint8_t* red,
                           uint8_t* green, uint8_t* blue, int32_t* colorCount, PictureInfo* info);

// ---- Picture size limit ------------------------------------------------------------------------
// Pictures larger than 32768 pixels a side or 128 megapixels are refused before anything is
// allocated. The pixel count limit can be lowered (the fuzz targets do, to stay in memory).
constexpr int64_t kMaxPictureSide = 32768;
constexpr int64_t kMaxPicturePixels = int64_t{128} << 20;
int64_t PixelLimit();
void SetPixelLimit(int64_t maxPixels);  // <= 0 restores the default

// True when width x height is a picture we accept (both sides >= 1, within the limits).
bool PictureSizeOk(int64_t width, int64_t height);

// Checks the size and, when it is refused, tells the user in the reader's error box
// (`errorTitle`, e.g. "GIF Error"; the viewer alert when it is null) when warnings are on:
// "Picture too large: %lld x %lld pixels (the limit is 32768 a side and 134217728 pixels)"
// or, for a zero or negative side, "Invalid picture size: %lld x %lld". Returns true if ok.
bool CheckPictureSize(int64_t width, int64_t height, const char* errorTitle);

// Allocates a picture-sized block (width x height x bytesPerPixel, checked for overflow and
// against the limit) through CheckSwapperSpace. Empty on failure; no message.
Block AllocatePicture(int64_t width, int64_t height, int bytesPerPixel = 1);

// ---- Claimed size against file size -----------------------------------------------------------
// A tiny file must not make us allocate and fill hundreds of megabytes. Before allocating, a
// reader compares the bytes of picture data its header claims (as the file would store them
// without compression) with the bytes the file has left after its headers:
// - uncompressed layouts: the file must hold at least 1/kUncompressedShare of the claim, so that
//   files cut short still load, with their truncation note;
// - compressed layouts: the claim may not exceed the left bytes times the format's best
//   compression ratio (each reader works its figure out next to its call).
// Claims of at most kClaimAlwaysAllowed bytes always pass.
constexpr uint64_t kUncompressedShare = 8;
constexpr uint64_t kClaimAlwaysAllowed = uint64_t{1} << 20;

// True when `claimedBytes` can come from `availableBytes` at `maxRatio` claimed bytes per stored
// byte (pass kUncompressedShare for uncompressed layouts).
bool ClaimPlausible(uint64_t availableBytes, uint64_t claimedBytes, uint64_t maxRatio);
// The same, telling the user when it is refused (warnings on):
// "File too short for a %lld x %lld picture (%llu bytes of data)", in the reader's error box
// titled `errorTitle`, or in the viewer alert when `errorTitle` is null.
bool CheckClaimedData(uint64_t availableBytes, uint64_t claimedBytes, uint64_t maxRatio,
                      int64_t width, int64_t height, const char* errorTitle);

// ---- Texts -----------------------------------------------------------------------------------
// Writes the note text (the last note written stays).
void SetNote(PictureInfo& info, const char* format, ...) __attribute__((format(printf, 2, 3)));
// File name text: the path as passed in, cut to fit; or only its base name.
void SetFileNameText(PictureInfo& info, const char* path, bool baseNameOnly = false);
// Resolution text "%d x %d".
void SetResolutionText(PictureInfo& info, int32_t width, int32_t height);

// ---- Messages --------------------------------------------------------------------------------
// Reader error box (error icon, OK) titled `title`, shown only while the warnings switch is on.
void ReaderError(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Viewer alert, shown only while the warnings switch is on.
void ReaderAlert(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A condition the program treats as fatal. It follows the warnings switch like every other
// reader message: with warnings on, `text` in the "Fatal Error" box, then the main window is
// asked to close (exit code 1); with warnings off nothing is shown and nothing ends. Either
// way the reader then returns no picture.
void ReaderFatal(const char* text);

// ---- Progress ----------------------------------------------------------------------------------
// Title-bar progress for row-based readers: shows `format` (e.g. "PCX %d%% read.") at every row
// whose percentage is a multiple of 5, only while "Show Load Progress" is on.
class RowProgress {
 public:
  RowProgress(const char* format, int64_t total);
  void Row(int64_t done);  // call once per row with the number of rows done

 private:
  const char* format_;
  int64_t total_;
  int lastShown_ = -1;
  bool enabled_;
};
// Shows a progress text filled with `percent` when "Show Load Progress" is on.
void ShowProgress(const char* format, int percent);

// ---- True colour -----------------------------------------------------------------------------
// Reduces a width x height x 3 RGB buffer (red, green, blue per pixel) to 256 colours: shows
// `phaseText` in the title (when not null), runs QuantizeTrueColor with `method`, releases the
// RGB buffer and returns the index buffer (empty on failure or cancel). The row order is kept.
Block ReduceTrueColor(Block& rgb, int32_t width, int32_t height, uint8_t* red, uint8_t* green,
                      uint8_t* blue, int32_t method, const char* phaseText);

// Grey value used by readers, writers and colour commands.
inline uint8_t GreyOf(int r, int g, int b) { return static_cast<uint8_t>((11 * r + 16 * g + 5 * b) / 32); }

}  // namespace pixavue
