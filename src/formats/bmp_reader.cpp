#include "formats/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "formats/reader.h"
#include "settings/settings.h"
#include "core/picture.h"

namespace pixavue {

namespace {

constexpr const char* kBmpError = "BMP Error";
constexpr size_t kReadBuffer = 50000;

bool SupportedFormat(int compression, int depth) {
  switch (compression) {
    case kBmpUncompressed:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ||
             depth == 24 || depth == 32;
    case kBmpRle8: return depth == 8;
    case kBmpRle4: return depth == 4;
    case kBmpBitFields: return depth == 16 || depth == 24 || depth == 32;
    case kBmpRle24: return depth == 24;
    default: return false;
  }
}

// One colour channel of a bit-field pixel: (pixel & mask) >> shift gives `bits` bits, which
// `scale` widens (or narrows) to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int drop = 0;  // bits dropped before the table for channels wider than 8 bits
  uint8_t scale[256];

  void Init(uint32_t m) {
    mask = m;
    shift = m ? std::countr_zero(m) : 0;
    int bits = m ? 32 - std::countl_zero(m) - shift : 0;  // span of the mask
    drop = bits > 8 ? bits - 8 : 0;
    int kept = bits - drop;
    uint32_t top = kept > 0 ? (1u << kept) - 1 : 0;
    for (uint32_t v = 0; v < 256; ++v)
      scale[v] = top ? static_cast<uint8_t>((std::min(v, top) * 255 + top / 2) / top) : 0;
  }
  uint8_t Get(uint32_t pixel) const { return scale[((pixel & mask) >> shift) >> drop]; }
};

// Writes the pixels of a run-length stream, following the current position; positions past
// the end of a row continue on the next row, and pixels past the last row are dropped.
class RlePainter {
 public:
  RlePainter(uint8_t* out, int32_t width, int32_t height, int bytesPerPixel, bool topDown)
      : out_(out), w_(width), h_(height), bpp_(bytesPerPixel), topDown_(topDown) {}

  // True once the rows are used up (the last one filled or left).
  bool Done() const { return y_ >= h_ || (y_ == h_ - 1 && x_ >= w_); }
  int64_t x() const { return x_; }
  int64_t y() const { return y_; }
  void EndOfRow() {
    x_ = 0;
    ++y_;
  }
  void MoveTo(int64_t x, int64_t y) {
    x_ = x;
    y_ = y;
  }
  // Next pixel position; false once the rows are used up.
  uint8_t* Next() {
    if (x_ >= w_) EndOfRow();
    if (y_ >= h_) return nullptr;
    int64_t row = topDown_ ? h_ - 1 - y_ : y_;
    return out_ + (static_cast<size_t>(row) * w_ + static_cast<size_t>(x_++)) * bpp_;
  }
  // n pixels of one index (8-bit pictures).
  void Fill(uint8_t value, int n) {
    while (n > 0) {
      uint8_t* p = Next();
      if (!p) return;
      int take = static_cast<int>(std::min<int64_t>(n, w_ - x_ + 1));
      std::memset(p, value, static_cast<size_t>(take));
      x_ += take - 1;
      n -= take;
    }
  }

