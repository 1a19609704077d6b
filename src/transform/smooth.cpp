#include "transform/smooth.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "color/order_palette.h"
#include "color/quantize.h"
#include "core/menu_states.h"
#include "core/alerts.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

// One source row expanded through the palette into three planes.
struct ExpandedRow {
  int32_t row = -1;
  std::vector<uint8_t> plane[3];
};

// The rows a filter reads, expanded once each: row r lives in slot r mod 3, so the previous,
// current and next row of any y occupy different slots (or are the same row at an edge).
class RowCache {
 public:
  RowCache(const uint8_t* pixels, int32_t width, const uint8_t* red, const uint8_t* green,
           const uint8_t* blue)
      : pixels_(pixels), width_(static_cast<size_t>(width)), palette_{red, green, blue} {
    for (ExpandedRow& slot : slots_)
      for (auto& plane : slot.plane) plane.resize(width_);
  }
  const ExpandedRow& Get(int32_t row) {
    ExpandedRow& slot = slots_[row % 3];
    if (slot.row != row) {
      const uint8_t* src = pixels_ + static_cast<size_t>(row) * width_;
      for (int c = 0; c < 3; ++c) {
        const uint8_t* lut = palette_[c];
        uint8_t* dst = slot.plane[c].data();
        for (size_t x = 0; x < width_; ++x) dst[x] = lut[src[x]];
      }
      slot.row = row;
    }
    return slot;
  }

 private:
  const uint8_t* pixels_;
  size_t width_;
  const uint8_t* palette_[3];
  ExpandedRow slots_[3];
};

// The weighted 3 x 3 filter: trunc((100 - F) / 100 x S / 9 + F / 100 x centre) is computed as
// ((100 - F) x S + 9 x F x centre) / 900 in integers, which is the formula's exact value. In
// floating point the two terms can land a hair below a whole number (F = 17 on white gives
// 254.99999999999997), and the truncation would then darken a uniform area by one step.
bool SmoothNine(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* red,
                const uint8_t* green, const uint8_t* blue, int factor, uint8_t* rgb) {
  const int sumWeight = 100 - factor;
  const int centreWeight = 9 * factor;
  const size_t w = static_cast<size_t>(width);
  RowCache cache(pixels, width, red, green, blue);
  std::vector<uint16_t> columns[3];
  for (auto& c : columns) c.resize(w);
  for (int32_t y = 0; y < height; ++y) {
    if (LoadCancelled()) return false;
    const ExpandedRow& above = cache.Get(y > 0 ? y - 1 : 0);
    const ExpandedRow& below = cache.Get(y + 1 < height ? y + 1 : height - 1);
    const ExpandedRow& row = cache.Get(y);
    uint8_t* out = rgb + static_cast<size_t>(y) * w * 3;
    for (int c = 0; c < 3; ++c) {
      uint16_t* col = columns[c].data();
      const uint8_t* a = above.plane[c].data();
      const uint8_t* m = row.plane[c].data();
      const uint8_t* b = below.plane[c].data();
      for (size_t x = 0; x < w; ++x) col[x] = static_cast<uint16_t>(a[x] + m[x] + b[x]);
      for (size_t x = 0; x < w; ++x) {
        const size_t left = x > 0 ? x - 1 : 0;
        const size_t right = x + 1 < w ? x + 1 : w - 1;
        const int s = col[left] + col[x] + col[right];
        out[3 * x + c] = static_cast<uint8_t>((sumWeight * s + centreWeight * m[x]) / 900);
      }
    }
  }
  return true;
}

// The 2 x 2 mean of the pixel, its left neighbour and the two above them in buffer order.
bool SmoothFour(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* red,
                const uint8_t* green, const uint8_t* blue, uint8_t* rgb) {
  const size_t w = static_cast<size_t>(width);
  RowCache cache(pixels, width, red, green, blue);
  for (int32_t y = 0; y < height; ++y) {
    if (LoadCancelled()) return false;
    const ExpandedRow& previous = cache.Get(y > 0 ? y - 1 : 0);
    const ExpandedRow& row = cache.Get(y);
    uint8_t* out = rgb + static_cast<size_t>(y) * w * 3;
    for (int c = 0; c < 3; ++c) {
      const uint8_t* p = previous.plane[c].data();
      const uint8_t* m = row.plane[c].data();
      out[c] = static_cast<uint8_t>((2 * p[0] + 2 * m[0]) >> 2);
      for (size_t x = 1; x < w; ++x)
        out[3 * x + c] = static_cast<uint8_t>((p[x - 1] + p[x] + m[x - 1] + m[x]) >> 2);
    }
  }
  return true;
}

}  // namespace

