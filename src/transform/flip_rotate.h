// Mirroring and quarter turns of an 8-bit index buffer (rows bottom first, no padding).
#pragma once

#include <cstdint>

#include "settings/memory.h"

namespace pixavue {

// Mirrors the buffer in place: vertical != 0 swaps rows top and bottom, otherwise every row is
// reversed.
void FlipPicture(uint8_t* pixels, int32_t width, int32_t height, int vertical);

// Turns the buffer a quarter turn (counterClockwise != 0: counter-clockwise) and swaps width and
// height. Without memory for the result it shows "Not enough memory to rotate !" and changes
// nothing; returns 0 on success.
int RotatePicture(Block& pixels, int32_t& width, int32_t& height, int counterClockwise);

}  // namespace pixavue
