/*
 * Resizes the current 8-bit index picture by nearest neighbour and works out the target size of
 * every fixed resize command. ResizePicture checks the request, refuses sizes over the limit
 * before allocating, builds a column table when the width changes, then lets Resample fill the new
 * rows. ResizeCurrentPicture swaps the result into g_picture under the picture mutex. Each failure
 * is reported once through the viewer alert, with the text from ResizeFailureText.
 */
#include "transform/resize.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "core/alerts.h"
#include "core/picture.h"
#include "core/picture_size.h"

namespace pixavue {

namespace {

// The two texts differ only in the final period. The column-map one is also written into the
// picture's note.
constexpr const char* kNoBufferText = "Unable to allocate enough memory for resizing, sorry.";
constexpr const char* kNoColumnMapText = "Unable to allocate enough memory for resizing, sorry";

ResizeStatus Fail(ResizeStatus status, int32_t newWidth, int32_t newHeight) {
  ViewerAlert("%s", ResizeFailureText(status, newWidth, newHeight).c_str());
  return status;
}

// Source row for output row j is (j x height) / newHeight. Enlarging 2 rows to 4 gives source rows
// 0, 0, 1, 1, so output rows 1 and 3 are copies of the row just built.
void Resample(const uint8_t* src, size_t width, size_t height, uint8_t* dst, size_t newWidth,
              size_t newHeight, const uint32_t* columns) {
  const uint8_t* lastSource = nullptr;
  uint8_t* lastRow = nullptr;
  for (size_t j = 0; j < newHeight; ++j) {
    const uint8_t* row = src + (j * height / newHeight) * width;
    uint8_t* out = dst + j * newWidth;
    if (row == lastSource) {
      // Enlarging repeats source rows: copy the row just made.
      std::memcpy(out, lastRow, newWidth);
    } else if (columns) {
      for (size_t i = 0; i < newWidth; ++i) out[i] = row[columns[i]];
    } else {
      // A null column table means the width is unchanged, so each row is copied whole.
      std::memcpy(out, row, newWidth);  // same width: the columns map to themselves
    }
    lastSource = row;
    lastRow = out;
  }
}

}  // namespace

std::string ResizeFailureText(ResizeStatus status, int32_t newWidth, int32_t newHeight) {
  switch (status) {
    case ResizeStatus::kResized:
    case ResizeStatus::kUnchanged:
      return {};
    case ResizeStatus::kTooLarge: {
      char text[160];
      std::snprintf(text, sizeof text,
                    "Picture too large: %d x %d pixels (the limit is %lld a side and %lld pixels)",
                    newWidth, newHeight, static_cast<long long>(kMaxPictureSide),
                    static_cast<long long>(PixelLimit()));
      return text;
    }
    case ResizeStatus::kNoColumnMap:
      return kNoColumnMapText;
    case ResizeStatus::kNoMemory:
    default:
      return kNoBufferText;
  }
}

Block ResizePicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t newWidth,
                    int32_t newHeight, ResizeStatus* status) {
  ResizeStatus dummy;
  // Callers that pass no status still get a valid reference to write to.
  ResizeStatus& result = status ? *status : dummy;
  Block out;
  // An unchanged size is tested first, even before the pixels and sides are checked, and it
  // allocates nothing.
  if (newWidth == width && newHeight == height) {
    result = ResizeStatus::kUnchanged;
    return out;
  }
  if (!pixels || width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0) {
    // A side of zero (halving a picture one pixel wide) is an empty request, which the
    // allocation refuses.
    result = Fail(ResizeStatus::kNoMemory, newWidth, newHeight);
    return out;
  }
  // The size limit is checked before any allocation, so an oversized request costs no memory.
  if (!PictureSizeOk(newWidth, newHeight)) {
    result = Fail(ResizeStatus::kTooLarge, newWidth, newHeight);
    return out;
  }
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t nw = static_cast<size_t>(newWidth), nh = static_cast<size_t>(newHeight);
  if (CheckSwapperSpace(out, nw * nh, BlockFill::kUninitialized) != 0) {
    result = Fail(ResizeStatus::kNoMemory, newWidth, newHeight);
    return out;
  }
  std::unique_ptr<uint32_t[]> columns;
  // The column table is needed only when the width changes.
  if (nw != w) {
    columns.reset(new (std::nothrow) uint32_t[nw]);
    if (!columns) {
      // The output buffer is released, so a failure always returns an empty block.
      out.Reset();
      result = Fail(ResizeStatus::kNoColumnMap, newWidth, newHeight);
      return out;
    }
    // columns[i] = (i x w) / nw, kept as quotient and remainder of a running sum.
    const size_t step = w / nw, extra = w % nw;
    size_t q = 0, r = 0;
    for (size_t i = 0; i < nw; ++i) {
      columns[i] = static_cast<uint32_t>(q);
      q += step;
      r += extra;
      if (r >= nw) {
        r -= nw;
        ++q;
      }
    }
  }
  Resample(pixels, w, h, out.data(), nw, nh, columns.get());
  result = ResizeStatus::kResized;
  return out;
}

