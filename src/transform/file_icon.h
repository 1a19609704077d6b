// File icons made from the picture: "Iconify" gives an image file a two-size colour icon (32 x 32
// in 16 colours, 40 x 40 in the 256 system palette colours) and "UnIconify" takes it away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/operations.h"
#include "core/picture.h"
#include "platform/file_icon_service.h"
#include "transform/selection.h"

namespace pixavue {

// The 16 colours of the small icon (red, green, blue), searched in this order.
inline constexpr uint8_t kIconPalette[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
    {128, 0, 0},   {128, 0, 128}, {128, 128, 0}, {128, 128, 128},
    {204, 204, 204}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

// Where the picture goes in one icon square: its scaled size and its offset in the square. At
// most one of the offsets is non-zero.
struct IconGeometry {
  int32_t width = 0, height = 0;
  int32_t xOffset = 0, yOffset = 0;
  bool operator==(const IconGeometry&) const = default;
};

// The geometry of the 32 x 32 and the 40 x 40 icon for a width x height picture. A tall
// picture takes the full height and at least 20 (28) columns, an even number; a wide one the
// full width. A picture more than 64 (80) times as wide as high still gets one row.
void IconGeometries(int32_t width, int32_t height, IconGeometry& small, IconGeometry& large);

// Serpentine Floyd-Steinberg dither of an index image (height rows of ((width x 8 + 31) / 32) x 4
// bytes, first row first) in place, to the first `paletteSize` icon palette colours, or to the
// system palette snapshot when paletteSize is 256. Errors carry 10 fraction bits; the initial
// errors of the first row are (random mod 2048) - 1024 from std::mt19937 seeded with `seed`
// (slot by slot, red, green, blue). The nearest colour wins by squared RGB distance, the lower
// entry on ties. The palette used goes into out red, green, blue (paletteSize entries).
void IconDither(uint8_t* rows, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                uint8_t* outRed, uint8_t* outGreen, uint8_t* outBlue, int32_t width,
                int32_t height, int paletteSize, uint32_t seed);

// The icon block (kIconBlockSize bytes) for a width x height picture (bottom row first) and its
// palette, dithered with `seed`. Empty when there are no pixels or no memory.
std::vector<uint8_t> BuildIconBlock(const uint8_t* pixels, int32_t width, int32_t height,
                                    const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                    uint32_t seed);

// Makes an icon of the picture (only of the part under `selection` when there is one, `view`
// telling where the picture is drawn) and attaches it to `fileName`. The picture is not changed.
// "Couldn't set icon for file %s" (while the warnings switch is on) when the icon could not be
// attached. Returns 0 on success.
int IconifyFile(const std::string& fileName, int32_t width, int32_t height, int32_t colorCount,
                const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                const uint8_t* pixels, const SelectionRect& selection = {},
                const ViewGeometry& view = {});

// Removes the file's icon and its thumbnail; reports nothing.
void UnIconifyFile(const std::string& fileName);

// "Iconify": "Iconifying" in the title while the current picture (the part under the
// selection, if any) becomes the icon of the file named by the load name; logs "Iconified File".
CommandOutcome IconifyCommand(const ViewGeometry& view);
// "UnIconify" (also the "Files" submenu's own id): "UnIconifying" while the load name's icon
// is removed; logs "UnIconified File".
CommandOutcome UnIconifyCommand();

}  // namespace pixavue
