// Quarter turns of an 8-bit index buffer (rows bottom first, no padding); the mirrors are in
// core/pixel_ops.h.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/pixel_ops.h"

namespace pixavue {

// Turns the buffer a quarter turn (counterClockwise != 0: counter-clockwise) and swaps width and
// height. Without memory for the result it shows "Not enough memory to rotate !" and changes
// nothing; returns 0 on success.
int RotatePicture(Block& pixels, int32_t& width, int32_t& height, int counterClockwise);

}  // namespace pixavue
