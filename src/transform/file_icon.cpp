/*
 * Makes a file icon from the picture, or from the part under the selection, and hands it to
 * WinSetFileIcon; UnIconifyFile clears it. BuildIconBlock fits the picture into a 32-pixel and a
 * 40-pixel square, keeping its aspect. For each size, MakeCanvas scales with ScaleIcon, dithers
 * onto a fixed palette with IconDither and centres the result; the AND masks make the margins
 * transparent. PutIconHeaders chains both icons' headers in one block, the small one pointing at
 * the large one. Seeds come from one shared, lock-guarded generator.
 */
#include "transform/file_icon.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

#include "color/system_dither.h"
#include "core/alerts.h"
#include "platform/platform.h"
#include "transform/crop.h"

namespace pixavue {

namespace {

// Offsets of the parts of the icon block.
constexpr int kSmallArrayOffset = 0;
// The small icon's headers take 14 (array) + 26 (mask) + 6 (mask palette) + 26 (colour) + 16 x 3
// palette bytes = 120, so the large array header follows at once. The small palette starts at 14 +
// 26 + 6 + 26 = 72.
constexpr int kLargeArrayOffset = 120;
[[maybe_unused]] constexpr int kSmallPaletteOffset = 72;  // documents the layout
// The large part's headers end at 120 + 72 + 256 x 3 = 960, where the small mask begins. That mask
// holds two halves of 32 rows x 4 bytes, 256 bytes in all, so the small bits start at 960 + 256 =
// 1216.
constexpr int kSmallMaskOffset = 960;
constexpr int kSmallBitsOffset = 1216;
constexpr int kSmallSide = 32;
constexpr int kSmallMaskRowBytes = 4;
// At four bits a pixel a 32-pixel row packs into 16 bytes, and at one bit into 4.
constexpr int kSmallBitsRowBytes = 16;

// Bytes in an 8-bit row padded to a multiple of 4: width 30 gives (240 + 31) / 32 = 8 words, which
// is 32 bytes.
inline int32_t RowBytes(int32_t width) { return ((width * 8 + 31) / 32) * 4; }

// Little-endian: Put16(p, 0x1234) stores 0x34, then 0x12.
void Put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One "CI" header with its bitmap information: size 26, hot spot, offset of the bits, then the
// 12-byte bitmap information (size, width, height, planes, bits per pixel).
uint8_t* PutColourIconHeader(uint8_t* p, int hotSpot, uint32_t bitsOffset, int width, int height,
                             int bitsPerPixel) {
  p[0] = 'C';
  p[1] = 'I';
  // The size 26 covers the 14 header bytes written here plus the 12-byte bitmap information. The
  // returned pointer is where that bitmap's palette goes.
  Put32(p + 2, 26);
  Put16(p + 6, hotSpot);
  Put16(p + 8, hotSpot);
  Put32(p + 10, bitsOffset);
  Put32(p + 14, 12);
  Put16(p + 18, width);
  Put16(p + 20, height);
  Put16(p + 22, 1);
  Put16(p + 24, bitsPerPixel);
  return p + 26;
}

// The array header, the mask's and the colour bitmap's headers and the palette of one icon.
void PutIconHeaders(uint8_t* block, int arrayOffset, uint32_t next, int displayWidth,
                    int displayHeight, int side, int bitsPerPixel, uint32_t maskOffset,
                    uint32_t bitsOffset, const uint8_t* red, const uint8_t* green,
                    const uint8_t* blue, int colors) {
  uint8_t* p = block + arrayOffset;
  p[0] = 'B';
  p[1] = 'A';
  // 40 is the array header's own 14 bytes plus the first CI header's 26. The value `next` is the
  // offset of the following array header; 0 ends the chain.
  Put32(p + 2, 40);
  Put32(p + 6, next);
  Put16(p + 10, displayWidth);
  Put16(p + 12, displayHeight);
  // The mask has one bit a pixel and is twice as high as the icon, because its two halves are
  // stacked. Its palette of black, then white, follows.
  p = PutColourIconHeader(p + 14, side / 2, maskOffset, side, 2 * side, 1);
  const uint8_t maskColours[6] = {0, 0, 0, 255, 255, 255};
  std::memcpy(p, maskColours, 6);
  p = PutColourIconHeader(p + 6, side / 2, bitsOffset, side, side, bitsPerPixel);
  // Palette entries are written blue, green, red, the reverse of the picture's arrays.
  for (int i = 0; i < colors; ++i, p += 3) {
    p[0] = blue[i];
    p[1] = green[i];
    p[2] = red[i];
  }
}

// The AND half of a mask: transparent above and below a wide image, on both sides of a tall one.
void PutAndMask(uint8_t* andMask, int side, int rowBytes, const IconGeometry& g) {
  // A picture that fills the whole square leaves the mask all zero.
  if (g.width == side && g.height == side) return;
  const int bitBytes = (side + 7) / 8;
  // A wide picture: each row outside yOffset .. yOffset + height - 1 gets bitBytes bytes of ones
  // (4 for side 32, 5 for side 40). The row padding stays zero.
  if (g.yOffset > 0) {
    for (int row = 0; row < side; ++row) {
      if (row >= g.yOffset && row < g.yOffset + g.height) continue;
      std::memset(andMask + row * rowBytes, 0xFF, static_cast<size_t>(bitBytes));
    }
  } else if (g.xOffset > 0) {
    // A tall picture: IconGeometries keeps the width even and at least 20 (28), so the margin k on
    // each side is at most 6 and fits in the first and last byte. With k = 6 the left byte is 0xFF
    // << 2 = 0xFC and the right byte is (1 << 6) - 1 = 0x3F.
    const int k = g.xOffset;
    const uint8_t left = static_cast<uint8_t>(0xFF << (8 - k));
    const uint8_t right = static_cast<uint8_t>((1 << k) - 1);
    for (int row = 0; row < side; ++row) {
      andMask[row * rowBytes] = left;
      andMask[row * rowBytes + bitBytes - 1] = right;
    }
  }
}

// Nearest-neighbour scaling into rows padded to 4 bytes: target pixel (k, j) is source pixel
// (k x width / targetWidth, j x height / targetHeight).
std::vector<uint8_t> ScaleIcon(const uint8_t* pixels, int32_t width, int32_t height,
                               int32_t targetWidth, int32_t targetHeight) {
  // The int64 products keep k x width from overflowing. Scaling width 100 to 32 maps target column
  // 31 to 31 x 100 / 32 = 96. Row padding stays zero.
  const size_t stride = static_cast<size_t>(RowBytes(targetWidth));
  std::vector<uint8_t> out(stride * static_cast<size_t>(targetHeight), 0);
  for (int32_t j = 0; j < targetHeight; ++j) {
    const uint8_t* src =
        pixels + static_cast<size_t>(int64_t{j} * height / targetHeight) * static_cast<size_t>(width);
    uint8_t* dst = out.data() + static_cast<size_t>(j) * stride;
    for (int32_t k = 0; k < targetWidth; ++k) dst[k] = src[int64_t{k} * width / targetWidth];
  }
  return out;
}

// Scales, dithers and places the picture on a side x side canvas (one byte a pixel, rows bottom
// first); the palette used goes into red, green, blue.
std::vector<uint8_t> MakeCanvas(const uint8_t* pixels, int32_t width, int32_t height,
                                const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                const IconGeometry& g, int side, int paletteSize, uint32_t seed,
                                uint8_t* outRed, uint8_t* outGreen, uint8_t* outBlue) {
  // IconDither rewrites the scaled indices in place as indices into the target palette. Canvas
  // pixels outside the picture stay 0, the target palette's first entry.
  std::vector<uint8_t> scaled = ScaleIcon(pixels, width, height, g.width, g.height);
  IconDither(scaled.data(), red, green, blue, outRed, outGreen, outBlue, g.width, g.height,
             paletteSize, seed);
  std::vector<uint8_t> canvas(static_cast<size_t>(side) * side, 0);
  const size_t stride = static_cast<size_t>(RowBytes(g.width));
  // Each padded scaled row goes unpadded into the canvas at column xOffset, row yOffset + k.
  for (int32_t k = 0; k < g.height; ++k)
    std::memcpy(&canvas[static_cast<size_t>(g.yOffset + k) * side + g.xOffset],
                &scaled[k * stride], static_cast<size_t>(g.width));
  return canvas;
}

// The program's source of dither seeds for icons: one generator, taken under a lock because
// the save worker and the main thread may both make icons.
uint32_t NextIconSeed() {
  // These are function-local statics: the generator is seeded from random_device once, on the
  // first call, and each call advances it under the same mutex.
  static std::mutex mutex;
  static std::mt19937 generator(std::random_device{}());
  std::lock_guard lock(mutex);
  return generator();
}

}  // namespace

void IconGeometries(int32_t width, int32_t height, IconGeometry& small, IconGeometry& large) {
  small = IconGeometry{};
  large = IconGeometry{};
  // An empty size leaves both geometries zeroed.
  if (width <= 0 || height <= 0) return;
  const double aspect = static_cast<double>(width) / height;
  // For a square or tall picture, the height fills the side. The width follows the aspect,
  // rounded, made even and raised to at least 20 (28). For 200 x 300: 32 x 0.667 + 0.5 = 21.8
  // gives 21, then 20, so small.xOffset = 6; 26.7 + 0.5 gives 27, then 26, then 28, so
  // large.xOffset = 6.
  if (aspect <= 1.0) {
    small.height = 32;
    large.height = 40;
    int32_t w32 = static_cast<int32_t>(32 * aspect + 0.5);
    w32 -= w32 & 1;
    if (w32 < 20) w32 = 20;
    int32_t w40 = static_cast<int32_t>(40 * aspect + 0.5);
    w40 -= w40 & 1;
    if (w40 < 28) w40 = 28;
    // A width of 39 or more (31 or more) is taken as the full side, leaving no margin.
    if (w40 >= 39) w40 = 40; else large.xOffset = (40 - w40) / 2;
    if (w32 >= 31) w32 = 32; else small.xOffset = (32 - w32) / 2;
    small.width = w32;
    large.width = w40;
  } else {
    small.width = 32;
    large.width = 40;
    int32_t h40 = static_cast<int32_t>(40 / aspect + 0.5);
    int32_t h32 = static_cast<int32_t>(32 / aspect + 0.5);
    // A picture more than 64 (80) times as wide as high would round to no rows at all.
    if (h40 < 1) h40 = 1;
    if (h32 < 1) h32 = 1;
    if (h40 >= 39) h40 = 40; else large.yOffset = (40 - h40) / 2;
    if (h32 >= 31) h32 = 32; else small.yOffset = (32 - h32) / 2;
    small.height = h32;
    large.height = h40;
  }
}

void IconDither(uint8_t* rows, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                uint8_t* outRed, uint8_t* outGreen, uint8_t* outBlue, int32_t width,
                int32_t height, int paletteSize, uint32_t seed) {
  // The target palette.
  int count = paletteSize == 256 ? 256 : (paletteSize < 1 ? 1 : (paletteSize > 16 ? 16 : paletteSize));
  uint8_t pr[256], pg[256], pb[256];
  for (int i = 0; i < count; ++i) {
    const uint8_t* c = paletteSize == 256 ? g_systemPaletteSnapshot.rgb[i] : kIconPalette[i];
    pr[i] = c[0];
    pg[i] = c[1];
    pb[i] = c[2];
  }
  if (rows && width > 0 && height > 0) {
    const size_t stride = static_cast<size_t>(RowBytes(width));
    // Pixel x keeps its error in slot x + 1, so one spare slot on each side takes the spill from a
    // row's end pixels in either direction. Errors are fixed point, 1024 to a colour level, with
    // per-channel arrays for the current and the next row.
    const size_t slots = static_cast<size_t>(width) + 2;
    std::vector<int32_t> errors(6 * slots, 0);
    int32_t* cur[3] = {&errors[0], &errors[slots], &errors[2 * slots]};
    int32_t* next[3] = {&errors[3 * slots], &errors[4 * slots], &errors[5 * slots]};
    std::mt19937 random(seed);
    // The first row starts from random errors of -1024 .. 1023, under one level either way, so the
    // result depends on the seed and one seed always gives the same result.
    for (size_t s = 0; s < slots; ++s)
      for (int c = 0; c < 3; ++c) cur[c][s] = static_cast<int32_t>(random() % 2048) - 1024;
    const uint8_t* source[3] = {red, green, blue};
    const uint8_t* target[3] = {pr, pg, pb};
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = rows + static_cast<size_t>(y) * stride;
      for (int c = 0; c < 3; ++c) std::fill(next[c], next[c] + slots, 0);
      // Rows are taken in serpentine order: even rows run left to right, odd rows right to left,
      // and the error weights below are mirrored to match.
      const bool leftToRight = (y & 1) == 0;
      for (int32_t i = 0; i < width; ++i) {
        const int32_t x = leftToRight ? i : width - 1 - i;
        int value[3];
        for (int c = 0; c < 3; ++c) {
          // The error is added in whole levels, truncated toward zero, to the pixel's source
          // colour. That colour is read before row[x] is overwritten with the new index, and the
          // sum is clamped to 0 .. 255.
          int v = source[c][row[x]] + cur[c][x + 1] / 1024;
          value[c] = v < 0 ? 0 : (v > 255 ? 255 : v);
        }
        int best = 0;
        // The start value exceeds any squared RGB distance (at most 3 x 255 x 255 = 195075). On
        // ties the lowest index wins, because only a strictly smaller distance replaces it.
        int64_t bestDistance = 2000000000;
        for (int e = 0; e < count; ++e) {
          const int dr = value[0] - pr[e], dg = value[1] - pg[e], db = value[2] - pb[e];
          const int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
          if (d < bestDistance) {
            bestDistance = d;
            best = e;
          }
        }
        row[x] = static_cast<uint8_t>(best);
        for (int c = 0; c < 3; ++c) {
          // These are the Floyd–Steinberg weights of 7, 3, 5 and 1 sixteenths. Value 200 against
          // palette 190 gives err = 10240, of which the next pixel gets 4480, that is 4 levels.
          const int32_t err = (value[c] - target[c][best]) * 1024;
          if (leftToRight) {
            cur[c][x + 2] += err * 7 / 16;
            next[c][x] += err * 3 / 16;
            next[c][x + 1] += err * 5 / 16;
            next[c][x + 2] += err / 16;
          } else {
            cur[c][x] += err * 7 / 16;
            next[c][x + 2] += err * 3 / 16;
            next[c][x + 1] += err * 5 / 16;
            next[c][x] += err / 16;
          }
        }
      }
      // The next row's errors become current. The old current array is cleared at the top of the
      // following row.
      for (int c = 0; c < 3; ++c) std::swap(cur[c], next[c]);
    }
  }
  // The palette is written out even when there are no rows.
  for (int i = 0; i < count; ++i) {
    outRed[i] = pr[i];
    outGreen[i] = pg[i];
    outBlue[i] = pb[i];
  }
}