SmoothingChoice& LastSmoothingChoice() {
  static SmoothingChoice choice;
  return choice;
}

bool SmoothToRgb(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* red,
                 const uint8_t* green, const uint8_t* blue, int factor, uint8_t* rgb) {
  if (!pixels || width <= 0 || height <= 0) return false;
  if (factor == kSmoothTwoByTwo) return SmoothFour(pixels, width, height, red, green, blue, rgb);
  factor = std::clamp(factor, 0, 100);
  return SmoothNine(pixels, width, height, red, green, blue, factor, rgb);
}

SmoothStatus SmoothPicture(const uint8_t* pixels, int32_t width, int32_t height,
                           const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                           int factor, const Settings& options, SmoothedPicture& out) {
  if (!pixels || width <= 0 || height <= 0) return SmoothStatus::kNoPicture;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  Block rgb;
  if (CheckSwapperSpace(rgb, count * 3) != 0) {
    ViewerAlert("Unable to malloc in Smoothing");
    return SmoothStatus::kNoMemory;
  }
  if (!SmoothToRgb(pixels, width, height, red, green, blue, factor, rgb.data()))
    return SmoothStatus::kStopped;
  SmoothedPicture result;
  if (QuantizeTrueColor(rgb.data(), width, height, 256, result.red, result.green, result.blue,
                        result.pixels, kDitherQuick, options) != 0 ||
      !result.pixels)
    return SmoothStatus::kStopped;
  rgb.Reset();
  if (OrderPalette(result.pixels.data(), result.red, result.green, result.blue, width, height,
                   &result.colorCount, options) != 0)
    return SmoothStatus::kStopped;
  out = std::move(result);
  return SmoothStatus::kDone;
}

SmoothStatus SmoothCurrentPicture(int factor, const Settings& options) {
  g_loadCancel = false;
  if (!g_picture.pixels || g_picture.width <= 0 || g_picture.height <= 0)
    return SmoothStatus::kNoPicture;
  Platform& platform = CurrentPlatform();
  g_loading = true;
  const std::string title = platform.StatusTitle();
  SetStatusTitle("Doing Smooth");
  platform.SetMenuState(kMenuBusy);

  // The busy menus keep every other change of the picture away, so it is read without a lock;
  // the result is swapped in under the picture mutex (the save worker copies under it).
  SmoothedPicture smoothed;
  const SmoothStatus status =
      SmoothPicture(g_picture.pixels.data(), g_picture.width, g_picture.height, g_picture.red,
                    g_picture.green, g_picture.blue, factor, options, smoothed);
  if (status == SmoothStatus::kDone) {
    std::lock_guard lock(PictureMutex());
    g_picture.pixels = std::move(smoothed.pixels);
    std::memcpy(g_picture.red, smoothed.red, 256);
    std::memcpy(g_picture.green, smoothed.green, 256);
    std::memcpy(g_picture.blue, smoothed.blue, 256);
    g_picture.colorCount = smoothed.colorCount;
  }

  SetStatusTitle(title);
  platform.SetMenuState(kMenuIdle);
  g_loading = false;
  return status;
}

bool StartSmoothing(int factor, std::function<void(SmoothStatus)> finished) {
  std::shared_ptr<const Settings> options = SettingsSnapshot();
  const bool started = g_smoothingSlot.Start([factor, finished, options](WorkerControl&) {
    const SmoothStatus status = SmoothCurrentPicture(factor, *options);
    if (finished) finished(status);
  });
  if (started) g_smoothingSlot.SetPriority(PriorityClass::Regular, -1);
  return started;
}

}  // namespace pixavue