 private:
  uint8_t* out_;
  int64_t w_, h_;
  int bpp_;
  bool topDown_;
  int64_t x_ = 0, y_ = 0;
};

// Run-length decoding (RLE8, RLE4, RLE24). Returns false when the load was cancelled.
bool DecodeRle(ByteSource& src, const BmpBitsFormat& f, uint8_t* out) {
  const int kind = f.compression;
  const int bpp = kind == kBmpRle24 ? 3 : 1;
  RlePainter paint(out, f.width, f.height, bpp, f.topDown);
  uint8_t data[3 * 255 + 1];
  int64_t lastRow = -1;
  while (!paint.Done()) {
    if (paint.y() != lastRow) {
      lastRow = paint.y();
      if (LoadCancelled()) return false;
    }
    uint8_t n = src.Get();
    uint8_t v = src.Get();
    if (src.Eof()) break;
    if (n > 0) {
      if (kind == kBmpRle8) {
        paint.Fill(v, n);
      } else if (kind == kBmpRle4) {
        uint8_t hi = v >> 4, lo = v & 15;
        for (int i = 0; i < n; ++i) {
          uint8_t* p = paint.Next();
          if (!p) break;
          *p = (i & 1) ? lo : hi;
        }
      } else {
        // (count, blue, green, red)
        uint8_t g = src.Get(), r = src.Get();
        if (src.Eof()) break;
        for (int i = 0; i < n; ++i) {
          uint8_t* p = paint.Next();
          if (!p) break;
          p[0] = r;
          p[1] = g;
          p[2] = v;
        }
      }
    } else if (v == 0) {
      paint.EndOfRow();
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      uint8_t dx = src.Get(), dy = src.Get();
      if (src.Eof()) break;
      // A row filled to its end goes on at column 0 of the next row, as runs do; a delta right
      // after such a row moves from there.
      if (paint.x() >= f.width) paint.EndOfRow();
      int64_t x = paint.x() + dx, y = paint.y() + dy;
      if (x >= f.width || y >= f.height) {
        ReaderError(kBmpError, "Invalid Bitmap Data");
        break;
      }
      paint.MoveTo(x, y);
    } else {
      // Absolute run of v pixels, padded to a 16-bit boundary.
      size_t bytes = kind == kBmpRle8 ? v : kind == kBmpRle4 ? (v + 1u) / 2 : 3u * v;
      src.Read(data, bytes + (bytes & 1));
      for (int i = 0; i < v; ++i) {
        uint8_t* p = paint.Next();
        if (!p) break;
        if (kind == kBmpRle8) {
          *p = data[i];
        } else if (kind == kBmpRle4) {
          *p = (i & 1) ? data[i / 2] & 15 : data[i / 2] >> 4;
        } else {
          p[0] = data[3 * i + 2];
          p[1] = data[3 * i + 1];
          p[2] = data[3 * i];
        }
      }
      if (src.Eof()) break;
    }
  }
  return true;
}

// Uncompressed rows. Returns false when the load was cancelled.
bool DecodeRows(ByteSource& src, const BmpBitsFormat& f, uint8_t* out) {
  const size_t w = static_cast<size_t>(f.width);
  const size_t stride = ((static_cast<size_t>(f.depth) * w + 31) / 32) * 4;
  const size_t used = (static_cast<size_t>(f.depth) * w + 7) / 8;  // bytes that hold pixels
  const size_t outBpp = f.depth <= 8 ? 1 : 3;
  std::vector<uint8_t> line(f.depth == 8 ? 0 : used);

  Channel red, green, blue;
  if (f.depth == 16 || f.depth == 32 || f.compression == kBmpBitFields) {
    uint32_t rm = f.redMask, gm = f.greenMask, bm = f.blueMask;
    if (f.compression != kBmpBitFields && rm == 0 && gm == 0 && bm == 0) {
      if (f.depth == 16) {
        rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
      } else {
        rm = 0xFF0000, gm = 0x00FF00, bm = 0x0000FF;
      }
    }
    red.Init(rm);
    green.Init(gm);
    blue.Init(bm);
  }

  for (int32_t r = 0; r < f.height; ++r) {
    if (LoadCancelled()) return false;
    int32_t row = f.topDown ? f.height - 1 - r : r;
    uint8_t* dst = out + static_cast<size_t>(row) * w * outBpp;
    if (f.depth == 8) {
      src.Read(dst, w);
    } else {
      src.Read(line.data(), used);
      const uint8_t* s = line.data();
      switch (f.depth) {
        case 1:
          for (size_t x = 0; x < w; ++x) dst[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
          break;
        case 2:
          for (size_t x = 0; x < w; ++x) dst[x] = (s[x >> 2] >> (6 - 2 * (x & 3))) & 3;
          break;
        case 4:
          for (size_t x = 0; x < w; ++x) dst[x] = (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4;
          break;
        case 24:
          if (f.compression != kBmpBitFields) {
            for (size_t x = 0; x < w; ++x, s += 3, dst += 3) {
              dst[0] = s[2];
              dst[1] = s[1];
              dst[2] = s[0];
            }
            break;
          }
          [[fallthrough]];
        default: {
          const size_t step = static_cast<size_t>(f.depth) / 8;
          for (size_t x = 0; x < w; ++x, s += step, dst += 3) {
            uint32_t p = s[0] | (static_cast<uint32_t>(s[1]) << 8);
            if (step >= 3) p |= static_cast<uint32_t>(s[2]) << 16;
            if (step == 4) p |= static_cast<uint32_t>(s[3]) << 24;
            dst[0] = red.Get(p);
            dst[1] = green.Get(p);
            dst[2] = blue.Get(p);
          }
        }
      }
    }
    // Padding after the last row may be missing without anything being lost.
    if (r + 1 < f.height) src.Skip(stride - used);
  }
  return true;
}

// The bits a header claims, against the `available` bytes, before anything is allocated.
bool PlausibleBits(uint64_t available, const BmpBitsFormat& f) {
  const uint64_t w = static_cast<uint32_t>(f.width), h = static_cast<uint32_t>(f.height);
  if (f.compression == kBmpRle8 || f.compression == kBmpRle4 || f.compression == kBmpRle24) {
    // Claimed in pixels. A run (a count and a value) gives at best 255 pixels from 2 bytes
    // (RLE8, RLE4: ratio 128) or from 4 bytes (RLE24: ratio 64). Deltas (4 bytes moving up to
    // 255 columns and rows) and the end of the bitmap leave pixels unwritten at almost no cost,
    // as a file cut short leaves them missing, so the rule for cut files applies: the bytes
    // must be able to code at least 1/kUncompressedShare of the picture in runs.
    const uint64_t runRatio = f.compression == kBmpRle24 ? 64 : 128;
    return CheckClaimedData(available, w * h, runRatio * kUncompressedShare, f.width, f.height,
                            kBmpError);
  }
  const uint64_t stride = (static_cast<uint64_t>(f.depth) * w + 31) / 32 * 4;
  return CheckClaimedData(available, stride * h, kUncompressedShare, f.width, f.height, kBmpError);
}

}  // namespace

int BmpPaletteSize(int depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 << depth : 0;
}

Block DecodeBmpBits(ByteSource& bits, const BmpBitsFormat& format, uint8_t* red, uint8_t* green,
                    uint8_t* blue, bool* truncated, const Settings& options) {
  if (truncated) *truncated = false;
  if (!SupportedFormat(format.compression, format.depth)) {
    if (format.compression == kBmpUncompressed || format.compression == kBmpBitFields)
      ReaderError(kBmpError, "Can't read %d-bit BMP files", format.depth);
    else
      ReaderError(kBmpError, "Can't read %d-bit BMP files with compression %d", format.depth,
                  format.compression);
    return Block();
  }
  if (!CheckPictureSize(format.width, format.height, kBmpError)) return Block();
  const bool rle = format.compression == kBmpRle8 || format.compression == kBmpRle4 ||
                   format.compression == kBmpRle24;
  if (!PlausibleBits(bits.Remaining(), format)) return Block();
  const bool direct = BmpPaletteSize(format.depth) == 0;
  Block out = AllocatePicture(format.width, format.height, direct ? 3 : 1);
  if (out.empty()) {
    ReaderError(kBmpError, "Not enough memory for BMP read");
    return Block();
  }
  bool finished = rle ? DecodeRle(bits, format, out.data()) : DecodeRows(bits, format, out.data());
  if (!finished) return Block();
  if (truncated) *truncated = bits.Eof();
  if (!direct) return out;
  return ReduceTrueColor(out, format.width, format.height, red, green, blue,
                         options.ditherMethod, nullptr, options);
}

Block LoadBMP(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options) {
  ByteSource source;
  if (!source.OpenFile(path, kReadBuffer)) {
    ReaderError("BMP Read Error", "Couldn't open file");
    return Block();
  }
  return LoadBMPFromSource(source, path, width, height, red, green, blue, colorCount, info,
                           options);
}

Block LoadBMPFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, int32_t* colorCount,
                        PictureInfo* info, const Settings& options) {
  PictureInfo scratch;
  if (!info) info = &scratch;
  const uint64_t fileSize = src.Size();

  // File header; a bitmap array holds a whole file header for its first image at 14.
  src.Seek(0);
  uint8_t b0 = src.Get(), b1 = src.Get();
  uint64_t base = 0;
  if (b0 == 'B' && b1 == 'A') {
    src.Seek(14);
    uint8_t m0 = src.Get(), m1 = src.Get();
    if (m0 != 'B' || m1 != 'M') {
      ReaderError(kBmpError, "Not a valid bitmap file");
      return Block();
    }
    base = 14;
  }
  src.Seek(base + 10);
  uint64_t pixelOffset = src.GetLE32();
  const uint32_t headerSize = src.GetLE32();

  // Information header.
  BmpBitsFormat f;
  uint32_t colorsUsed = 0;
  int entrySize = 4;
  int64_t depth;
  bool windowsHeader = false;
  uint64_t tableStart = base + 14 + uint64_t{headerSize};
  const char* form;
  if (headerSize == 12) {
    // OS/2 1.x: 16-bit sizes and 3-byte colour table entries.
    f.width = src.GetLE16();
    f.height = src.GetLE16();
    int planes = src.GetLE16();
    depth = int64_t{planes} * src.GetLE16();
    entrySize = 3;
    form = "BMP (OS2 1.3), (%d bytes)";
  } else {
    windowsHeader = headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                    headerSize == 108 || headerSize == 124;
    f.width = static_cast<int32_t>(src.GetLE32());
    int64_t h = static_cast<int32_t>(src.GetLE32());
    int planes = src.GetLE16();
    depth = int64_t{planes} * src.GetLE16();
    uint32_t compression = src.GetLE32();
    f.compression = headerSize >= 20 ? static_cast<int>(std::min<uint32_t>(compression, 255)) : 0;
    if (headerSize >= 36) {
      src.Seek(base + 14 + 32);
      colorsUsed = src.GetLE32();
    }
    // A negative height in a Windows header means rows stored top row first.
    if (windowsHeader && h < 0) {
      f.topDown = true;
      h = -h;
    }
    f.height = static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX));
    form = windowsHeader ? "BMP (Wndz), (%d bytes)" : "BMP (OS2), (%d bytes)";
  }
  SetText(info->format, form, static_cast<int>(fileSize));
  f.depth = static_cast<int>(std::min<int64_t>(depth, 0x7FFFFFFF));

  if (f.compression == kBmpBitFields) {
    if (!windowsHeader) {
      ReaderError(kBmpError, "Can't do 1bit huffman encoded files in BMP read");
      return Block();
    }
    // The masks follow a 40-byte header and are part of the longer ones.
    src.Seek(base + 14 + 40);
    f.redMask = src.GetLE32();
    f.greenMask = src.GetLE32();
    f.blueMask = src.GetLE32();
    if (headerSize == 40) tableStart += 12;
  } else if (f.compression > kBmpRle24) {
    return Block();
  }

  // Colour table: as many entries as the header says are used, at most one per index value;
  // the entries after them are black.
  const int paletteSize = BmpPaletteSize(f.depth);
  uint32_t tableEntries = paletteSize;
  if (colorsUsed > 0 && colorsUsed < static_cast<uint32_t>(paletteSize)) tableEntries = colorsUsed;
  if (paletteSize > 0) {
    src.Seek(tableStart);
    for (int i = 0; i < paletteSize; ++i) {
      if (static_cast<uint32_t>(i) < tableEntries) {
        blue[i] = src.Get();
        green[i] = src.Get();
        red[i] = src.Get();
        if (entrySize == 4) src.Get();
      } else {
        red[i] = green[i] = blue[i] = 0;
      }
    }
  } else {
    tableEntries = std::min<uint32_t>(colorsUsed, 256);  // an optional table before direct colour
  }
  src.ClearEof();

  // An offset beyond any plausible header is not trusted: the bits then follow the table.
  if (pixelOffset > 10000) pixelOffset = tableStart + uint64_t{tableEntries} * entrySize;
  src.Seek(pixelOffset);

  const int percentStep = static_cast<int>(fileSize / kReadBuffer);
  src.SetRefillHook([percentStep, &options](int refills) {
    if (refills > 0 && percentStep > 0)
      ShowProgress(options, "BMP %d%% read.", std::min(refills * 100 / percentStep, 100));
  });
  bool truncated = false;
  Block pixels = DecodeBmpBits(src, f, red, green, blue, &truncated, options);
  src.SetRefillHook(nullptr);
  if (pixels.empty() || LoadCancelled()) return Block();

  *width = f.width;
  *height = f.height;
  if (colorCount) *colorCount = paletteSize;
  SetFileNameText(*info, path);
  SetResolutionText(*info, f.width, f.height);
  if (truncated) SetNote(*info, "File appears to be truncated");
  return pixels;
}

}  // namespace pixavue