std::vector<uint8_t> BuildIconBlock(const uint8_t* pixels, int32_t width, int32_t height,
                                    const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                    uint32_t seed) {
  // An empty result makes IconifyFile report failure.
  if (!pixels || width <= 0 || height <= 0) return {};
  IconGeometry small, large;
  IconGeometries(width, height, small, large);
  std::vector<uint8_t> block(kIconBlockSize, 0);

  uint8_t sr[256], sg[256], sb[256];
  // The small icon dithers to 16 icon-palette colours with `seed`; the large one dithers to the
  // 256-colour system palette with seed + 1.
  const std::vector<uint8_t> smallCanvas = MakeCanvas(pixels, width, height, red, green, blue,
                                                      small, kSmallSide, 16, seed, sr, sg, sb);
  // The small array header links to the large one and records display size 0 x 0. The large one
  // ends the chain and records 1024 x 768.
  PutIconHeaders(block.data(), kSmallArrayOffset, kLargeArrayOffset, 0, 0, kSmallSide, 4,
                 kSmallMaskOffset, kSmallBitsOffset, sr, sg, sb, 16);

  uint8_t lr[256], lg[256], lb[256];
  const std::vector<uint8_t> largeCanvas =
      MakeCanvas(pixels, width, height, red, green, blue, large, kLargeIconSide, 256, seed + 1,
                 lr, lg, lb);
  PutIconHeaders(block.data(), kLargeArrayOffset, 0, 1024, 768, kLargeIconSide, 8,
                 kLargeIconMaskOffset, kLargeIconBitsOffset, lr, lg, lb, 256);

  // Masks: the XOR halves stay zero.
  PutAndMask(block.data() + kSmallMaskOffset + kSmallSide * kSmallMaskRowBytes, kSmallSide,
             kSmallMaskRowBytes, small);
  PutAndMask(block.data() + kLargeIconMaskOffset + kLargeIconSide * kLargeIconMaskRowBytes,
             kLargeIconSide, kLargeIconMaskRowBytes, large);

  // The small colour bitmap two pixels a byte, the left one in the high four bits.
  uint8_t* bits = block.data() + kSmallBitsOffset;
  // Small-canvas indices are below 16, so each byte holds two: pixels 3 and 10 give 0x3A. Rows
  // keep the canvas's bottom-first order.
  for (int row = 0; row < kSmallSide; ++row)
    for (int i = 0; i < kSmallBitsRowBytes; ++i)
      bits[row * kSmallBitsRowBytes + i] =
          static_cast<uint8_t>(smallCanvas[row * kSmallSide + 2 * i] << 4 |
                               (smallCanvas[row * kSmallSide + 2 * i + 1] & 0x0F));
  std::memcpy(block.data() + kLargeIconBitsOffset, largeCanvas.data(), largeCanvas.size());
  return block;
}

