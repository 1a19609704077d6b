// PCX writer. Header and run-length coding as in ZSoft's PCX technical reference: a byte of
// 0xC0 or more is a repeat count (its low 6 bits) for the byte after it; every other byte
// stands for itself. Each plane's scan line is coded on its own.
#include "formats/pcx_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "formats/reader.h"
#include "formats/writer.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "PCX Save Error";
static_assert(std::is_same_v<decltype(&WritePCX), WriterFn>);

// Appends one scan line in run-length codes: runs of at most 63 equal bytes; a run longer than
// one, or a single byte of 192 or more, as (192 + count, byte); any other byte as itself.
uint8_t* EncodeLine(const uint8_t* line, size_t n, uint8_t* out) {
  size_t i = 0;
  while (i < n) {
    const uint8_t v = line[i];
    size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == v) ++run;
    if (run > 1 || v >= 0xC0) *out++ = static_cast<uint8_t>(0xC0 + run);
    *out++ = v;
    i += run;
  }
  return out;
}

// Splits one row of pixel values into `planes` 1-bit scan lines of `bpl` bytes: bit p of a
// pixel goes to plane p, first pixel in the most significant bit; pixels past the end are 0.
void SplitPlanes(const uint8_t* row, int32_t width, int planes, size_t bpl, uint8_t* lines) {
  std::memset(lines, 0, static_cast<size_t>(planes) * bpl);
  int32_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight pixels at a time: bit p of every byte, gathered by one multiplication into the
    // top byte with the first pixel (the lowest byte) in its most significant bit.
    for (; x + 8 <= width; x += 8) {
      uint64_t v;
      std::memcpy(&v, row + x, 8);
      uint8_t* at = lines + (x >> 3);
      for (int p = 0; p < planes; ++p, at += bpl)
        *at = static_cast<uint8_t>((((v >> p) & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
    }
  }
  for (; x < width; ++x) {
    const uint8_t v = row[x];
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    uint8_t* at = lines + (x >> 3);
    for (int p = 0; p < planes; ++p, at += bpl)
      if (v & (1 << p)) *at |= mask;
  }
}

}  // namespace

int WritePCX(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             const Settings& /*options*/) {
  AtomicFile file(50000);
  if (!path || !pixels || width < 1 || height < 1 || width > kMaxPictureSide ||
      height > kMaxPictureSide) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  const int32_t k = std::clamp(colorCount, 1, 256);
  int bits = 1, planes;
  if (k > 16) {
    bits = 8;
    planes = 1;
  } else if (k > 8) {
    planes = 4;
  } else if (k > 4) {
    planes = 3;
  } else if (k > 2) {
    planes = 2;
  } else {
    planes = 1;
  }
  const size_t bpl = (static_cast<size_t>(width) * bits + 7) / 8;

  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }

  // Header (128 bytes, 16-bit words little-endian). The resolution fields hold the picture's
  // size.
  file.Put(10);  // manufacturer
  file.Put(5);   // version 3.0 with a palette
  file.Put(1);   // run-length encoding
  file.Put(static_cast<uint8_t>(bits));
  file.PutLE16(0);
  file.PutLE16(0);
  file.PutLE16(static_cast<uint16_t>(width - 1));
  file.PutLE16(static_cast<uint16_t>(height - 1));
  file.PutLE16(static_cast<uint16_t>(width));
  file.PutLE16(static_cast<uint16_t>(height));
  for (int i = 0; i < 16; ++i) {
    const bool used = i < k;
    file.Put(used ? red[i] : 255);
    file.Put(used ? green[i] : 255);
    file.Put(used ? blue[i] : 255);
  }
  file.Put(0);  // reserved
  file.Put(static_cast<uint8_t>(planes));
  file.PutLE16(static_cast<uint16_t>(bpl));
  file.PutLE16(1);  // palette information
  for (int i = 0; i < 58; ++i) file.Put(0);

  // One row at a time: the planes' scan lines, then their codes (at most 2 bytes per byte).
  const size_t lineBytes = static_cast<size_t>(planes) * bpl;
  std::vector<uint8_t> lines(bits == 1 ? lineBytes : 0);
  std::vector<uint8_t> codes(2 * lineBytes);
  for (int32_t y = 0; y < height && !file.Failed(); ++y) {
    if (WriteStopped()) return kWriteStopped;
    const uint8_t* row = pixels + static_cast<size_t>(y) * width;
    uint8_t* end = codes.data();
    if (bits == 8) {
      end = EncodeLine(row, bpl, end);
    } else {
      SplitPlanes(row, width, planes, bpl, lines.data());
      for (int p = 0; p < planes; ++p) end = EncodeLine(lines.data() + p * bpl, bpl, end);
    }
    file.Write(codes.data(), static_cast<size_t>(end - codes.data()));
  }

  // 256-colour map after the image data.
  if (bits == 8) {
    file.Put(12);
    for (int i = 0; i < 256; ++i) {
      const bool used = i < k;
      file.Put(used ? red[i] : 255);
      file.Put(used ? green[i] : 255);
      file.Put(used ? blue[i] : 255);
    }
  }
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
