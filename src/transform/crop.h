// Cutting a picture down to a rectangle of itself: to the selection, or by removing borders
// (auto-crop).
#pragma once

#include <cstdint>

#include "core/picture.h"
#include "core/memory.h"
#include "transform/selection.h"

namespace pixavue {

enum class CropStatus {
  kCropped,
  kUnchanged,  // nothing to cut, or the cuts would leave nothing in one direction
  kNoMemory,   // no buffer for the result ("Not enough memory for autocropping" was shown)
};

// The width x height picture less the cuts, as a new buffer: rows bottom .. height - top - 1 and
// columns left .. width - right - 1. Empty when nothing is cut, when the cuts would leave less
// than one pixel in either direction (kUnchanged), or without memory (kNoMemory, told to the
// user).
Block CropCopy(const uint8_t* pixels, int32_t width, int32_t height, const CropCuts& cuts,
               CropStatus* status = nullptr);

// Keeps the width x height picture less the cuts: rows bottom .. height - top - 1 and columns
// left .. width - right - 1. Nothing happens when the cuts are all zero or leave less than one
// pixel in either direction. On success `pixels`, `width` and `height` describe the new picture.
CropStatus CropPixels(Block& pixels, int32_t& width, int32_t& height, const CropCuts& cuts);

// Crops to the part of the picture under the selection rectangle, which is put in order first
// (the stored values are swapped).
CropStatus CropToRectangle(Block& pixels, int32_t& width, int32_t& height, SelectionRect& rect,
                           const ViewGeometry& view);

// Auto-crop modes; any other value is itself the threshold percentage (the custom value).
enum AutoCropMode : int {
  kAutoCropRegular = 0,  // borders of exactly the corner colour
  kAutoCropStrict = 1,   // threshold 95
  kAutoCropAverage = 2,  // threshold 75
  kAutoCropLoose = 3,    // threshold 60
};

// The borders auto-crop would remove. The threshold modes take their sample colours from the
// pixels under the selection rectangle when there is one (else from the 5 x 5 block in the
// lower left corner). All cuts are zero when the picture must stay as it is: its background
// covers more than half of it from the start, or it is only one pixel wide or high.
CropCuts AutoCropCuts(const uint8_t* pixels, int32_t width, int32_t height, int mode,
                      const SelectionRect& selection, const ViewGeometry& view);

// Removes the borders AutoCropCuts finds.
CropStatus AutoCrop(Block& pixels, int32_t& width, int32_t& height, int mode,
                    const SelectionRect& selection, const ViewGeometry& view);

}  // namespace pixavue
