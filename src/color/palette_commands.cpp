/*
 * Edits only the palette, never the pixels: each command rewrites the first colorCount red, green
 * and blue entries in place. Every command clamps the count, and all but the grey one pass a
 * per-value function to EachChannel.
 */
#include "color/palette_commands.h"

#include <algorithm>

#include "core/pixel_ops.h"

namespace pixavue {

namespace {

constexpr int kBrightnessStep = 10;

// A negative count changes no entry, and a count above 256 stops at 256.
int Entries(int32_t colorCount) { return std::clamp(colorCount, 0, 256); }

template <typename Change>
void EachChannel(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount, Change change) {
  const int n = Entries(colorCount);
  // The result is cast to uint8_t, so each change must keep its values within 0..255.
  for (uint8_t* channel : {red, green, blue})
    for (int i = 0; i < n; ++i) channel[i] = static_cast<uint8_t>(change(channel[i]));
}

}  // namespace

void GreyPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount) {
  const int n = Entries(colorCount);
  for (int i = 0; i < n; ++i) red[i] = green[i] = blue[i] = GreyOf(red[i], green[i], blue[i]);
}

void InvertPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount) {
  EachChannel(red, green, blue, colorCount, [](int v) { return 255 - v; });
}

void BrightenPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount) {
  // Saturates: 250 becomes 255, not a wrapped 4.
  EachChannel(red, green, blue, colorCount, [](int v) { return std::min(v + kBrightnessStep, 255); });
}

void DarkenPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount) {
  EachChannel(red, green, blue, colorCount, [](int v) { return std::max(v - kBrightnessStep, 0); });
}

void AddToPalette(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t colorCount, int64_t delta) {
  // Clamping first keeps v + d in int; a delta of 1000 acts as 255 and turns every entry white.
  const int d = static_cast<int>(std::clamp<int64_t>(delta, -255, 255));
  EachChannel(red, green, blue, colorCount, [d](int v) { return std::clamp(v + d, 0, 255); });
}

}  // namespace pixavue
