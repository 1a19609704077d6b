/*
 * Maps a rubber-band selection in client coordinates onto the centred picture. ViewOffset gives
 * the centring margin and OrderedSelection orders the corners. SelectionCuts and SelectionArea
 * scale the ordered rectangle into crop amounts or a clamped pixel area. ClampToPicture keeps drag
 * points on the drawn picture, and FinishSelection drops drags that are too small.
 */
#include "transform/selection.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace pixavue {

int32_t ViewOffset(int32_t client, int32_t display) {
  if (client <= display) return 0;
  // Client 800 with display 640 gives 80.6, so 80; client 801 gives 81.1, so 81. The min keeps a
  // huge difference within int32.
  return static_cast<int32_t>(std::min((double(client) - display) / 2.0 + 0.6, 2147483647.0));
}

SelectionRect OrderedSelection(const SelectionRect& rect) {
  SelectionRect r = rect;
  if (r.x1 > r.x2) std::swap(r.x1, r.x2);
  if (r.y1 > r.y2) std::swap(r.y1, r.y2);
  return r;
}

namespace {

// A cut in picture pixels, truncated toward zero, 0 when negative, and kept within int32 range
// for selections far outside the picture.
int32_t Cut(double value) {
  // The negated test also sends NaN to 0.
  if (!(value > 0)) return 0;
  if (value > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(value);
}

}  // namespace

CropCuts SelectionCuts(const SelectionRect& rect, const ViewGeometry& view, int32_t width,
                       int32_t height) {
  CropCuts cuts;
  if (view.displayWidth <= 0 || view.displayHeight <= 0 || width <= 0 || height <= 0) return cuts;
  const SelectionRect r = OrderedSelection(rect);
  const double ox = ViewOffset(view.clientWidth, view.displayWidth);
  const double oy = ViewOffset(view.clientHeight, view.displayHeight);
  cuts.left = Cut((r.x1 - ox) * width / view.displayWidth);
  // The last selected column counts whole, hence x2 + 1. Example: display 320 of a 640-wide
  // picture, offset 40, x2 = 199 gives 640 - 160 x 640 / 320, so 320 columns are cut on the right.
  cuts.right = Cut(width - (r.x2 - ox + 1) * width / view.displayWidth);
  cuts.bottom = Cut((r.y1 - oy) * height / view.displayHeight);
  cuts.top = Cut(height - (r.y2 - oy + 1) * height / view.displayHeight);
  return cuts;
}

PixelArea SelectionArea(const SelectionRect& rect, const ViewGeometry& view, int32_t width,
                        int32_t height) {
  PixelArea area;
  if (view.displayWidth <= 0 || view.displayHeight <= 0 || width <= 0 || height <= 0) return area;
  const SelectionRect r = OrderedSelection(rect);
  const int64_t ox = ViewOffset(view.clientWidth, view.displayWidth);
  const int64_t oy = ViewOffset(view.clientHeight, view.displayHeight);
  auto toX = [&](int32_t x) {
    // Integer division truncates toward zero, and the clamp brings points outside the picture to 0
    // or width. Here x2 maps without the + 1 used in SelectionCuts.
    return std::clamp<int64_t>((x - ox) * width / view.displayWidth, 0, width);
  };
  auto toY = [&](int32_t y) {
    return std::clamp<int64_t>((y - oy) * height / view.displayHeight, 0, height);
  };
  area.x1 = static_cast<int32_t>(toX(r.x1));
  area.x2 = static_cast<int32_t>(toX(r.x2));
  area.y1 = static_cast<int32_t>(toY(r.y1));
  area.y2 = static_cast<int32_t>(toY(r.y2));
  return area;
}

void ClampToPicture(int32_t& x, int32_t& y, const ViewGeometry& view) {
  const int32_t ox = ViewOffset(view.clientWidth, view.displayWidth);
  const int32_t oy = ViewOffset(view.clientHeight, view.displayHeight);
  // max(display, 1) keeps the upper bound at or above the lower one, as std::clamp requires, when
  // no picture is drawn.
  x = std::clamp(x, ox, ox + std::max(view.displayWidth, 1) - 1);
  y = std::clamp(y, oy, oy + std::max(view.displayHeight, 1) - 1);
}

SelectionRect FinishSelection(int32_t startX, int32_t startY, int32_t endX, int32_t endY) {
  // The 64-bit difference cannot overflow. A press at 10 and release at 13 counts 4 pixels and
  // passes; a release at 12 counts 3 and gives an empty selection.
  const int64_t wide = std::llabs(int64_t{endX} - startX) + 1;
  const int64_t high = std::llabs(int64_t{endY} - startY) + 1;
  if (wide <= 3 || high <= 3) return SelectionRect{};
  return OrderedSelection(SelectionRect{startX, startY, endX, endY});
}

}  // namespace pixavue