int IconifyFile(const std::string& fileName, int32_t width, int32_t height, int32_t colorCount,
                const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                const uint8_t* pixels, const SelectionRect& selection, const ViewGeometry& view) {
  (void)colorCount;  // every index reads its own palette entry; the count is not needed
  const uint8_t* work = pixels;
  int32_t w = width, h = height;
  Block cropped;
  // With a selection, the icon comes from the part under it, ordered first. When CropCopy reports
  // kUnchanged, for instance because the selection covers the whole picture, the whole picture is
  // used.
  if (!selection.empty() && pixels) {
    const CropCuts cuts = SelectionCuts(OrderedSelection(selection), view, width, height);
    CropStatus status;
    cropped = CropCopy(pixels, width, height, cuts, &status);
    if (status == CropStatus::kNoMemory) return 1;  // CropCopy has told the user
    if (status == CropStatus::kCropped) {
      work = cropped.data();
      w = width - cuts.left - cuts.right;
      h = height - cuts.bottom - cuts.top;
    }
  }
  const std::vector<uint8_t> block = BuildIconBlock(work, w, h, red, green, blue, NextIconSeed());
  IconInfo info;
  info.format = ICON_DATA;
  info.dataSize = static_cast<uint32_t>(block.size());
  info.data = block.data();
  // Returns 0 on success and 1 on failure. A failed build or a refused WinSetFileIcon both lead to
  // this one alert.
  if (block.empty() || !WinSetFileIcon(fileName, info)) {
    ReaderAlert("Couldn't set icon for file %s", fileName.c_str());
    return 1;
  }
  return 0;
}

