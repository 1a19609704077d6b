// The palette colour commands: they rewrite the entries below the colour count and leave the
// pixels, the count and the other entries alone.
#pragma once

#include <cstdint>

namespace pixavue {

// "~Go Grayhound": each entry becomes its grey value (11 red + 16 green + 5 blue) / 32.
void GreyPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount);
// "Invert Colors": each channel value v becomes 255 - v.
void InvertPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount);
// Key "B": each channel value v becomes min(v + 10, 255).
void BrightenPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount);
// Key "D": each channel value v becomes max(v - 10, 0).
void DarkenPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount);

// The script commands "brighten n" and "darken n": each channel value v becomes v + delta, kept
// within 0 .. 255 (brighten n adds n, darken n subtracts it; a negative n works the other way).
void AddToPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount, int64_t delta);

}  // namespace pixavue
