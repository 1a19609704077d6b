// Palette compaction and ordering, and "Reduce Colors".
//
// After a picture is read its palette is brought into a canonical form: colours no pixel uses
// are dropped, and the rest are ordered most frequent first, then alternately far from all the
// colours chosen so far and frequent. Keeping the first N entries is then a good reduction.
#pragma once

#include <cstdint>

#include "settings/settings.h"

namespace pixavue {

// Work record of one used colour.
struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t index = 0;            // index after compaction
  uint32_t pixelCount = 0;      // pixels of this colour
  uint32_t smallestDistance = 200000;  // to the colours already chosen (> 3 x 255 x 255)
};

// Drops unused palette entries and reorders the rest; rewrites the pixels and the palette and
// sets *colorCount to the number of colours in use. With the options' "Display Using System
// Palette" on, the picture is dithered to the system colours instead (the title is kept) and
// the dither's result is returned: 2 when it was stopped, and then the picture must not be
// shown. Returns 0, or 1 when there are no pixels or no memory (nothing is changed then). The
// compaction and ordering itself is a few passes over the pixels and is not stopped half-way.
int OrderPalette(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                 int32_t height, int32_t* colorCount, const Settings& options);

// Keeps the first `target` colours and maps every other index to the nearest of them; sets
// *colorCount to `target`. A target at or above the current count changes nothing. Returns 0,
// or non-zero for a target below 1.
int ReduceColors(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                 int32_t height, int32_t* colorCount, int32_t target);

}  // namespace pixavue
