/*
 * Works out where the main window goes and how large the picture is drawn, then turns the 8-bit
 * picture into padded display rows and 32-bit pixels, with no toolkit calls. ComputeFrameRect fits
 * the frame to a new picture, and KeepMinimumClient may then grow it. ComputeDisplaySize and
 * CentringOffset place the picture in the resulting client. ScaleForDisplay builds a bottom-first
 * buffer that ExpandDisplayRows later flips and maps through a colour table. The display palette
 * is the one shared value, guarded by a mutex.
 */
#include "shell/display.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "settings/settings.h"

namespace pixavue {

FrameRect ComputeFrameRect(const LayoutInput& in) {
  const int32_t pw = in.pictureWidth, ph = in.pictureHeight;
  const int32_t sw = in.screenWidth, sh = in.screenHeight;
  const int32_t t = in.titleBarHeight, bx = in.borderX, by = in.borderY;
  const int32_t x = in.frame.x, y = in.frame.y, cx = in.frame.cx, cy = in.frame.cy;
  // The fixed-window flag adds 100: a fixed window fits as no mode (503 and 504 then fit as 603
  // and 604).
  constexpr int kFixedWindowKey = 100;
  const int key = (in.fixedWindow ? kFixedWindowKey : 0) + in.sizingMode;
  FrameRect r = in.frame;
  // An empty picture, or a key that matches none of the four branches below, returns the frame
  // unchanged.
  if (pw <= 0 || ph <= 0) return r;

  // With y growing upwards, y + cy is the top edge, and r.y = top - r.cy keeps it in place. The
  // cases split on whether the picture fits to the right of the left edge and below the client's
  // top.
  if (key == kSizeKeepAspect || key == kSizeStretch) {
    const int32_t room = sw - x - 2 * bx;            // room to the right
    const int32_t below = y + in.clientHeight;       // room below the client's top
    if (room >= pw && below >= ph) {
      r.x = x;
      r.cx = pw + 2 * bx;
      r.cy = ph + t + 2 * by;
      r.y = (y + cy) - r.cy;
    } else if (room >= pw) {
      r.x = x;
      r.y = 0;
      r.cx = pw + 2 * bx;
      r.cy = ph + t + 2 * by;
      if (r.cy > sh) {
        r.cy = sh;
        r.cx = 2 * bx + pw * (sh - t - 2 * by) / ph;
      }
    } else if (below >= ph) {
      r.x = sw - pw - 2 * bx;
      if (r.x < 0) r.x = 0;
      r.cy = ph + t + 2 * by;
      r.y = (y + cy) - r.cy;
      r.cx = pw + 2 * bx;
      if (r.cx > sw) {
        int32_t top = r.y + r.cy;
        r.cx = sw;
        r.cy = t + 2 * by + ph * (sw - 2 * bx) / pw;
        r.y = top - r.cy;
      }
    } else {
      r.cy = ph + t + 2 * by;
      r.cx = pw + 2 * bx;
      r.y = 0;
      r.x = sw - r.cx;
      if (r.x < 0) r.x = 0;
      if (r.cy > sh) {
        r.cy = sh;
        r.cx = 2 * bx + pw * (sh - t - 2 * by) / ph;
        r.x = sw - r.cx;
        if (r.x < 0) r.x = 0;
      }
      if (r.cx > sw) {
        r.x = 0;
        const int32_t inner = r.cx - 2 * bx;
        r.cy = t + 2 * by + (inner > 0 ? (r.cy - t - 2 * by) * (sw - 2 * bx) / inner : 0);
        r.y = (y + cy) - r.cy;
        if (r.y < 0) r.y = 0;
        r.cx = sw;
      }
    }
  } else if (key == kSizeConstantWidth) {
    // Constant width: the height follows the picture's aspect; the top edge stays.
    int32_t h = in.clientWidth * ph / pw;
    r.x = x;
    r.cx = cx;
    // The top edge is kept, and a frame that would reach below the screen takes the overshoot off
    // the picture height. E.g. client width 400 and picture 800x600 give h = 300.
    r.y = (y + cy) - t - 2 * by - h;
    if (r.y < 0) {
      h += r.y;
      r.y = 0;
    }
    r.cy = t + h + 2 * by;
    if (r.cy + r.y > sh) r.cy = sh - r.y;
    // The client keeps at least 5 pixels of height, grown downwards from the kept top edge.
    if (r.cy < 2 * by + t + 5) {
      int32_t top = r.y + r.cy;
      r.cy = 2 * by + t + 5;
      r.y = top - r.cy;
    }
  } else if (key == kSizeConstantHeight) {
    // Constant height: the width follows the picture's aspect; the right edge stays when the
    // window would become too narrow.
    int32_t w = in.clientHeight * pw / ph;
    r.y = y;
    r.cy = cy;
    r.x = x;
    r.cx = 2 * bx + w;
    if (r.cx + r.x > sw) r.cx = sw - r.x;
    // The client keeps at least 10 pixels of width, with the right edge kept while growing.
    if (r.cx < 2 * bx + 10) {
      int32_t right = r.x + r.cx;
      r.cx = 2 * bx + 10;
      r.x = right - r.cx;
    }
  }
  return r;
}

// Each limit applies only when positive. A widened frame is shifted left to stay on the screen and
// then held at x >= 0. A taller frame keeps its top edge and is held at y >= 0.
FrameRect KeepMinimumClient(const FrameRect& frame, const LayoutInput& in) {
  FrameRect r = frame;
  const int32_t sw = in.screenWidth;
  const int32_t t = in.titleBarHeight, bx = in.borderX, by = in.borderY;
  const int32_t minCx = in.minClientWidth + 2 * bx;
  if (in.minClientWidth > 0 && r.cx < minCx) {
    r.cx = minCx;
    if (r.x + r.cx > sw) r.x = sw - r.cx;
    if (r.x < 0) r.x = 0;
  }
  const int32_t minCy = in.minClientHeight + t + 2 * by;
  if (in.minClientHeight > 0 && r.cy < minCy) {
    const int32_t top = r.y + r.cy;
    r.cy = minCy;
    r.y = top - r.cy;
    if (r.y < 0) r.y = 0;
  }
  return r;
}

DisplaySize ComputeDisplaySize(int32_t sizingMode, int32_t areaWidth, int32_t areaHeight,
                               int32_t pictureWidth, int32_t pictureHeight) {
  DisplaySize d{pictureWidth, pictureHeight, false};
  if (pictureWidth <= 0 || pictureHeight <= 0) return d;
  if (areaWidth == pictureWidth && areaHeight == pictureHeight) return d;
  // The aspect modes take the smaller ratio so the whole picture fits, and + 0.9999 rounds up;
  // e.g. area 400x300 and picture 800x500 give s = 0.5, so the result is 400x250.
  if (sizingMode == kSizeConstantHeight || sizingMode == kSizeConstantWidth ||
      sizingMode == kSizeKeepAspect) {
    double sx = static_cast<double>(areaWidth) / pictureWidth;
    double sy = static_cast<double>(areaHeight) / pictureHeight;
    double s = sx < sy ? sx : sy;
    d.width = static_cast<int32_t>(pictureWidth * s + 0.9999);
    d.height = static_cast<int32_t>(pictureHeight * s + 0.9999);
    d.scaled = true;
  } else if (sizingMode == kSizeStretch) {
    d.width = areaWidth;
    d.height = areaHeight;
    d.scaled = true;
  }
  // These clamps keep a very thin picture from scaling to zero pixels.
  if (d.width < 1) d.width = 1;
  if (d.height < 1) d.height = 1;
  return d;
}

int32_t CentringOffset(int32_t area, int32_t display) {
  // Area 101 and display 100 give trunc(1.1) = 1; equal sizes give trunc(0.6) = 0; a display
  // larger than the area gives 0.
  int32_t offset = static_cast<int32_t>((area - display) / 2.0 + 0.6);
  return offset > 0 ? offset : 0;
}

Block ScaleForDisplay(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                      int32_t targetWidth, int32_t targetHeight) {
  Block out;
  if (!source || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
    return out;
  const size_t rowBytes = static_cast<size_t>(DisplayRowBytes(targetWidth));
  // Every byte is written below, the row padding included, yet a zeroed block is faster here:
  // the gather loop's stores then hit lines the zeroing brought into the cache (measured with
  // display_bench: 1.7-2.1 ms against 3.3-3.4 ms uninitialised).
  if (CheckSwapperSpace(out, rowBytes * static_cast<size_t>(targetHeight), BlockFill::kZeros) != 0)
    return out;
  // padding is the 0 to 3 bytes that round a row up to DisplayRowBytes; both paths zero it.
  const size_t padding = rowBytes - static_cast<size_t>(targetWidth);
  const size_t sw = static_cast<size_t>(sourceWidth);
  if (sourceWidth == targetWidth && sourceHeight == targetHeight) {
    for (int32_t j = 0; j < targetHeight; ++j) {
      uint8_t* dst = out.data() + j * rowBytes;
      std::memcpy(dst, source + j * sw, sw);
      std::memset(dst + sw, 0, padding);
    }
    return out;
  }
  // Column table by a running sum: c[k] = k * sourceWidth / targetWidth.
  std::vector<uint32_t> columns(static_cast<size_t>(targetWidth));
  uint64_t acc = 0;
  // The 64-bit sum cannot overflow; e.g. source 3 and target 5 give columns 0, 0, 1, 1, 2.
  for (int32_t k = 0; k < targetWidth; ++k, acc += static_cast<uint64_t>(sourceWidth))
    columns[k] = static_cast<uint32_t>(acc / static_cast<uint64_t>(targetWidth));
  const uint32_t* col = columns.data();
  // Starting at -1 makes sure the first target row is always gathered.
  int64_t previous = -1;
  for (int32_t j = 0; j < targetHeight; ++j) {
    // Rows map the same way, bottom to bottom, since both buffers are bottom first. The clamp
    // keeps the index below sourceHeight.
    int64_t row = static_cast<int64_t>(j) * sourceHeight / targetHeight;
    if (row > sourceHeight - 1) row = sourceHeight - 1;
    uint8_t* dst = out.data() + static_cast<size_t>(j) * rowBytes;
    if (row == previous) {
      // An enlarged picture repeats its rows: copy the row just made, with its padding.
      std::memcpy(dst, dst - rowBytes, rowBytes);
      continue;
    }
    previous = row;
    const uint8_t* src = source + static_cast<size_t>(row) * sw;
    for (int32_t k = 0; k < targetWidth; ++k) dst[k] = src[col[k]];
    std::memset(dst + targetWidth, 0, padding);
  }
  return out;
}

void ExpandDisplayRows(const uint8_t* buffer, int32_t width, int32_t height,
                       const uint32_t* colourTable, uint32_t* out, size_t outStride) {
  const size_t rowBytes = static_cast<size_t>(DisplayRowBytes(width));
  for (int32_t y = 0; y < height; ++y) {
    // Output row y reads buffer row height - 1 - y, turning bottom-first into top-first. Each byte
    // indexes the colour table, so the table needs 256 entries.
    const uint8_t* src = buffer + static_cast<size_t>(height - 1 - y) * rowBytes;
    uint32_t* dst = out + static_cast<size_t>(y) * outStride;
    for (int32_t x = 0; x < width; ++x) dst[x] = colourTable[src[x]];
  }
}

namespace {
// g_paletteMutex serialises every set and read of g_displayPalette.
std::mutex g_paletteMutex;
PaletteHandle g_displayPalette;
}  // namespace

void SetDisplayPalette(PaletteHandle palette) {
  std::lock_guard lock(g_paletteMutex);
  g_displayPalette = std::move(palette);
}

PaletteHandle DisplayPalette() {
  std::lock_guard lock(g_paletteMutex);
  return g_displayPalette;
}

}  // namespace pixavue
