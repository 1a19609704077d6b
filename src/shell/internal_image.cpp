/*
 * Paints a built-in title picture in code and hands it to the viewer as a loaded 16-colour
 * picture. BuildResource draws sky bands, a sun, hills, palette swatches and text into a static
 * canvas of palette indices, then packs it two pixels per byte with the bottom row first;
 * InternalImageResource builds this once and keeps it. LoadInternalImage unpacks the bytes into a
 * Block, copies the fixed palette and the info texts, then orders the palette and builds the
 * display palette as for a picture read from a file. ShowInternalImage stores the result in
 * g_picture.
 */
#include "shell/internal_image.h"

#include <cstring>
#include <vector>

#include "color/display_palette.h"
#include "color/order_palette.h"
#include "shell/display.h"

namespace pixavue {

namespace {

// The three tables form one 16-entry palette: entry i of each gives one channel of palette index
// i, named by role below.
constexpr uint8_t kPaletteRed[16] = {0x3C, 0xFC, 0x00, 0xD4, 0x9C, 0x1C, 0xA0, 0x60,
                              0xF8, 0xA0, 0x00, 0x40, 0xA8, 0x60, 0xF0, 0x00};
constexpr uint8_t kPaletteGreen[16] = {0x00, 0xFC, 0xA4, 0x84, 0x90, 0x50, 0x14, 0xAC,
                                0xB0, 0xF4, 0xA8, 0x80, 0x84, 0x4C, 0xEC, 0x00};
constexpr uint8_t kPaletteBlue[16] = {0x00, 0xF4, 0xF4, 0x04, 0x84, 0x68, 0x00, 0xDC,
                               0x90, 0xFC, 0xE8, 0xA4, 0x68, 0x44, 0xE4, 0x00};

// Palette indices by role.
enum : uint8_t {
  kDarkRed = 0, kWhite = 1, kSky = 2, kOrange = 3, kGrey = 4, kTeal = 5, kRed = 6,
  kLightBlue = 7, kPeach = 8, kPale = 9, kBlue = 10, kSteel = 11, kTan = 12, kBrown = 13,
  kOffWhite = 14, kBlack = 15,
};

// A 5 x 7 font for the few characters the picture needs; each row is 5 bits, top row first.
struct Glyph {
  char c;
  uint8_t rows[7];
};
// Looked up one entry at a time; a character not listed draws nothing but still takes its place in
// the line.
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
};

const uint8_t* FindGlyph(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return g.rows;
  return nullptr;
}

// A top-row-first drawing surface.
struct Canvas {
  // Indexed [y][x] with row 0 at the top; the packing in BuildResource turns the rows over.
  uint8_t px[kInternalHeight][kInternalWidth];

