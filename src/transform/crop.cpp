#include "transform/crop.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/alerts.h"

namespace pixavue {

Block CropCopy(const uint8_t* pixels, int32_t width, int32_t height, const CropCuts& cuts,
               CropStatus* status) {
  CropStatus dummy;
  CropStatus& result = status ? *status : dummy;
  Block out;
  result = CropStatus::kUnchanged;
  const int64_t newWidth = int64_t{width} - cuts.left - cuts.right;
  const int64_t newHeight = int64_t{height} - cuts.bottom - cuts.top;
  if (!pixels || cuts.left < 0 || cuts.right < 0 || cuts.bottom < 0 || cuts.top < 0 ||
      newWidth < 1 || newHeight < 1 || (newWidth == width && newHeight == height))
    return out;
  const size_t w = static_cast<size_t>(width);
  const size_t nw = static_cast<size_t>(newWidth), nh = static_cast<size_t>(newHeight);
  if (CheckSwapperSpace(out, nw * nh, BlockFill::kUninitialized) != 0) {
    ViewerAlert("Not enough memory for autocropping");
    result = CropStatus::kNoMemory;
    return out;
  }
  const uint8_t* src = pixels + static_cast<size_t>(cuts.bottom) * w + cuts.left;
  uint8_t* dst = out.data();
  for (size_t y = 0; y < nh; ++y, src += w, dst += nw) std::memcpy(dst, src, nw);
  result = CropStatus::kCropped;
  return out;
}

CropStatus CropPixels(Block& pixels, int32_t& width, int32_t& height, const CropCuts& cuts) {
  CropStatus status;
  Block out = CropCopy(pixels.data(), width, height, cuts, &status);
  if (status == CropStatus::kCropped) {
    pixels = std::move(out);
    width -= cuts.left + cuts.right;
    height -= cuts.bottom + cuts.top;
  }
  return status;
}

CropStatus CropToRectangle(Block& pixels, int32_t& width, int32_t& height, SelectionRect& rect,
                           const ViewGeometry& view) {
  rect = OrderedSelection(rect);
  return CropPixels(pixels, width, height, SelectionCuts(rect, view, width, height));
}

namespace {

// Borders of exactly the colour of the lower left pixel.
CropCuts RegularCuts(const uint8_t* p, int32_t width, int32_t height) {
  CropCuts cuts;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t total = w * h;
  const uint8_t b = p[0];
  size_t run = 0;
  while (run < total && p[run] == b) ++run;
  if (run > total / 2) return cuts;  // mostly background: leave the picture alone
  cuts.bottom = static_cast<int32_t>(run / w);
  size_t last = total - 1;  // there is a pixel other than b, at or after `run`
  while (p[last] == b) --last;
  cuts.top = static_cast<int32_t>((total - 1 - last) / w);

  // Leading and trailing columns in which every pixel is b, found row by row: each row can
  // only shorten the run of such columns. Counting stops once the answer is known to be 0.
  size_t left = std::min(w, w / 2 + 1);
  size_t right = std::min(w, w - w / 2 + 1);
  for (size_t y = 0; y < h && (left || right); ++y) {
    const uint8_t* row = p + y * w;
    size_t x = 0;
    while (x < left && row[x] == b) ++x;
    left = x;
    x = 0;
    while (x < right && row[w - 1 - x] == b) ++x;
    right = x;
  }
  cuts.left = left > w / 2 ? 0 : static_cast<int32_t>(left);
  cuts.right = w - right < w / 2 ? 0 : static_cast<int32_t>(right);
  return cuts;
}

int ThresholdOf(int mode) {
  switch (mode) {
    case kAutoCropStrict:
      return 95;
    case kAutoCropAverage:
      return 75;
    case kAutoCropLoose:
      return 60;
    default:
      return mode;
  }
}

// Rows and columns in which more than the threshold percentage of pixels have one of up to ten
// sample colours.
CropCuts ThresholdCuts(const uint8_t* p, int32_t width, int32_t height, int threshold,
                       const SelectionRect& selection, const ViewGeometry& view) {
  CropCuts cuts;
  if (width < 2 || height < 2) return cuts;  // the shares below would divide by zero
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);

  // Sample colours, at most ten, in the order first met.
  uint8_t isSample[256] = {};
  int samples = 0;
  auto take = [&](uint8_t v) {
    if (!isSample[v]) {
      isSample[v] = 1;
      ++samples;
    }
    return samples < 10;
  };
  if (!selection.empty()) {
    const PixelArea area = SelectionArea(selection, view, width, height);
    bool more = true;
    for (int32_t y = area.y1; more && y < area.y2; ++y)
      for (int32_t x = area.x1; more && x < area.x2; ++x) more = take(p[y * w + x]);
  } else {
    const size_t bw = std::min<size_t>(w, 5), bh = std::min<size_t>(h, 5);
    bool more = true;
    for (size_t x = 0; more && x < bw; ++x)
      for (size_t y = 0; more && y < bh; ++y) more = take(p[y * w + x]);
  }

  // One pass counts the sample pixels of every row and every column.
  std::vector<uint32_t> rowCount(h), columnCount(w);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = p + y * w;
    uint32_t n = 0;
    for (size_t x = 0; x < w; ++x) {
      const uint32_t m = isSample[row[x]];
      n += m;
      columnCount[x] += m;
    }
    rowCount[y] = n;
  }
  const int64_t t = threshold;
  auto rowIsBorder = [&](size_t y) { return int64_t{rowCount[y]} * 100 / int64_t(w - 1) > t; };
  size_t bottom = 0;
  while (bottom < h && rowIsBorder(bottom)) ++bottom;
  if (bottom > h / 2) return cuts;
  size_t top = 0;
  while (top < h && rowIsBorder(h - 1 - top)) ++top;
  // The two edges measure their columns against different heights.
  size_t left = 0;
  while (left < w && int64_t{columnCount[left]} * 100 / int64_t(h - 1) > t) ++left;
  size_t right = 0;
  while (right < w && int64_t{columnCount[w - 1 - right]} * 100 / int64_t(h) > t) ++right;
  cuts.bottom = static_cast<int32_t>(bottom);
  cuts.top = static_cast<int32_t>(top);
  cuts.left = static_cast<int32_t>(left);
  cuts.right = static_cast<int32_t>(right);
  return cuts;
}

}  // namespace

CropCuts AutoCropCuts(const uint8_t* pixels, int32_t width, int32_t height, int mode,
                      const SelectionRect& selection, const ViewGeometry& view) {
  if (!pixels || width <= 0 || height <= 0) return {};
  if (mode == kAutoCropRegular) return RegularCuts(pixels, width, height);
  return ThresholdCuts(pixels, width, height, ThresholdOf(mode), selection, view);
}

CropStatus AutoCrop(Block& pixels, int32_t& width, int32_t& height, int mode,
                    const SelectionRect& selection, const ViewGeometry& view) {
  const CropCuts cuts = AutoCropCuts(pixels.data(), width, height, mode, selection, view);
  return CropPixels(pixels, width, height, cuts);
}

}  // namespace pixavue
