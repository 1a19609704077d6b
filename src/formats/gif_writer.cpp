// GIF writer. File layout as GIF87a defines it: signature, logical screen descriptor with the
// global colour map, one image descriptor (no local map, not interlaced), the LZW minimum code
// size, the data sub-blocks, a zero-length block and the trailer ';'.
#include "formats/gif_writer.h"

#include <algorithm>
#include <cstring>

#include "formats/lzw.h"
#include "formats/reader.h"
#include "formats/writer.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "GIF Error";
constexpr size_t kOutputBufferSize = 20001;
constexpr int32_t kMaxSide = 65535;  // 16-bit fields of the descriptors

// The file's colour map after merging: picture index -> file index, and the distinct colours.
struct MergedColors {
  uint8_t map[256] = {};
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
  int count = 0;
};

// Each picture entry takes the file index of the first earlier entry of the same colour, or the
// next new file index.
void MergeColors(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int colors,
                 MergedColors& out) {
  for (int n = 0; n < colors; ++n) {
    int m = 0;
    while (m < n && !(red[m] == red[n] && green[m] == green[n] && blue[m] == blue[n])) ++m;
    if (m < n) {
      out.map[n] = out.map[m];
      continue;
    }
    const int k = out.count++;
    out.map[n] = static_cast<uint8_t>(k);
    out.red[k] = red[n];
    out.green[k] = green[n];
    out.blue[k] = blue[n];
  }
}

// Each sub-block (254 bytes of codes, a few rows' worth at most) is also the encoder's stop
// check.
bool WriteToFile(void* context, const uint8_t* bytes, size_t size) {
  AtomicFile& file = *static_cast<AtomicFile*>(context);
  file.Write(bytes, size);
  return !file.Failed() && !WriteStopped();
}

}  // namespace

int WriteGIF(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             const Settings& options) {
  AtomicFile file(kOutputBufferSize);
  if (!path || !pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }

  static constexpr uint8_t kBlackWhite[2] = {0, 255};
  int colors = std::clamp(colorCount, 1, 256);
  if (options.saveColors == kSaveBwDithered) {
    red = green = blue = kBlackWhite;
    colors = 2;
  }
  MergedColors merged;
  MergeColors(red, green, blue, colors, merged);
  int bits = 1;
  while ((1 << bits) < merged.count) ++bits;
  const int mapSize = 1 << bits;

  // Header and logical screen descriptor: global map, 8 bits of colour resolution, not sorted.
  file.Write("GIF87a", 6);
  file.PutLE16(static_cast<uint16_t>(width));
  file.PutLE16(static_cast<uint16_t>(height));
  file.Put(static_cast<uint8_t>(0xF0 | (bits - 1)));
  file.Put(0);  // background index
  file.Put(0);  // aspect ratio
  const bool grey = options.saveColors == kSaveGrayscale;
  for (int i = 0; i < mapSize; ++i) {
    if (grey) {
      const uint8_t g = GreyOf(merged.red[i], merged.green[i], merged.blue[i]);
      const uint8_t entry[3] = {g, g, g};
      file.Write(entry, 3);
    } else {
      const uint8_t entry[3] = {merged.red[i], merged.green[i], merged.blue[i]};
      file.Write(entry, 3);
    }
  }

  // Image descriptor at 0, 0, no local map, not interlaced.
  file.Put(',');
  file.PutLE16(0);
  file.PutLE16(0);
  file.PutLE16(static_cast<uint16_t>(width));
  file.PutLE16(static_cast<uint16_t>(height));
  file.Put(0);

  const int minCodeSize = std::max(bits, 2);
  file.Put(static_cast<uint8_t>(minCodeSize));
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (EncodeGifLzw(pixels, count, merged.map, minCodeSize, WriteToFile, &file)) {
    file.Put(0);
    file.Put(';');
  } else if (!file.Failed()) {
    return kWriteStopped;
  }
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
