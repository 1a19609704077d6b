// Targa writer. Layout as Truevision TGA 2.0 defines it: an 18-byte header, no image
// ID, no colour map, pixels as blue, green, red (image type 2) or one grey byte (type 3); the
// run-length forms are types 10 and 11, with packets that never cross a row end.
#include "formats/targa_writer.h"

#include <algorithm>
#include <vector>

#include "formats/reader.h"
#include "formats/writer.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "Targa Error";
constexpr int32_t kMaxPacket = 128;

// Writes the pixels x0 .. x0 + n - 1 of `row` as file bytes (grey: one byte, else blue,
// green, red) and returns the end.
inline uint8_t* PutPixels(const uint8_t* row, int32_t n, const uint8_t* lut, bool grey,
                          uint8_t* out) {
  if (grey) {
    for (int32_t i = 0; i < n; ++i) *out++ = lut[row[i]];
  } else {
    for (int32_t i = 0; i < n; ++i, out += 3) {
      const uint8_t* c = lut + 3 * row[i];
      out[0] = c[0];
      out[1] = c[1];
      out[2] = c[2];
    }
  }
  return out;
}

// One row in run-length packets. `runs` (one entry per pixel) receives, for every position,
// the length of the run of equal pixel values starting there, at most 128. Walking from the
// left, a run of 2 or more becomes a run packet (127 + n, one pixel); a run of 1 starts a raw
// packet (n - 1, n pixels) that takes the following positions while their runs are 1 too.
uint8_t* EncodeRow(const uint8_t* row, int32_t width, const uint8_t* lut, bool grey,
                   int32_t* runs, uint8_t* out) {
  runs[width - 1] = 1;
  for (int32_t x = width - 2; x >= 0; --x)
    runs[x] = row[x] == row[x + 1] ? runs[x + 1] + 1 : 1;
  int32_t x = 0;
  while (x < width) {
    const int32_t run = std::min(runs[x], kMaxPacket);
    if (run >= 2) {
      *out++ = static_cast<uint8_t>(127 + run);
      out = PutPixels(row + x, 1, lut, grey, out);
      x += run;
    } else {
      int32_t n = 1;
      while (x + n < width && n < kMaxPacket && runs[x + n] == 1) ++n;
      *out++ = static_cast<uint8_t>(n - 1);
      out = PutPixels(row + x, n, lut, grey, out);
      x += n;
    }
  }
  return out;
}

}  // namespace

int WriteTarga(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
               const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
               const Settings& options, int rle) {
  AtomicFile file(100000);
  if (!path || !pixels || width < 1 || height < 1 || width > kMaxPictureSide ||
      height > kMaxPictureSide) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  const int32_t k = std::clamp(colorCount, 1, 256);

  // Greyscale with "Grayscale" (the entries below the colour count become grey) or when those
  // entries are grey already; the grey level is the entry's red value.
  bool grey = options.saveColors == kSaveGrayscale;
  if (!grey) {
    grey = true;
    for (int32_t i = 0; i < k && grey; ++i) grey = red[i] == green[i] && green[i] == blue[i];
  }
  // Bytes of each palette entry as written: one grey byte, or blue, green, red.
  uint8_t lut[256 * 3];
  for (int i = 0; i < 256; ++i) {
    if (grey) {
      const bool greyed = options.saveColors == kSaveGrayscale && i < k;
      lut[i] = greyed ? GreyOf(red[i], green[i], blue[i]) : red[i];
    } else {
      lut[3 * i] = blue[i];
      lut[3 * i + 1] = green[i];
      lut[3 * i + 2] = red[i];
    }
  }
  const int type = (grey ? 3 : 2) + (rle ? 8 : 0);

  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }

  // Header (18 bytes, 16-bit words little-endian); descriptor 0: bottom-left origin.
  file.Put(0);  // ID length
  file.Put(0);  // colour map type
  file.Put(static_cast<uint8_t>(type));
  file.PutLE16(0);  // first colour map entry
  file.PutLE16(0);  // colour map length
  file.Put(0);      // colour map entry size
  file.PutLE16(0);  // x origin
  file.PutLE16(0);  // y origin
  file.PutLE16(static_cast<uint16_t>(width));
  file.PutLE16(static_cast<uint16_t>(height));
  file.Put(grey ? 8 : 24);
  file.Put(0);

  // Rows from the bottom of the picture (its last row) to the top. A packet row is at most one
  // header byte per pixel longer than the pixels.
  const size_t bytesPerPixel = grey ? 1 : 3;
  std::vector<uint8_t> out(static_cast<size_t>(width) * (bytesPerPixel + 1));
  std::vector<int32_t> runs(rle ? static_cast<size_t>(width) : 0);
  for (int32_t y = height - 1; y >= 0 && !file.Failed(); --y) {
    if (WriteStopped()) return kWriteStopped;
    const uint8_t* row = pixels + static_cast<size_t>(y) * width;
    uint8_t* end = rle ? EncodeRow(row, width, lut, grey, runs.data(), out.data())
                       : PutPixels(row, width, lut, grey, out.data());
    file.Write(out.data(), static_cast<size_t>(end - out.data()));
  }
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
