// Sun raster files (Sun Microsystems rasterfile(5)): a header of eight 32-bit words, an optional
// colour map, then the rows top first, each padded to a multiple of 16 bits.
#include "formats/sun_reader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"
#include "core/alerts.h"
#include "core/pixel_ops.h"

namespace pixavue {

namespace {

constexpr uint32_t kSunMagic = 0x59A66A95;
constexpr const char* kSunTitle = "SUN Error";

// rasterfile(5) types and colour map types.
constexpr uint32_t kTypeByteEncoded = 2;
constexpr uint32_t kTypeRgb = 3;
constexpr uint32_t kMapNone = 0;
constexpr uint32_t kMapRgb = 1;
constexpr uint32_t kMapRaw = 2;

constexpr uint8_t kRunEscape = 0x80;
constexpr uint64_t kBestRunRatio = 86;

// Run-length decoding of type 2 data. The state lives across rows: a run may begin in one
// row and end in the next, as the encoding works on the whole data stream.
class SunRunDecoder {
 public:
  explicit SunRunDecoder(ByteSource& src) : src_(src) {}

  // Fills `n` bytes. False when the data ended first (the rest of the row is then zero).
  bool Fill(uint8_t* dst, size_t n) {
    size_t i = 0;
    while (i < n) {
      if (repeat_ > 0) {
        size_t k = std::min(repeat_, n - i);
        std::memset(dst + i, value_, k);
        i += k;
        repeat_ -= k;
        continue;
      }
      uint8_t b = src_.Get();
      if (b != kRunEscape) {
        if (b == 0 && src_.Eof()) break;  // past the end the source gives zeros
        dst[i++] = b;
        continue;
      }
      // 128, 0: one byte 128; 128, n, v: n + 1 bytes v.
      uint8_t count = src_.Get();
      if (src_.Eof()) break;
      if (count == 0) {
        dst[i++] = kRunEscape;
        continue;
      }
      value_ = src_.Get();
      if (src_.Eof()) break;
      repeat_ = size_t{count} + 1;
    }
    if (i == n) return true;
    std::memset(dst + i, 0, n - i);
    return false;
  }

 private:
  ByteSource& src_;
  size_t repeat_ = 0;
  uint8_t value_ = 0;
};

// Byte count of the format text: the header, the colour map and the image data as the header
// gives them (a length of 0 means width x height x depth / 8). Clamped, as a damaged header can
// give sizes that do not fit in 64 bits.
long long FormatByteCount(uint32_t mapLength, uint32_t length, int32_t width, int32_t height,
                          uint32_t depth) {
  __int128 data = length != 0 ? __int128{length} : __int128{width} * height * depth / 8;
  __int128 total = 32 + __int128{mapLength} + data;
  if (total > LLONG_MAX) return LLONG_MAX;
  if (total < LLONG_MIN) return LLONG_MIN;
  return static_cast<long long>(total);
}

// Reads an RGB colour map of `length` bytes: length / 3 red values, then green, then blue. The
// first 256 entries are kept; entries the map does not give are black.
void ReadRgbMap(ByteSource& src, uint32_t length, uint8_t* red, uint8_t* green, uint8_t* blue) {
  uint32_t entries = length / 3;
  uint32_t kept = std::min<uint32_t>(entries, 256);
  for (uint8_t* channel : {red, green, blue}) {
    std::memset(channel, 0, 256);
    src.Read(channel, kept);
    src.Skip(entries - kept);
  }
  src.Skip(length % 3);
}

void DefaultPalette(uint32_t depth, uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (depth == 1) {
    red[0] = green[0] = blue[0] = 0;
    red[1] = green[1] = blue[1] = 255;
  } else if (depth == 8) {
    for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
  }
}

// Depth 1, most significant bit first. `setIndex` is the index a set bit becomes.
void ConvertBits(const uint8_t* row, uint8_t* out, int32_t width, uint8_t setIndex) {
  uint8_t clearIndex = setIndex ^ 1;
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    uint8_t b = row[x >> 3];
    for (int bit = 0; bit < 8; ++bit) out[x + bit] = (b & (0x80 >> bit)) ? setIndex : clearIndex;
  }
  for (; x < width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? setIndex : clearIndex;
}

// Depths 24 and 32 into red, green, blue. A 32-bit pixel starts with a pad byte, which is
// skipped. Type 3 files store red, green, blue; the others blue, green, red.
void ConvertTrueColor(const uint8_t* row, uint8_t* out, int32_t width, int bytesPerPixel,
                      bool rgbOrder) {
  const uint8_t* p = row + (bytesPerPixel - 3);
  if (rgbOrder) {
    for (int32_t x = 0; x < width; ++x, p += bytesPerPixel, out += 3) {
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
    }
  } else {
    for (int32_t x = 0; x < width; ++x, p += bytesPerPixel, out += 3) {
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
    }
  }
}

}  // namespace

Block LoadSunRasterFrom(ByteSource& src, const char* name, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                        const Settings& options) {
  PictureInfo scratch;
  if (!info) info = &scratch;
  SetFileNameText(*info, name, true);

  // Header: eight words, big-endian as Sun systems write them; a header in little-endian order
  // (magic read correctly the other way round) is taken as well.
  uint8_t hdr[32];
  src.Read(hdr, sizeof hdr);
  uint32_t (*word)(const uint8_t*) = BE32;
  if (BE32(hdr) != kSunMagic) {
    if (LE32(hdr) != kSunMagic) {
      ReaderError(kSunTitle, "not a Sun rasterfile");
      return {};
    }
    word = LE32;
  }
  int32_t w = static_cast<int32_t>(word(hdr + 4));
  int32_t h = static_cast<int32_t>(word(hdr + 8));
  uint32_t depth = word(hdr + 12);
  uint32_t length = word(hdr + 16);
  uint32_t type = word(hdr + 20);
  uint32_t mapType = word(hdr + 24);
  uint32_t mapLength = word(hdr + 28);
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) {
    ReaderError(kSunTitle, "Sun rasterfile image has unsupported depth");
    return {};
  }
  if (type > kTypeRgb) {
    ReaderError(kSunTitle, "Sun rasterfile of unsupported type");
    return {};
  }
  if (mapType > kMapRaw) {
    ReaderError(kSunTitle, "Sun rasterfile colormap of unsupported type");
    return {};
  }
  if (mapType == kMapNone) mapLength = 0;