ResizeStatus ResizeCurrentPicture(int32_t newWidth, int32_t newHeight) {
  ResizeStatus status;
  Block resized = ResizePicture(g_picture.pixels.data(), g_picture.width, g_picture.height,
                                newWidth, newHeight, &status);
  // ResizePicture has already alerted the user; this also leaves the reason in the picture's note.
  if (status == ResizeStatus::kNoColumnMap) SetText(g_picture.info.note, "%s", kNoColumnMapText);
  if (status != ResizeStatus::kResized) return status;
  // The resampling ran outside the lock, which is taken only to swap the pixels and the size.
  std::lock_guard lock(PictureMutex());
  g_picture.pixels = std::move(resized);
  g_picture.width = newWidth;
  g_picture.height = newHeight;
  SetText(g_picture.info.resolution, "%d x %d", newWidth, newHeight);
  return status;
}

PictureSize FitToScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
  // A side of zero or less is returned unchanged.
  if (width <= 0 || height <= 0) return {width, height};
  const double sw = static_cast<double>(screenWidth) / width;
  const double sh = static_cast<double>(screenHeight) / height;
  // The smaller ratio keeps both sides within the screen. 300 x 100 on 640 x 480: 640 / 300 is
  // about 2.133 and 480 / 100 is 4.8, so the result is 640 x 213.
  const double scale = sw < sh ? sw : sh;
  return {static_cast<int32_t>(width * scale), static_cast<int32_t>(height * scale)};
}

PictureSize ResizeCommandSize(FixedResize resize, int32_t width, int32_t height,
                              int32_t displayWidth, int32_t displayHeight) {
  switch (resize) {
    case FixedResize::kDouble: return {2 * width, 2 * height};
    // Integer division can give 0 (halving a picture one pixel wide), which ResizePicture then
    // refuses as kNoMemory.
    case FixedResize::kHalf: return {width / 2, height / 2};
    case FixedResize::kTriple: return {3 * width, 3 * height};
    case FixedResize::kThird: return {width / 3, height / 3};
    case FixedResize::kTimes4: return {4 * width, 4 * height};
    case FixedResize::kFourth: return {width / 4, height / 4};
    case FixedResize::kPlus10:
      // Each side is truncated: 15 x 1.1 = 16.5 becomes 16.
      return {static_cast<int32_t>(width * 1.1), static_cast<int32_t>(height * 1.1)};
    case FixedResize::kMinus10:
      return {static_cast<int32_t>(width * 0.9), static_cast<int32_t>(height * 0.9)};
    case FixedResize::kFit640: return FitToScreen(width, height, 640, 480);
    case FixedResize::kFit800: return FitToScreen(width, height, 800, 600);
    case FixedResize::kFit1024: return FitToScreen(width, height, 1024, 768);
    // The displayed size is taken as it is, without the aspect fitting that the FitToScreen cases
    // do.
    case FixedResize::kFitDisplayed: return {displayWidth, displayHeight};
  }
  // Reached only for a value outside the enumerators, which resizes to the current size.
  return {width, height};
}

const char* ResizeLogText(FixedResize resize) {
  switch (resize) {
    case FixedResize::kDouble: return "Image Doubled";
    case FixedResize::kHalf: return "Image Halved";
    case FixedResize::kTriple: return "Image Tripled";
    case FixedResize::kThird: return "Image Resized One Third";
    case FixedResize::kTimes4: return "Image Times 4";
    case FixedResize::kFourth: return "Image Resized One Fourth";
    case FixedResize::kPlus10: return "Image Resized +10%";
    case FixedResize::kMinus10: return "Image Resized -10%";
    case FixedResize::kFit640: return "Image fits a 640 x 480 screen";
    case FixedResize::kFit800: return "Image fits a 800 x 600 screen";
    case FixedResize::kFit1024: return "Image fits a 1024 x 768 screen";
    case FixedResize::kFitDisplayed: return "Image fits current screen";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace pixavue
