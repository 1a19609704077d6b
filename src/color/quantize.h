// Reduction of true-colour pictures to at most 256 colours.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue {

// Reduces width x height RGB pixels (red, green, blue bytes, rows without padding) to at most
// `limit` colours (values outside 1..256 mean 256) with one of the methods 605 Quick, 609 Best,
// 608 Slow, 635 Gray, or the addition 641 Fine (color/fine_quantize.h); anything else: Slow.
// The options are those of the calling job: with "Display Using System Palette" on, Quick is
// used whatever the method; with "Check Whether Quantizing Needed" on (and not Gray), pictures
// with few enough colours are mapped exactly. Writes the palette into red/green/blue and stores
// a new width x height index buffer (same row order as the source) in `indices`.
// Returns 0 on success, 1 when the source is missing, memory runs out or the load was
// cancelled (indices is then empty). The source is not changed.
//
// Palettes: the exact mapping writes just its colours, sorted by 0xRRGGBB; Quick (the fixed 3-3-2
// palette) and Gray (256 grey levels) always write all 256 entries, whatever the limit; Best
// writes all 256 (black after its boxes); Slow writes one entry per box and leaves the rest.
// The method's title ("Doing Quick Dither", ...) always goes to the title bar, progress texts
// only with the options' "Show Load Progress". LoadCancelled() (the user's cancel, the worker's
// stop, the end of the program) is polled throughout.
// Not re-entrant: one quantization at a time. Pictures above 2^31 - 1 pixels are refused.
int QuantizeTrueColor(const uint8_t* rgb, int32_t width, int32_t height, int limit, uint8_t* red,
                      uint8_t* green, uint8_t* blue, Block& indices, int32_t method,
                      const Settings& options);

}  // namespace pixavue