  void Put(int x, int y, uint8_t c) {
    // Drops any point outside the canvas, so Fill and Text can run partly off its edges.
    if (x >= 0 && x < kInternalWidth && y >= 0 && y < kInternalHeight) px[y][x] = c;
  }
  void Fill(int x0, int y0, int w, int h, uint8_t c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Put(x, y, c);
  }
  // Text in the 5 x 7 font, each font pixel drawn as a scale x scale square.
  void Text(int x, int y, const char* s, int scale, uint8_t c) {
    // Each character takes 6 columns at the given scale: 5 for the glyph and 1 blank.
    for (; *s; ++s, x += 6 * scale) {
      const uint8_t* rows = FindGlyph(*s);
      if (!rows) continue;
      for (int r = 0; r < 7; ++r)
        for (int b = 0; b < 5; ++b)
          if (rows[r] & (0x10 >> b)) Fill(x + b * scale, y + r * scale, scale, scale, c);
    }
  }
  static int TextWidth(const char* s, int scale) {
    // Takes off the blank column after the last character; "PIXAVUE" at scale 6 is 7 x 36 - 6 =
    // 246 pixels wide.
    return static_cast<int>(std::strlen(s)) * 6 * scale - scale;
  }
  void CentredText(int y, const char* s, int scale, uint8_t c, uint8_t shadow) {
    int x = (kInternalWidth - TextWidth(s, scale)) / 2;
    // The shadow sits scale / 2 + 1 pixels right and down (4 at scale 6, 1 at scale 1) and is
    // skipped when it has the text's colour, as on the last line of text.
    if (shadow != c) Text(x + scale / 2 + 1, y + scale / 2 + 1, s, scale, shadow);
    Text(x, y, s, scale, c);
  }
};

std::vector<uint8_t> BuildResource() {
  // Static, so the whole canvas lives outside the stack; the function runs once through
  // InternalImageResource.
  static Canvas canvas;
  // Sky: bands from deep teal at the top to a pale horizon, with a little ordered dither at
  // each band edge so the bands blend.
  const uint8_t bands[] = {kTeal, kSteel, kBlue, kSky, kLightBlue, kPale};
  for (int y = 0; y < 130; ++y) {
    // band = y x 6 / 130 gives 0..5 and pos the remainder; y = 20 gives band 0 with pos 120, y =
    // 22 gives band 1 with pos 2, so only the last rows of a band dither.
    int band = y * 6 / 130;
    int next = band < 5 ? band + 1 : band;
    int pos = y * 6 % 130;  // how far into the band
    for (int x = 0; x < kInternalWidth; ++x) {
      // Past 100 a checkerboard of the next band's colour mixes in; past 118 the even columns are
      // added too, so the mix thickens towards the band edge.
      bool mix = pos > 100 && ((x + y) % 2 == 0 || (pos > 118 && x % 2 == 0));
      canvas.px[y][x] = bands[mix ? next : band];
    }
  }
  // A setting sun behind low hills.
  for (int y = 70; y < 130; ++y)
    for (int x = 200; x < 280; ++x) {
      int dx = x - 240, dy = y - 110;
      // The disc has radius 30 and centre (240, 110) with a brighter core of radius 22; the loop
      // stops at row 130, and the hills drawn next cover its lower part.
      if (dx * dx + dy * dy < 30 * 30) canvas.px[y][x] = dx * dx + dy * dy < 22 * 22 ? kOffWhite : kPeach;
    }
  for (int x = 0; x < kInternalWidth; ++x) {
    // t = (x x 7) % 40 rises for t < 20 and falls after, and dividing by 3 gives hill tops at rows
    // 122..128; x = 3 gives t = 21, 20 - 1 = 19, 19 / 3 = 6, row 128.
    int hill = 122 + ((x * 7) % 40 < 20 ? (x * 7) % 20 : 20 - (x * 7) % 20) / 3;
    for (int y = hill; y < 150; ++y) canvas.px[y][x] = y < hill + 3 ? kTan : kBrown;
  }
  // Ground with the 16-colour palette laid out as swatches.
  canvas.Fill(0, 150, kInternalWidth, 50, kBlack);
  // Swatch i is filled with palette index i at x = 8 + 19i, 17 x 10 pixels from row 184.
  for (int i = 0; i < 16; ++i) canvas.Fill(8 + i * 19, 184, 17, 10, static_cast<uint8_t>(i));
  // The grey fill and the black inset one pixel smaller leave a one-pixel grey frame, so the black
  // swatch stands out on the black ground.
  canvas.Fill(8 + kBlack * 19, 184, 17, 10, kGrey);  // black swatch outlined on black ground
  canvas.Fill(9 + kBlack * 19, 185, 15, 8, kBlack);

  canvas.CentredText(22, "PIXAVUE", 6, kWhite, kDarkRed);
  canvas.CentredText(80, "IMAGE VIEWER AND CONVERTER", 2, kOffWhite, kBrown);
  canvas.CentredText(157, "V1.22A - 256 COLOURS", 2, kOrange, kRed);
  canvas.CentredText(174, "GIF JPEG BMP PCX TGA PPM TIFF", 1, kGrey, kGrey);

  // Pack two pixels per byte, high nibble first, bottom row first.
  std::vector<uint8_t> packed(kInternalWidth * kInternalHeight / 2);
  size_t i = 0;
  for (int y = kInternalHeight - 1; y >= 0; --y)
    for (int x = 0; x < kInternalWidth; x += 2)
      packed[i++] = static_cast<uint8_t>((canvas.px[y][x] << 4) | (canvas.px[y][x + 1] & 15));
  return packed;
}

}  // namespace

const uint8_t* InternalImageResource() {
  // Built on the first call; the pointer then stays valid for the rest of the program.
  static const std::vector<uint8_t> resource = BuildResource();
  return resource.data();
}

Block LoadInternalImage(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t* width,
                        int32_t* height, int32_t* colorCount, PictureInfo* info,
                        const Settings& options) {
  Block pixels;
  // On a nonzero result nothing else is written: no size, palette or info is set.
  if (CheckSwapperSpace(pixels, kInternalWidth * kInternalHeight) != 0) return pixels;
  const uint8_t* packed = InternalImageResource();
  // The high nibble is the left pixel of each pair; rows stay bottom first, as they were packed.
  for (int i = 0; i < kInternalWidth * kInternalHeight / 2; ++i) {
    pixels[2 * i] = packed[i] >> 4;
    pixels[2 * i + 1] = packed[i] & 15;
  }
  *width = kInternalWidth;
  *height = kInternalHeight;
  *colorCount = kInternalColors;
  // Only the first 16 entries of each channel are written; entries after them are left as they
  // were.
  std::memcpy(red, kPaletteRed, 16);
  std::memcpy(green, kPaletteGreen, 16);
  std::memcpy(blue, kPaletteBlue, 16);
  CopyText(info->fileName, kInternalImageName);
  // An empty format text.
  info->format[0] = 0;
  SetText(info->resolution, "%d x %d", kInternalWidth, kInternalHeight);
  // Runs once pixels and palette are in place and gets colorCount by pointer, so
  // BuildDisplayPalette receives the count OrderPalette leaves.
  OrderPalette(pixels.data(), red, green, blue, *width, *height, colorCount, options);
  SetDisplayPalette(
      BuildDisplayPalette(red, green, blue, *colorCount, PaletteMode::Build, options));
  return pixels;
}

void ShowInternalImage(const Settings& options) {
  Picture& p = g_picture;
  p.pixels = LoadInternalImage(p.red, p.green, p.blue, &p.width, &p.height, &p.colorCount, &p.info,
                               options);
  // The load name set here is the one InfoFileName compares with the file-name text.
  p.loadName.Set(kInternalImageName);
}

}  // namespace pixavue
