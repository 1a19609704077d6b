/*
 * Mirrors one-byte-per-pixel buffers in place, either by swapping rows through a one-row scratch
 * copy or by reversing each row.
 */
#include "core/pixel_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pixavue {

void FlipPicture(uint8_t* pixels, int32_t width, int32_t height, int vertical) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width);
  if (vertical) {
    std::vector<uint8_t> row(w);
    // height / 2 stops before the middle row of an odd height, which stays where it is.
    for (int32_t i = 0; i < height / 2; ++i) {
      uint8_t* a = pixels + static_cast<size_t>(i) * w;
      uint8_t* b = pixels + static_cast<size_t>(height - 1 - i) * w;
      std::memcpy(row.data(), a, w);
      std::memcpy(a, b, w);
      std::memcpy(b, row.data(), w);
    }
  } else {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = pixels + static_cast<size_t>(y) * w;
      std::reverse(row, row + w);
    }
  }
}

}  // namespace pixavue
