#include "shell/info_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/alerts.h"
#include "core/picture.h"

namespace pixavue {

std::string DistanceScaleText(int32_t displayWidth, int32_t displayHeight, int32_t pictureWidth,
                              int32_t pictureHeight) {
  if (displayWidth <= 0 || displayHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
  const double dw = displayWidth, dh = displayHeight, pw = pictureWidth, ph = pictureHeight;
  const double distortion = (dw * ph) / (dh * pw);
  const double scale = std::max(dw / pw, dh / ph);
  char text[64];
  if (distortion > 0.998 && distortion < 1.001)
    std::snprintf(text, sizeof text, " 0.00, %5.2f", scale);
  else if (distortion < 1.0)
    std::snprintf(text, sizeof text, "%5.2f, %5.2f", 1.0 - 1.0 / distortion, scale);
  else
    std::snprintf(text, sizeof text, "%5.2f, %5.2f", distortion - 1.0, scale);
  return text;
}

std::string FieldText(const char* field, size_t size) {
  size_t length = strnlen(field, size);
  // Walk back over continuation bytes to the lead byte of the last sequence; drop the sequence
  // when it is shorter than its lead byte announces.
  size_t lead = length;
  while (lead > 0 && (static_cast<unsigned char>(field[lead - 1]) & 0xC0) == 0x80 &&
         length - lead < 3)
    --lead;
  if (lead > 0) {
    const auto byte = static_cast<unsigned char>(field[lead - 1]);
    size_t need = 0;
    if ((byte & 0xE0) == 0xC0) need = 2;
    else if ((byte & 0xF0) == 0xE0) need = 3;
    else if ((byte & 0xF8) == 0xF0) need = 4;
    if (need != 0 && length - (lead - 1) < need) length = lead - 1;
  }
  return std::string(field, length);
}

std::string InfoFileName(const std::string& fileNameText, const std::string& loadName) {
  // A full field (less a UTF-8 sequence cut in two) that begins the longer load name.
  constexpr size_t kFieldBytes = sizeof(PictureInfo{}.fileName);
  const bool cut = fileNameText.size() + 4 >= kFieldBytes && loadName.size() > fileNameText.size() &&
                   loadName.compare(0, fileNameText.size(), fileNameText) == 0;
  return BaseName(cut ? loadName : fileNameText);
}

}  // namespace pixavue
