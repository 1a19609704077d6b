#include "color/bw_dither.h"

#include <algorithm>
#include <cstring>

#include "core/alerts.h"
#include "core/pixel_ops.h"
#include "core/memory.h"

namespace pixavue {

std::array<uint8_t, 256> ContrastCurve() {
  constexpr int kKnots = 4;
  constexpr double x[kKnots] = {0, 32, 224, 255};
  constexpr double y[kKnots] = {0, 0, 255, 255};
  // Second derivatives M at the knots: natural ends (M = 0 there), and for the inner knots
  // h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6 (slope[i] - slope[i-1]),
  // solved by forward elimination of the tridiagonal system.
  double h[kKnots - 1], slope[kKnots - 1];
  for (int i = 0; i < kKnots - 1; ++i) {
    h[i] = x[i + 1] - x[i];
    slope[i] = (y[i + 1] - y[i]) / h[i];
  }
  double m[kKnots] = {};
  double diag[kKnots] = {}, rhs[kKnots] = {};
  for (int i = 1; i < kKnots - 1; ++i) {
    diag[i] = 2 * (h[i - 1] + h[i]);
    rhs[i] = 6 * (slope[i] - slope[i - 1]);
    if (i > 1) {
      const double f = h[i - 1] / diag[i - 1];
      diag[i] -= f * h[i - 1];
      rhs[i] -= f * rhs[i - 1];
    }
  }
  for (int i = kKnots - 2; i >= 1; --i) m[i] = (rhs[i] - h[i] * m[i + 1]) / diag[i];

  // Each piece as y[i] + t (b + t (c + t d)) from its left knot, so that the knots come out
  // exactly (224 gives 255, not 254.99...).
  std::array<uint8_t, 256> curve{};
  int piece = 0;
  for (int v = 0; v < 256; ++v) {
    while (piece < kKnots - 2 && v >= x[piece + 1]) ++piece;
    const double t = v - x[piece];
    const double b = slope[piece] - h[piece] * (2 * m[piece] + m[piece + 1]) / 6;
    const double c = m[piece] / 2;
    const double d = (m[piece + 1] - m[piece]) / (6 * h[piece]);
    const double s = y[piece] + t * (b + t * (c + t * d));
    curve[v] = static_cast<uint8_t>(std::clamp(static_cast<int>(s), 0, 255));  // toward zero
  }
  return curve;
}

int BWDither(uint8_t* pixels, int32_t width, int32_t height, uint8_t* red, uint8_t* green,
             uint8_t* blue, int32_t* colorCount) {
  if (width < 1 || height < 1) return 0;
  // Two rows of accumulated error from the row above, with a spare place at either end for
  // the shares that fall off the picture's sides.
  const size_t slots = static_cast<size_t>(width) + 2;
  Block memory;
  if (CheckSwapperSpace(memory, 2 * slots * sizeof(int32_t)) != 0) {
    ViewerAlert("Not enough memory to ditherize");
    return 1;
  }
  int32_t* below = reinterpret_cast<int32_t*>(memory.data());  // errors for the current row
  int32_t* next = below + slots;                                // errors for the row after it

  const std::array<uint8_t, 256> curve = ContrastCurve();
  int32_t level[256];
  for (int i = 0; i < 256; ++i) level[i] = curve[GreyOf(red[i], green[i], blue[i])];

  for (int32_t yy = 0; yy < height; ++yy) {
    uint8_t* row = pixels + static_cast<size_t>(yy) * static_cast<size_t>(width);
    std::memset(next, 0, slots * sizeof(int32_t));
    int32_t right = 0;  // share for the next pixel of this row
    // Shares are computed with truncating division, as e * k / 16 for each neighbour; their
    // sums fit easily in 32 bits (values stay within a few hundred).
    for (int32_t xx = 0; xx < width; ++xx) {
      const int32_t v = level[row[xx]] + below[xx + 1] + right;
      const int32_t white = v >= 128;
      const int32_t e = v - (white ? 255 : 0);
      row[xx] = static_cast<uint8_t>(white);
      right = e * 7 / 16;
      next[xx] += e * 3 / 16;
      next[xx + 1] += e * 5 / 16;
      next[xx + 2] += e / 16;
    }
    std::swap(below, next);
  }

  red[0] = green[0] = blue[0] = 0;
  red[1] = green[1] = blue[1] = 255;
  *colorCount = 2;
  return 0;
}

}  // namespace pixavue
