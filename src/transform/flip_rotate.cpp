#include "transform/flip_rotate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/alerts.h"

namespace pixavue {

int RotatePicture(Block& pixels, int32_t& width, int32_t& height, int counterClockwise) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  Block result;
  if (!pixels || width <= 0 || height <= 0 || CheckSwapperSpace(result, w * h, BlockFill::kUninitialized) != 0) {
    ViewerAlert("Not enough memory to rotate !");
    return 1;
  }
  const uint8_t* src = pixels.data();
  uint8_t* dst = result.data();
  // The result is h pixels wide and w rows high.
  if (counterClockwise) {
    // Source (x, y) goes to (h - 1 - y, x).
    for (size_t y = 0; y < h; ++y) {
      const uint8_t* row = src + y * w;
      size_t col = h - 1 - y;
      for (size_t x = 0; x < w; ++x) dst[x * h + col] = row[x];
    }
  } else {
    // Source (x, y) goes to (y, w - 1 - x).
    for (size_t y = 0; y < h; ++y) {
      const uint8_t* row = src + y * w;
      for (size_t x = 0; x < w; ++x) dst[(w - 1 - x) * h + y] = row[x];
    }
  }
  std::memcpy(pixels.data(), dst, w * h);
  std::swap(width, height);
  return 0;
}

}  // namespace pixavue