  SetText(info->format, "Sun %s raster. (%lld bytes)", type == kTypeByteEncoded ? "rle" : " ",
          FormatByteCount(mapLength, length, w, h, depth));
  SetResolutionText(*info, w, h);

  // Colour map. Only depths 1 and 8 use it; true colour gets its palette from the reduction.
  bool trueColor = depth >= 24;
  bool haveMap = !trueColor && mapType == kMapRgb && mapLength >= 3;
  if (haveMap) {
    ReadRgbMap(src, mapLength, red, green, blue);
  } else {
    src.Skip(mapLength);
    if (!trueColor) DefaultPalette(depth, red, green, blue);
  }

  if (!CheckPictureSize(w, h, kSunTitle)) return {};
  size_t rowBytes = (static_cast<size_t>(w) * depth + 15) / 16 * 2;
  // The rows the header claims, against the bytes after the colour map. Uncompressed rows must
  // be there in a reasonable share; a type 2 run (128, 255, value) gives at best 256 bytes from
  // 3: ratio 86.
  if (!CheckClaimedData(src.Remaining(), static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(h),
                        type == kTypeByteEncoded ? kBestRunRatio : kUncompressedShare, w, h,
                        kSunTitle))
    return {};
  Block picture = AllocatePicture(w, h, trueColor ? 3 : 1);
  if (picture.empty()) {
    ErrorBox(kSunTitle, "Couldn't get enough memory in SunRaster file opening");
    return {};
  }
  Block row = Block::Allocate(rowBytes);
  if (row.empty()) {
    ReaderFatal("Can't allocate memory for image");
    return {};
  }

  // Depth 1: without a map a set bit is black, entry 0 of the default palette; with a map the
  // bit value is the map index, as for every other depth.
  uint8_t setIndex = haveMap ? 1 : 0;
  int bytesPerPixel = static_cast<int>(depth / 8);
  bool rgbOrder = type == kTypeRgb;
  SunRunDecoder runs(src);
  RowProgress progress("SunRaster %d%% read.", h, options);
  bool cancelled = false;
  size_t outRow = static_cast<size_t>(w) * (trueColor ? 3 : 1);
  for (int32_t y = 0; y < h; ++y) {
    progress.Row(y);
    if (LoadCancelled()) {
      cancelled = true;
      break;
    }
    bool complete;
    if (type == kTypeByteEncoded) {
      complete = runs.Fill(row.data(), rowBytes);
      if (!complete) SetNote(*info, "rle file read error");
    } else {
      complete = src.Read(row.data(), rowBytes) == rowBytes;
      if (!complete) SetNote(*info, "file read error");
    }
    uint8_t* out = picture.data() + outRow * static_cast<size_t>(y);
    switch (depth) {
      case 1: ConvertBits(row.data(), out, w, setIndex); break;
      case 8: std::memcpy(out, row.data(), static_cast<size_t>(w)); break;
      default: ConvertTrueColor(row.data(), out, w, bytesPerPixel, rgbOrder); break;
    }
    // A file that ends early keeps the rows it had; the rest stay 0.
    if (!complete) break;
  }
  row.Reset();
  // A load cancelled after the last row is cancelled all the same.
  if (cancelled || LoadCancelled()) return {};

  if (trueColor) {
    picture = ReduceTrueColor(picture, w, h, red, green, blue, options.ditherMethod,
                              "SunRas Quantizing colors, takes awhile", options);
    if (picture.empty() || LoadCancelled()) return {};
  }
  FlipPicture(picture.data(), w, h, 1);
  *width = w;
  *height = h;
  return picture;
}

Block LoadSunRaster(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                    uint8_t* blue, int32_t* /*colorCount*/, PictureInfo* info,
                    const Settings& options) {
  ByteSource src;
  if (!src.OpenFile(path, 65536)) {
    if (info) SetFileNameText(*info, path, true);
    ReaderError(kSunTitle, "unable to open file");
    return {};
  }
  return LoadSunRasterFrom(src, path, width, height, red, green, blue, info, options);
}

}  // namespace pixavue
