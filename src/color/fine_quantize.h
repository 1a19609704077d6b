// "Fine", a fifth colour reduction beside Quick, Best, Slow and Gray (an addition to the
// original four), for the best picture a palette of 256 colours can hold:
//   1. a histogram of 6 bits a channel that keeps each cell's pixel count and the sums of its
//      colours and of their squares;
//   2. Wu's variance-minimising cut (X. Wu, "Efficient statistical computations for optimal
//      color quantization", Graphics Gems II, 1991): the box whose colours vary most is split
//      where the split leaves the least variance, until there are as many boxes as colours;
//   3. a few rounds of k-means (Lloyd) over the histogram's cells, each cell at the mean of its
//      own colours, moving every palette colour to the mean of the cells nearest to it;
//   4. Floyd-Steinberg error diffusion in serpentine order. The error is diffused at 7/8 of its
//      size, at most 8 levels a channel, and less where the picture itself varies from pixel to
//      pixel (edges, texture, noise), where the variation hides banding anyway: smooth areas,
//      where banding would show, get the full 7/8.
#pragma once

#include <cstdint>

namespace pixavue {

enum class FineResult { kDone, kCancelled, kNoMemory };

// Reduces width x height RGB pixels (rows without gaps, any row order) to at most `limit`
// colours (1..256): writes the palette into red, green and blue (entries beyond the colours
// found are black) and one index per pixel into `out` (width x height bytes, same row order).
// Polls LoadCancelled(); shows "Dithered %d%%." while dithering when `showProgress` is on.
FineResult ReduceFine(const uint8_t* rgb, int32_t width, int32_t height, int limit, uint8_t* red,
                      uint8_t* green, uint8_t* blue, uint8_t* out, bool showProgress);

}  // namespace pixavue
