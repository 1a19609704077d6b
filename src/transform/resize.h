// Nearest-neighbour resizing of an 8-bit index picture, and the size rule of every resize
// command. The palette never changes.
#pragma once

#include <cstdint>
#include <string>

#include "core/memory.h"

namespace pixavue {

enum class ResizeStatus {
  kResized,
  kUnchanged,    // the new size is the old one: nothing to do
  kNoMemory,     // no buffer for the result (also for a zero or negative side)
  kNoColumnMap,  // no memory for the column table
  kTooLarge,     // the result would exceed the picture size limit
};

// Resamples a width x height index buffer (rows bottom first, no padding) to newWidth x
// newHeight by nearest neighbour: new pixel (i, j) = old pixel ((i x width) / newWidth,
// (j x height) / newHeight). Returns the new buffer, or an empty block when there is nothing to
// do or it failed (`status` says which; failures are told to the user through the viewer alert).
// Results beyond the picture size limit are refused before anything is allocated.
Block ResizePicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t newWidth,
                    int32_t newHeight, ResizeStatus* status = nullptr);

// The text a failed resize tells the user (empty for kResized and kUnchanged).
std::string ResizeFailureText(ResizeStatus status, int32_t newWidth, int32_t newHeight);

// Resizes the current picture (under the picture mutex for the swap) and writes its resolution
// text. A failure leaves the picture as it was; a missing column table also goes into the note.
ResizeStatus ResizeCurrentPicture(int32_t newWidth, int32_t newHeight);

// ---- Resize commands ------------------------------------------------------------------------
// The resize commands that need no dialog.
enum class FixedResize : int {
  kDouble,
  kHalf,
  kTriple,
  kThird,
  kTimes4,
  kFourth,
  kPlus10,
  kMinus10,
  kFit640,
  kFit800,
  kFit1024,
  kFitDisplayed,  // the size the picture is displayed at
};

struct PictureSize {
  int32_t width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The largest size of the picture's aspect that fits a screen of screenWidth x screenHeight
// (enlarging as well as reducing): scale = the smaller of screenWidth / width and
// screenHeight / height, each side trunc(side x scale).
PictureSize FitToScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);

// The size a resize command gives a width x height picture shown at displayWidth x
// displayHeight.
PictureSize ResizeCommandSize(FixedResize resize, int32_t width, int32_t height,
                              int32_t displayWidth, int32_t displayHeight);

// The operations list line of a resize command ("Image Doubled", ...).
const char* ResizeLogText(FixedResize resize);

}  // namespace pixavue
