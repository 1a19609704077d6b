// The rubber-band selection and its conversion from client coordinates to picture pixels.
//
// The selection rectangle lives in the main window's client coordinates (origin lower left).
// The picture is drawn there at its display size, centred in the client; picture row 0 is the
// lowest row on screen, so client y grows with the picture's buffer rows.
#pragma once

#include <cstdint>

#include "core/picture.h"

namespace pixavue {

// How the picture is shown: the size it is drawn at and the size of the client it is centred in.
struct ViewGeometry {
  int32_t displayWidth = 0;
  int32_t displayHeight = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
};

// Centring offset of the drawn picture in the client: trunc((client - display) / 2.0 + 0.6)
// when the client is larger, else 0.
int32_t ViewOffset(int32_t client, int32_t display);

// The rectangle with x1 <= x2 and y1 <= y2.
SelectionRect OrderedSelection(const SelectionRect& rect);

// Rows and columns to cut away on each side of a picture; bottom is the side of buffer row 0.
struct CropCuts {
  int32_t left = 0, right = 0, bottom = 0, top = 0;
  bool operator==(const CropCuts&) const = default;
};

// The cuts that leave the part of a width x height picture under the selection (ordered first).
// Each cut is computed in double precision and truncated; a cut below 0 (the selection reaches
// past the picture on that side) becomes 0. Without a drawn picture (display size 0) nothing is
// cut.
CropCuts SelectionCuts(const SelectionRect& rect, const ViewGeometry& view, int32_t width,
                       int32_t height);

// A half-open area of picture pixels: columns x1 .. x2 - 1 of rows y1 .. y2 - 1.
struct PixelArea {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool empty() const { return x1 >= x2 || y1 >= y2; }
  bool operator==(const PixelArea&) const = default;
};

// The picture pixels under the selection in integer arithmetic (the sample area of the
// threshold auto-crops), kept inside the picture.
PixelArea SelectionArea(const SelectionRect& rect, const ViewGeometry& view, int32_t width,
                        int32_t height);

// ---- Rubber band ---------------------------------------------------------------------------
// Moves a client point into the drawn picture: columns offset .. offset + display - 1.
void ClampToPicture(int32_t& x, int32_t& y, const ViewGeometry& view);

// The selection a finished drag leaves: the ordered rectangle from the press point to the
// release point when it is more than 3 pixels wide and more than 3 pixels high (counting both
// end points, as the title shows "%d X %d" while dragging), else no selection.
SelectionRect FinishSelection(int32_t startX, int32_t startY, int32_t endX, int32_t endY);

}  // namespace pixavue