void UnIconifyFile(const std::string& fileName) {
  IconInfo info;
  info.format = ICON_CLEAR;
  WinSetFileIcon(fileName, info);
}

CommandOutcome IconifyCommand(const ViewGeometry& view) {
  Platform& platform = CurrentPlatform();
  // The status title is saved and put back after the work.
  const std::string title = platform.StatusTitle();
  SetStatusTitle("Iconifying");
  if (g_picture.pixels && g_picture.width > 0 && g_picture.height > 0)
    IconifyFile(g_picture.loadName.Get(), g_picture.width, g_picture.height, g_picture.colorCount,
                g_picture.red, g_picture.green, g_picture.blue, g_picture.pixels.data(),
                g_selection, view);
  SetStatusTitle(title);
  CommandOutcome outcome;
  // The log entry is set whatever IconifyFile returned, and also when there was no picture.
  outcome.log = "Iconified File";
  return outcome;
}

CommandOutcome UnIconifyCommand() {
  Platform& platform = CurrentPlatform();
  const std::string title = platform.StatusTitle();
  SetStatusTitle("UnIconifying");
  UnIconifyFile(g_picture.loadName.Get());
  SetStatusTitle(title);
  CommandOutcome outcome;
  outcome.log = "UnIconified File";
  return outcome;
}

}  // namespace pixavue
