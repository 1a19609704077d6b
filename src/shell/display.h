// Window fitting and scaling of the picture for display (no toolkit code: the window applies
// what these compute).
#pragma once

#include <cstdint>

#include "color/display_palette.h"
#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue {

// A frame rectangle in screen coordinates with the origin at the lower left (y grows upwards).
struct FrameRect {
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const FrameRect&) const = default;
};

struct LayoutInput {
  FrameRect frame;                 // current frame
  int32_t clientWidth = 0;         // current client size
  int32_t clientHeight = 0;
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t titleBarHeight = 0;      // 0 while the title bar is hidden
  int32_t borderX = 0;             // sizing border widths
  int32_t borderY = 0;
  int32_t sizingMode = kSizeKeepAspect;  // a SizingModeId
  bool fixedWindow = false;
  // The smallest client the window keeps (room for the title bar's text and buttons), applied
  // by KeepMinimumClient. 0: no limit.
  int32_t minClientWidth = 0;
  int32_t minClientHeight = 0;
};

// The new frame rectangle after a picture change, by sizing mode and fixed-window flag, as the
// fitting rules give it: its client is the area the picture is displayed for (the smallest
// client of `in` is not applied here).
FrameRect ComputeFrameRect(const LayoutInput& in);

// The frame grown to the smallest client of `in` where it is smaller, keeping its top edge and
// staying on the screen. The picture keeps the size the fitted frame gave it and is centred on
// black in the larger client.
FrameRect KeepMinimumClient(const FrameRect& frame, const LayoutInput& in);

struct DisplaySize {
  int32_t width = 0, height = 0;
  bool scaled = false;  // false: the picture is shown at its own size
};
// The size at which the picture is drawn into an area of areaWidth x areaHeight.
DisplaySize ComputeDisplaySize(int32_t sizingMode, int32_t areaWidth, int32_t areaHeight,
                               int32_t pictureWidth, int32_t pictureHeight);

// Centring offset: trunc((area - display) / 2.0 + 0.6) when positive, else 0.
int32_t CentringOffset(int32_t area, int32_t display);

// Row length of a display buffer: rows padded to a multiple of 4 bytes.
inline int32_t DisplayRowBytes(int32_t width) { return ((width * 8 + 31) / 32) * 4; }

// Nearest-neighbour scaling of an 8-bit picture (rows bottom first, no padding) into a new
// buffer of targetHeight rows of DisplayRowBytes(targetWidth) bytes. Empty when memory ran out.
Block ScaleForDisplay(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                      int32_t targetWidth, int32_t targetHeight);

// Expands a display buffer (rows bottom first, DisplayRowBytes(width) apart) through a colour
// table of 256 0xAARRGGBB entries into 32-bit pixels, top row first, `outStride` pixels apart.
void ExpandDisplayRows(const uint8_t* buffer, int32_t width, int32_t height,
                       const uint32_t* colourTable, uint32_t* out, size_t outStride);

// The display palette: the one built for the current picture, selected into the window.
void SetDisplayPalette(PaletteHandle palette);
PaletteHandle DisplayPalette();

}  // namespace pixavue
