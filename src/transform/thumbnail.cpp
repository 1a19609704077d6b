/*
 * Shrinks an indexed picture by area averaging. FitWithin picks the target size. ShrinkToFit
 * averages each block of old pixels through the palette into a true-colour buffer, then quantizes
 * it back to 256 colours and compacts the palette. The caller's pixels, size and palette are
 * replaced only after every step has succeeded.
 */
#include "transform/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "color/order_palette.h"
#include "color/quantize.h"
#include "core/picture_size.h"

namespace pixavue {

void FitWithin(int32_t width, int32_t height, int32_t maxSide, int32_t* fitWidth,
               int32_t* fitHeight) {
  *fitWidth = width;
  *fitHeight = height;
  if (maxSide < 1 || (width <= maxSide && height <= maxSide)) return;
  // The longer side becomes maxSide and the other side follows by rounding. 1000 x 500 with
  // maxSide 100 gives 100 x 50; 3 x 1000 gives 0.3 for the width, which the clamp raises to 1.
  const double scale = double(maxSide) / double(std::max(width, height));
  *fitWidth = std::clamp<int32_t>(static_cast<int32_t>(std::lround(width * scale)), 1, maxSide);
  *fitHeight = std::clamp<int32_t>(static_cast<int32_t>(std::lround(height * scale)), 1, maxSide);
}

bool ShrinkToFit(Block& pixels, int32_t& width, int32_t& height, uint8_t* red, uint8_t* green,
                 uint8_t* blue, int32_t& colorCount, int32_t maxSide, int32_t method,
                 const Settings& options) {
  int32_t w = 0, h = 0;
  FitWithin(width, height, maxSide, &w, &h);
  if (w == width && h == height) return true;
  Block rgb = AllocatePicture(w, h, 3);
  if (!rgb) return false;

  // Old columns [column[x], column[x + 1]) and rows [row(y), row(y + 1)) make new pixel (x, y).
  std::vector<int32_t> column(static_cast<size_t>(w) + 1);
  // Boundaries are floor(x x width / w) in 64 bits. Since w never exceeds width, each span holds
  // at least one old column: 1000 to 100 gives spans of 10.
  for (int32_t x = 0; x <= w; ++x) column[x] = static_cast<int32_t>(int64_t{x} * width / w);
  std::vector<uint64_t> sums(static_cast<size_t>(w) * 3);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t top = static_cast<int32_t>(int64_t{y} * height / h);
    const int32_t bottom = static_cast<int32_t>(int64_t{y + 1} * height / h);
    std::fill(sums.begin(), sums.end(), uint64_t{0});
    for (int32_t oy = top; oy < bottom; ++oy) {
      const uint8_t* src = pixels.data() + static_cast<size_t>(oy) * width;
      for (int32_t x = 0; x < w; ++x) {
        uint64_t* s = &sums[3 * static_cast<size_t>(x)];
        for (int32_t ox = column[x]; ox < column[x + 1]; ++ox) {
          const uint8_t k = src[ox];
          s[0] += red[k], s[1] += green[k], s[2] += blue[k];
        }
      }
    }
    uint8_t* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int32_t x = 0; x < w; ++x) {
      const uint64_t area = uint64_t(column[x + 1] - column[x]) * uint64_t(bottom - top);
      // Adding half the area rounds the mean to the nearest value. The area is never 0, because
      // every row and column span is non-empty.
      for (int c = 0; c < 3; ++c) dst[3 * x + c] = static_cast<uint8_t>((sums[3 * x + c] + area / 2) / area);
    }
  }

  uint8_t r[256] = {}, g[256] = {}, b[256] = {};
  Block indices;
  if (QuantizeTrueColor(rgb.data(), w, h, 256, r, g, b, indices, method, options) != 0)
    return false;
  // Only the colours in use, as after loading.
  int32_t count = 256;
  if (OrderPalette(indices.data(), r, g, b, w, h, &count, options) != 0) return false;
  pixels = std::move(indices);
  width = w;
  height = h;
  std::memcpy(red, r, 256);
  std::memcpy(green, g, 256);
  std::memcpy(blue, b, 256);
  colorCount = count;
  return true;
}

}  // namespace pixavue
