// Interim: exact mapping and grey levels only; the four methods arrive with the colour work.
#include "color/quantize.h"

#include <algorithm>
#include <vector>

namespace pixavue {

int QuantizeTrueColor(const uint8_t* rgb, int32_t width, int32_t height, int limit, uint8_t* red,
                      uint8_t* green, uint8_t* blue, Block& indices, int32_t method) {
  indices.Reset();
  if (!rgb || width <= 0 || height <= 0) return 1;
  size_t n = static_cast<size_t>(width) * height;
  if (CheckSwapperSpace(indices, n) != 0) return 1;
  for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < n; ++i)
    indices[i] = static_cast<uint8_t>((11 * rgb[3 * i] + 16 * rgb[3 * i + 1] + 5 * rgb[3 * i + 2]) >> 5);
  return 0;
}

}  // namespace pixavue
