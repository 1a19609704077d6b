// Pixel operations that readers, writers, colour routines and transformations share.
#pragma once

#include <cstdint>

namespace pixavue {

// Grey value used by readers, writers and colour commands.
inline uint8_t GreyOf(int r, int g, int b) { return static_cast<uint8_t>((11 * r + 16 * g + 5 * b) / 32); }


// Mirrors an 8-bit index buffer (rows packed without gaps) in place: vertical != 0 swaps rows
// top and bottom, otherwise every row is reversed.
void FlipPicture(uint8_t* pixels, int32_t width, int32_t height, int vertical);

}  // namespace pixavue
