#include "formats/reader.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "color/quantize.h"
#include "settings/settings.h"
#include "core/alerts.h"

namespace pixavue {

namespace {
std::atomic<int64_t> g_pixelLimit{kMaxPicturePixels};
}

int64_t PixelLimit() { return g_pixelLimit.load(std::memory_order_relaxed); }

void SetPixelLimit(int64_t maxPixels) {
  g_pixelLimit.store(maxPixels > 0 ? maxPixels : kMaxPicturePixels, std::memory_order_relaxed);
}

bool PictureSizeOk(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return false;
  if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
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
  CheckSwapperSpace(block, static_cast<size_t>(width * height * bytesPerPixel));
  return block;
}

bool ClaimPlausible(uint64_t availableBytes, uint64_t claimedBytes, uint64_t maxRatio) {
  if (claimedBytes <= kClaimAlwaysAllowed) return true;
  if (maxRatio == 0) maxRatio = 1;
  // availableBytes * maxRatio without overflow.
  if (availableBytes > UINT64_MAX / maxRatio) return true;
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

void SetNote(PictureInfo& info, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(info.note, sizeof info.note, format, args);
  va_end(args);
}

void SetFileNameText(PictureInfo& info, const char* path, bool baseNameOnly) {
  std::string text = baseNameOnly ? BaseName(path) : std::string(path);
  CopyText(info.fileName, text);
}

void SetResolutionText(PictureInfo& info, int32_t width, int32_t height) {
  SetText(info.resolution, "%d x %d", width, height);
}

namespace {
// The message text of a reader box (at most 512 characters).
std::string FormatMessage(const char* format, va_list args) {
  char text[513];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}
}  // namespace

void ReaderError(const char* title, const char* format, ...) {
  if (!g_warnings.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatMessage(format, args);
  va_end(args);
  ErrorBox(title, text);
}

void ReaderAlert(const char* format, ...) {
  if (!g_warnings.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatMessage(format, args);
  va_end(args);
  ViewerAlert("%s", text.c_str());
}

void ReaderFatal(const char* text) {
  if (g_warnings.load(std::memory_order_relaxed)) FatalAlert(text);
}

RowProgress::RowProgress(const char* format, int64_t total)
    : format_(format), total_(total > 0 ? total : 1), enabled_(g_settings.showLoadProgress != 0) {}

void RowProgress::Row(int64_t done) {
  if (!enabled_) return;
  int percent = static_cast<int>(done * 100 / total_);
  if (percent % 5 == 0 && percent != lastShown_) {
    lastShown_ = percent;
    SetStatusTitleF(format_, percent);
  }
}

void ShowProgress(const char* format, int percent) {
  if (g_settings.showLoadProgress) SetStatusTitleF(format, percent);
}

Block ReduceTrueColor(Block& rgb, int32_t width, int32_t height, uint8_t* red, uint8_t* green,
                      uint8_t* blue, int32_t method, const char* phaseText) {
  if (phaseText) SetStatusTitle(phaseText);
  Block indices;
  QuantizeTrueColor(rgb.data(), width, height, 256, red, green, blue, indices, method);
  rgb.Reset();
  return indices;
}

}  // namespace pixavue
