// Shrinking a picture to a thumbnail (an addition, for `pixconvert --size N` and the desktop's
// thumbnailer): each new pixel is the average of the old pixels it covers, taken in full
// colour, and the result is reduced to 256 colours again.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue {

// The size that fits within maxSide x maxSide with the proportions of width x height (each side
// at least 1); the picture's own size when it fits already.
void FitWithin(int32_t width, int32_t height, int32_t maxSide, int32_t* fitWidth,
               int32_t* fitHeight);

// Shrinks a width x height index picture (palette red/green/blue) to fit within maxSide x
// maxSide: area averaging, then QuantizeTrueColor with `method` (the exact mapping keeps a
// picture of few colours as it is) and the palette compaction of a load, with the calling
// job's options. Replaces pixels,
// width, height, the palette and the colour count. A picture that fits already is left alone.
// Returns false (nothing changed) when memory runs out or the work was cancelled.
bool ShrinkToFit(Block& pixels, int32_t& width, int32_t& height, uint8_t* red, uint8_t* green,
                 uint8_t* blue, int32_t& colorCount, int32_t maxSide, int32_t method,
                 const Settings& options);

}  // namespace pixavue
