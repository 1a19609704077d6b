#include "formats/pcx_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "settings/settings.h"
#include "core/alerts.h"

namespace pixavue {

namespace {

constexpr size_t kRefillSize = 50000;
constexpr uint64_t kBestRunRatio = 32;
constexpr uint8_t kColorMapSignature = 12;

// ZSoft PCX header (128 bytes, 16-bit words little-endian).
constexpr size_t kHeaderSize = 128;
constexpr size_t kManufacturer = 0, kEncoding = 2, kBitsPerPixel = 3, kXmin = 4, kYmin = 6,
                 kXmax = 8, kYmax = 10, kHeaderPalette = 16, kPlanes = 65, kBytesPerLine = 66;

bool CombinationAccepted(int bits, int planes) {
  if (bits == 1) return planes >= 1 && planes <= 4;
  if (bits == 2 || bits == 4) return planes == 1 || planes == 3;  // 3 planes fail on the first row
  if (bits == 8) return planes == 1 || planes == 3;
  return false;
}

void GreyPalette(uint8_t* red, uint8_t* green, uint8_t* blue) {
  for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
}

// Unpacks one plane of 1, 2, 4 or 8 bits per pixel, leftmost pixel in the high bits.
void UnpackPacked(const uint8_t* line, uint8_t* out, int32_t width, int bits) {
  switch (bits) {
    case 8:
      std::memcpy(out, line, static_cast<size_t>(width));
      break;
    case 4:
      for (int32_t x = 0; x < width; ++x) out[x] = (line[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
      break;
    case 2:
      for (int32_t x = 0; x < width; ++x) out[x] = (line[x >> 2] >> (6 - 2 * (x & 3))) & 0x03;
      break;
    default:
      for (int32_t x = 0; x < width; ++x) out[x] = (line[x >> 3] >> (7 - (x & 7))) & 0x01;
      break;
  }
}

// Several 1-bit planes: bit k of a pixel comes from plane k.
void UnpackPlanes(const uint8_t* line, uint8_t* out, int32_t width, int planes, size_t bpl) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    const uint8_t* p = line + (x >> 3);
    uint8_t v = 0;
    for (int k = 0; k < planes; ++k, p += bpl)
      if (*p & mask) v |= static_cast<uint8_t>(1 << k);
    out[x] = v;
  }
}

void NoteIfTruncated(const ByteSource& src, PictureInfo* info) {
  if (src.Eof()) SetNote(*info, "File appears to be truncated");
}

}  // namespace

Block LoadPCXFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                        const Settings& options) {
  SetFileNameText(*info, path);

  uint8_t header[kHeaderSize];
  src.Read(header, kHeaderSize);
  NoteIfTruncated(src, info);
  if (header[kManufacturer] != 10) {
    ReaderAlert("%s is not a PCX file", path);
    return {};
  }
  if (header[kEncoding] != 1) {
    ReaderAlert("PCX Error: %s has unknown encoding scheme", path);
    return {};
  }
  const int bits = header[kBitsPerPixel];
  const int planes = header[kPlanes];
  const size_t bpl = LE16(header + kBytesPerLine);
  for (int i = 0; i < 16; ++i) {
    red[i] = header[kHeaderPalette + 3 * i];
    green[i] = header[kHeaderPalette + 3 * i + 1];
    blue[i] = header[kHeaderPalette + 3 * i + 2];
  }

  if (bits == 1 && planes > 4) {
    ReaderAlert("PCX Error: Can't handle image with more than 4 planes");
    return {};
  }
  if (!CombinationAccepted(bits, planes)) {
    ReaderAlert("PCX Error: Can't handle %d bits per pixel image with %d planes", bits, planes);
    return {};
  }
  // A monochrome file whose two colours are the same is shown black on white.
  if (bits == 1 && planes == 1 && red[0] == red[1] && green[0] == green[1] && blue[0] == blue[1]) {
    red[0] = green[0] = blue[0] = 0;
    red[1] = green[1] = blue[1] = 255;
  }

  const int64_t w = int64_t{LE16(header + kXmax)} - LE16(header + kXmin) + 1;
  const int64_t h = int64_t{LE16(header + kYmax)} - LE16(header + kYmin) + 1;
  // Every message of this reader goes through the viewer alert.
  if (!CheckPictureSize(w, h, nullptr)) return {};
  const int32_t cols = static_cast<int32_t>(w);
  const int32_t rows = static_cast<int32_t>(h);

  // The scan lines the header claims (at least what the width needs), against the bytes after
  // the header. A repeat byte (count 63) and its value give at best 63 bytes from 2: ratio 32.
  const uint64_t planeBytes =
      std::max<uint64_t>(bpl, (static_cast<uint64_t>(cols) * static_cast<uint64_t>(bits) + 7) / 8);
  if (!CheckClaimedData(src.Remaining(), planeBytes * static_cast<uint64_t>(planes) * rows,
                        kBestRunRatio, cols, rows, nullptr))
    return {};
  *width = cols;
  *height = rows;

  const bool trueColor = bits == 8 && planes == 3;
  Block pixels = AllocatePicture(cols, rows, trueColor ? 3 : 1);
  if (!pixels) {
    ReaderAlert("Not enough memory to read pcx file");
    return {};
  }

  // One row of all planes. The zero tail covers scan lines shorter than the width says, so
  // unpacking never reads past the buffer.
  const size_t lineBytes = static_cast<size_t>(planes) * bpl;
  std::vector<uint8_t> line(lineBytes + static_cast<size_t>(cols) + 8, 0);
  bool cancelled = false;

  for (int32_t y = 0; y < rows; ++y) {
    if (LoadCancelled()) {
      cancelled = true;
      break;
    }
    // Past the end every row decodes to zeros, which the picture already holds.
    if (y > 0 && src.Eof()) break;

    // Run-length decoding: a byte 0xC0 or above repeats the next byte (its low 6 bits) times.
    // Runs may pass from one plane's scan line into the next, not past the row.
    size_t n = 0;
    while (n < lineBytes) {
      uint8_t c = src.Get();
      if (c >= 0xC0) {
        size_t count = c & 0x3F;
        if (count > lineBytes - n) {
          ReaderAlert("PCX Error: repeat count spans end of image, count = %d, nbytes = %d",
                      static_cast<int>(count), static_cast<int>(lineBytes - n));
          return {};
        }
        std::memset(line.data() + n, src.Get(), count);
        n += count;
      } else {
        line[n++] = c;
      }
    }

    const size_t outRow = static_cast<size_t>(rows - 1 - y);
    if (trueColor) {
      uint8_t* out = pixels.data() + outRow * cols * 3;
      const uint8_t* r = line.data();
      const uint8_t* g = r + bpl;
      const uint8_t* b = g + bpl;
      for (int32_t x = 0; x < cols; ++x) {
        out[3 * x] = r[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = b[x];
      }
    } else if (planes == 1) {
      UnpackPacked(line.data(), pixels.data() + outRow * cols, cols, bits);
    } else if (bits == 1) {
      UnpackPlanes(line.data(), pixels.data() + outRow * cols, cols, planes, bpl);
    } else {
      ReaderAlert("PCX Error: Can't handle more than 1 bit per pixel");
      return {};
    }
  }
  NoteIfTruncated(src, info);
  if (cancelled || LoadCancelled()) return {};

  // 256-colour files: a byte 12, then 256 red, green, blue entries after the image data.
  if (bits == 8 && planes == 1) {
    if (src.Remaining() == 0) {
      // Cut off before the colour map.
      SetNote(*info, "Error reading PCX colormap.  Using grayscale");
      GreyPalette(red, green, blue);
    } else if (src.Get() != kColorMapSignature) {
      ReaderAlert("PCX Error: bad color map signature");
      return {};
    } else {
      uint8_t map[768];
      src.Read(map, sizeof map);
      if (src.Eof()) {
        SetNote(*info, "Error reading PCX colormap.  Using grayscale");
        GreyPalette(red, green, blue);
      } else {
        for (int i = 0; i < 256; ++i) {
          red[i] = map[3 * i];
          green[i] = map[3 * i + 1];
          blue[i] = map[3 * i + 2];
        }
      }
    }
  }

  if (trueColor) {
    pixels = ReduceTrueColor(pixels, cols, rows, red, green, blue, options.ditherMethod, nullptr,
                             options);
    if (!pixels) return {};
  }
  SetText(info->format, "PCX (%d bytes)", static_cast<int>(src.Size()));
  SetResolutionText(*info, cols, rows);
  return pixels;
}

Block LoadPCX(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* /*colorCount*/, PictureInfo* info, const Settings& options) {
  ByteSource src;
  if (!src.OpenFile(path, kRefillSize)) {
    ReaderAlert("Can't open PCX file %s", path);
    return {};
  }
  // Progress follows the bytes read: refills so far against the file's 50,000-byte blocks
  // (the first refill, which brings the header, shows 0).
  const int64_t blocks = std::max<int64_t>(1, static_cast<int64_t>(src.Size() / kRefillSize));
  src.SetRefillHook([blocks, &options](int refills) {
    ShowProgress(options, "PCX %d%% read.", static_cast<int>(refills * int64_t{100} / blocks));
  });
  return LoadPCXFromSource(src, path, width, height, red, green, blue, info, options);
}

}  // namespace pixavue
