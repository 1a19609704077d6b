// PBM/PGM/PPM writer (Netpbm formats). The kind follows the colour choice, the form the raw
// flag: "Full" gives a pixel map (P3 / P6), "Grayscale" a grey map (P2 / P5), "B/W Dithered"
// a bitmap (P1 / P4). Used by the save formats "PBM (ASCII)" and "PBM (RAW)" and by the pipes.
#pragma once

#include <cstdint>

namespace pixavue {

// Like a WriterFn (rows top row first) but with the colour choice (517, 518 or 519; any other
// value is taken as "Full") and the raw flag (0: text, 1: raw). Grey levels are
// (11 red + 16 green + 5 blue) / 32; bitmaps write pixel value 0 as black and every other value
// as white. Returns 0 when written; reports the failure in a box titled "PBM Save Error"
// (warnings on) and returns non-zero otherwise.
int WritePBM(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             int colorChoice, int raw);

}  // namespace pixavue
