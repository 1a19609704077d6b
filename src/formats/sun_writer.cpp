// Sun raster writer. Layout of Sun's rasterfile.h: eight big-endian 32-bit header words (magic,
// width, height, depth, data length, type, map type, map length), the colour map as all red,
// then all green, then all blue bytes, and rows padded to a multiple of 16 bits.
#include "formats/sun_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/reader.h"
#include "formats/writer.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "SUN Save Error";
constexpr uint32_t kMagic = 0x59A66A95;
constexpr uint32_t kTypeStandard = 1;
constexpr uint32_t kMapRgb = 1;

}  // namespace

int WriteSunRaster(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                   const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                   int32_t colorCount, int colorChoice, int /*unused*/) {
  AtomicFile file(50000);
  if (!path || !pixels || width < 1 || height < 1 || width > kMaxPictureSide ||
      height > kMaxPictureSide) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  const int32_t k = std::clamp(colorCount, 1, 256);
  const int depth = (colorChoice == kSaveBwDithered || k <= 2) ? 1 : 8;
  size_t rowLength = depth == 8 ? static_cast<size_t>(width) : (static_cast<size_t>(width) + 7) / 8;
  rowLength += rowLength & 1;  // rows end on a 16-bit boundary

  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }

  file.PutBE32(kMagic);
  file.PutBE32(static_cast<uint32_t>(width));
  file.PutBE32(static_cast<uint32_t>(height));
  file.PutBE32(static_cast<uint32_t>(depth));
  file.PutBE32(static_cast<uint32_t>(rowLength * static_cast<size_t>(height)));
  file.PutBE32(kTypeStandard);
  file.PutBE32(depth == 8 ? kMapRgb : 0);
  file.PutBE32(depth == 8 ? static_cast<uint32_t>(3 * k) : 0);
  if (depth == 8) {
    if (colorChoice == kSaveGrayscale) {
      std::vector<uint8_t> grey(static_cast<size_t>(k));
      for (int32_t i = 0; i < k; ++i) grey[i] = GreyOf(red[i], green[i], blue[i]);
      for (int run = 0; run < 3; ++run) file.Write(grey.data(), grey.size());
    } else {
      file.Write(red, static_cast<size_t>(k));
      file.Write(green, static_cast<size_t>(k));
      file.Write(blue, static_cast<size_t>(k));
    }
  }

  std::vector<uint8_t> row(rowLength, 0);
  for (int32_t y = 0; y < height && !file.Failed(); ++y) {
    if (WriteStopped()) return kWriteStopped;
    const uint8_t* p = pixels + static_cast<size_t>(y) * width;
    if (depth == 8) {
      std::memcpy(row.data(), p, static_cast<size_t>(width));
    } else {
      // 8 pixels a byte, first pixel in the most significant bit, a set bit for pixel value 0
      // (black); the bits after the last pixel and the pad byte are 0.
      std::fill(row.begin(), row.end(), 0);
      for (int32_t x = 0; x < width; ++x)
        if (p[x] == 0) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    file.Write(row.data(), row.size());
  }
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
