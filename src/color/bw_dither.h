// Black-and-white Floyd-Steinberg dither: every colour becomes its grey value, goes through an
// S-shaped contrast curve, and the picture is diffused to black and white.
#pragma once

#include <array>
#include <cstdint>

namespace pixavue {

// The contrast curve: the natural cubic spline through (0, 0), (32, 0), (224, 255), (255, 255)
// at 0..255, truncated and clamped to 0..255. Greys up to 34 become 0, 224 and above 255.
std::array<uint8_t, 256> ContrastCurve();

// Dithers `pixels` (width x height indices, rows in memory order, each row left to right) to
// black and white: afterwards every pixel is 0 or 1, entry 0 is (0, 0, 0), entry 1 is
// (255, 255, 255) and *colorCount is 2; entries from 2 up keep their values. The error of each
// pixel goes 7/16 right, and 3/16, 5/16, 1/16 to the row after (left, below, right), each share
// truncated toward zero. Returns 0, or non-zero (after the viewer alert "Not enough memory to
// ditherize", the picture untouched) when its working memory cannot be had.
int BWDither(uint8_t* pixels, int32_t width, int32_t height, uint8_t* red, uint8_t* green,
             uint8_t* blue, int32_t* colorCount);

}  // namespace pixavue
