/*
 * Enforces the picture size limit and the claimed-data check that readers apply before allocating.
 * PictureSizeOk is the plain test. CheckPictureSize and CheckClaimedData repeat their tests and
 * report a refusal through Refuse. AllocatePicture relies on PictureSizeOk to bound the byte count
 * it passes to CheckSwapperSpace.
 */
#include "core/picture_size.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "core/alerts.h"

namespace pixavue {

namespace {
std::atomic<int64_t> g_pixelLimit{kMaxPicturePixels};
}

int64_t PixelLimit() { return g_pixelLimit.load(std::memory_order_relaxed); }

void SetPixelLimit(int64_t maxPixels) {
  // Zero or a negative value restores the default, so SetPixelLimit(0) gives 128 << 20 = 134217728
  // pixels.
  g_pixelLimit.store(maxPixels > 0 ? maxPixels : kMaxPicturePixels, std::memory_order_relaxed);
}

bool PictureSizeOk(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return false;
  if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
  // Each side is at most 32768 here, so the product is at most 2^30 and cannot overflow.
  return width * height <= PixelLimit();
}

namespace {
// A reader's refusal: in its error box, or in the viewer alert when it has no title.
void Refuse(const char* errorTitle, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Refuse(const char* errorTitle, const char* format, ...) {
  char text[513];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (errorTitle) {
    ReaderError(errorTitle, "%s", text);
  } else {
    ReaderAlert("%s", text);
  }
}
}  // namespace

bool CheckPictureSize(int64_t width, int64_t height, const char* errorTitle) {
  if (PictureSizeOk(width, height)) return true;
  if (width < 1 || height < 1) {
    Refuse(errorTitle, "Invalid picture size: %lld x %lld", static_cast<long long>(width),
           static_cast<long long>(height));
  } else {
    Refuse(errorTitle,
           "Picture too large: %lld x %lld pixels (the limit is %lld a side and %lld pixels)",
           static_cast<long long>(width), static_cast<long long>(height),
           static_cast<long long>(kMaxPictureSide), static_cast<long long>(PixelLimit()));
  }
  return false;
}

Block AllocatePicture(int64_t width, int64_t height, int bytesPerPixel) {
  Block block;
  if (!PictureSizeOk(width, height) || bytesPerPixel < 1 || bytesPerPixel > 8) return block;
  // The size cannot overflow: at most 2^30 pixels times 8 bytes is 2^33. The returned error is
  // dropped, and a failed allocation leaves the block empty.
  CheckSwapperSpace(block, static_cast<size_t>(width * height * bytesPerPixel));
  return block;
}

bool ClaimPlausible(uint64_t availableBytes, uint64_t claimedBytes, uint64_t maxRatio) {
  // Claims of up to 1,048,576 bytes pass even against an empty file.
  if (claimedBytes <= kClaimAlwaysAllowed) return true;
  // A ratio of zero counts as one, so the claim must then fit in the available bytes.
  if (maxRatio == 0) maxRatio = 1;
  // availableBytes * maxRatio without overflow.
  if (availableBytes > UINT64_MAX / maxRatio) return true;
  // For example, 1,000,000 available bytes at ratio 8 accept claims of up to 8,000,000 bytes.
  return claimedBytes <= availableBytes * maxRatio;
}

bool CheckClaimedData(uint64_t availableBytes, uint64_t claimedBytes, uint64_t maxRatio,
                      int64_t width, int64_t height, const char* errorTitle) {
  if (ClaimPlausible(availableBytes, claimedBytes, maxRatio)) return true;
  Refuse(errorTitle, "File too short for a %lld x %lld picture (%llu bytes of data)",
         static_cast<long long>(width), static_cast<long long>(height),
         static_cast<unsigned long long>(availableBytes));
  return false;
}

}  // namespace pixavue
