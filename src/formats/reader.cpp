/*
 * Shared reader helpers: text setters that fill PictureInfo fields, title-bar progress shown only
 * when the load options enable it, and the hand-off that quantizes a true-colour buffer to a
 * palette of 256 and frees the RGB data.
 */
#include "formats/reader.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "color/quantize.h"
#include "settings/settings.h"
#include "core/alerts.h"

namespace pixavue {

void SetNote(PictureInfo& info, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a long note to the buffer size and always ends it with a terminator.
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

RowProgress::RowProgress(const char* format, int64_t total, const Settings& options)
    : format_(format), total_(total > 0 ? total : 1), enabled_(options.showLoadProgress != 0) {}

void RowProgress::Row(int64_t done) {
  if (!enabled_) return;
  int percent = static_cast<int>(done * 100 / total_);
  // lastShown_ suppresses repeats: with 200 rows, done 10 and done 11 both give 5 percent, but
  // only the first is shown.
  if (percent % 5 == 0 && percent != lastShown_) {
    lastShown_ = percent;
    SetStatusTitleF(format_, percent);
  }
}

void ShowProgress(const Settings& options, const char* format, int percent) {
  if (options.showLoadProgress) SetStatusTitleF(format, percent);
}

Block ReduceTrueColor(Block& rgb, int32_t width, int32_t height, uint8_t* red, uint8_t* green,
                      uint8_t* blue, int32_t method, const char* phaseText,
                      const Settings& options) {
  if (phaseText) SetStatusTitle(phaseText);
  Block indices;
  QuantizeTrueColor(rgb.data(), width, height, 256, red, green, blue, indices, method, options);
  // The RGB buffer is released whether or not quantizing succeeded.
  rgb.Reset();
  return indices;
}

}  // namespace pixavue
