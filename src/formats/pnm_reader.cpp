#include "formats/pnm_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "settings/settings.h"
#include "core/alerts.h"

namespace pixavue {

namespace {

constexpr size_t kReadBufferSize = 100000;
// Raw rows read with one call (at most 256 rows).
constexpr size_t kStraightBatchBytes = size_t{1} << 20;
// Numbers stop growing here: far beyond any accepted size or sample value, and small enough
// that maxval arithmetic (v * 255) stays within 64 bits.
constexpr int64_t kNumberCap = int64_t{1} << 40;

constexpr const char* kErrorTitle = "PPM Error";
constexpr const char* kTruncatedNote = "File appears to be truncated.";

enum CharClass : uint8_t { kOther = 0, kDigit, kSeparator, kComment };

constexpr std::array<uint8_t, 256> MakeCharClasses() {
  std::array<uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  for (int c : {'\t', '\n', '\f', '\r', ' ', ','}) t[c] = kSeparator;
  t['#'] = kComment;
  return t;
}
constexpr std::array<uint8_t, 256> kCharClass = MakeCharClasses();

// Reads the text parts of a portable map: numbers and bitmap digits between separators and
// comments. Any other character sets `garbage` and is skipped.
class TextScanner {
 public:
  explicit TextScanner(ByteSource& src) : src_(src) {}

  // Next decimal number; false when the input ended first. The character that ends the
  // number is consumed and kept in `last` (0 at the end of input).
  bool Number(int64_t& value) {
    for (;;) {
      uint8_t c = src_.Get();
      switch (kCharClass[c]) {
        case kDigit: {
          int64_t v = c - '0';
          for (;;) {
            c = src_.Get();
            if (kCharClass[c] != kDigit) break;
            if (v < kNumberCap) v = v * 10 + (c - '0');
          }
          last = c;
          value = v;
          return true;
        }
        case kSeparator:
          break;
        case kComment:
          SkipComment();
          break;
        default:
          if (c == 0 && src_.Eof()) {
            last = 0;
            return false;
          }
          garbage = true;
      }
    }
  }

  // Next bitmap pixel, "0" or "1" (the digits need not be separated); false at end of input.
  bool Bit(uint8_t& bit) {
    for (;;) {
      uint8_t c = src_.Get();
      if (c == '0' || c == '1') {
        bit = static_cast<uint8_t>(c - '0');
        return true;
      }
      switch (kCharClass[c]) {
        case kSeparator:
          break;
        case kComment:
          SkipComment();
          break;
        default:
          if (c == 0 && src_.Eof()) return false;
          garbage = true;
      }
    }
  }

  bool garbage = false;
  uint8_t last = 0;

 private:
  // A comment runs from '#' to a line feed, form feed, carriage return or the end of input.
  void SkipComment() {
    for (;;) {
      uint8_t c = src_.Get();
      if (c == '\n' || c == '\f' || c == '\r') return;
      if (c == 0 && src_.Eof()) return;
    }
  }

  ByteSource& src_;
};

inline uint32_t Sample16(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

// Maps 16-bit raw samples (high byte first) of one row to 8 bits: clamped to maxval, then
// shifted (grey maps) or scaled to 0-255 (pixel maps).
void ShiftSamples16(const uint8_t* in, uint8_t* out, size_t count, uint32_t maxval, int shift) {
  for (size_t i = 0; i < count; ++i)
    out[i] = static_cast<uint8_t>(std::min(Sample16(in + 2 * i), maxval) >> shift);
}
void ScaleSamples16(const uint8_t* in, uint8_t* out, size_t count, uint32_t maxval) {
  for (size_t i = 0; i < count; ++i)
    out[i] = static_cast<uint8_t>(uint64_t{std::min(Sample16(in + 2 * i), maxval)} * 255 / maxval);
}

// Unpacks one row of a raw bitmap: 8 pixels per byte, most significant bit first.
void UnpackBits(const uint8_t* in, uint8_t* out, int32_t width) {
  int32_t whole = width / 8;
  for (int32_t i = 0; i < whole; ++i) {
    uint8_t b = in[i];
    uint8_t* o = out + 8 * i;
    o[0] = b >> 7;
    o[1] = (b >> 6) & 1;
    o[2] = (b >> 5) & 1;
    o[3] = (b >> 4) & 1;
    o[4] = (b >> 3) & 1;
    o[5] = (b >> 2) & 1;
    o[6] = (b >> 1) & 1;
    o[7] = b & 1;
  }
  for (int32_t x = whole * 8; x < width; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
}

void MemoryError(char kind) {
  // Shown whatever the warnings switch says.
  if (kind == '1' || kind == '4')
    ErrorBox("PBM Error", "Couldn't get enough memory in PBM file opening");
  else if (kind == '2' || kind == '5')
    ErrorBox("PGM Error", "Couldn't get enough memory in PGM file opening");
  else
    ErrorBox("PPM Error", "Couldn't get enough memory in PPM file opening");
}

Block Decode(ByteSource& src, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
             uint8_t* blue, PictureInfo* info, const Settings& options) {
  // Magic number "P1" ... "P6".
  uint8_t p = src.Get();
  uint8_t kind = src.Get();
  if (p != 'P' || kind < '1' || kind > '6') {
    ReaderError(kErrorTitle, "unknown format");
    return {};
  }
  const bool raw = kind >= '4';
  const bool bitmap = kind == '1' || kind == '4';
  const bool greymap = kind == '2' || kind == '5';
  const bool pixmap = kind == '3' || kind == '6';

  TextScanner text(src);
  int64_t w = 0, h = 0, maxval = 1;
  text.Number(w);
  text.Number(h);
  if (!bitmap) {
    maxval = 0;
    text.Number(maxval);
    if (maxval <= 0) text.garbage = true;
  }
  if (text.garbage) {
    ReaderError(kErrorTitle, "Garbage characters in header.");
    return {};
  }
  if (!CheckPictureSize(w, h, kErrorTitle)) return {};

  const int32_t cols = static_cast<int32_t>(w);
  const int32_t rows = static_cast<int32_t>(h);
  *width = cols;
  *height = rows;
  SetResolutionText(*info, cols, rows);
  const char* kindName = bitmap ? "PBM" : greymap ? "PGM" : "PPM";
  SetText(info->format, "%s, %s.  (%ld bytes)", kindName, raw ? "raw" : "ascii",
          static_cast<long>(src.Size()));

  // Raw samples above maxval 255 take two bytes each, most significant byte first; two bytes
  // hold no more than 65535.
  const int sampleBytes = (raw && maxval > 255) ? 2 : 1;
  if (raw && maxval > 65535) maxval = 65535;
  const size_t samplesPerRow = static_cast<size_t>(cols) * (pixmap ? 3 : 1);
  const size_t rowBytes =
      bitmap ? (static_cast<size_t>(cols) + 7) / 8 : samplesPerRow * sampleBytes;

  // Some writers end the header with CR LF. When exactly one byte more than the raster
  // follows, the second of the pair is taken for that stray byte and skipped.
  if (raw && src.Remaining() == static_cast<uint64_t>(rowBytes) * rows + 1) {
    uint8_t next = src.Get();
    src.Seek(src.Tell() - 1);
    if ((text.last == '\r' && next == '\n') || (text.last == '\n' && next == '\r')) {
      src.Skip(1);
      SetNote(*info, "Apparently extra character after max value");
    }
  }

  // Grey maps use a palette of maxval + 1 levels, with maxval halved below 256 first.
  int shift = 0;
  int64_t levels = maxval;
  while (levels > 255) {
    levels >>= 1;
    ++shift;
  }

  // The raster the header claims, against the bytes left. Raw rasters are stored as they are;
  // a text raster takes at least one digit a pixel (P1) or a digit and a separator a sample.
  const uint64_t claimed = raw       ? static_cast<uint64_t>(rowBytes) * rows
                           : bitmap  ? static_cast<uint64_t>(cols) * rows
                                     : static_cast<uint64_t>(samplesPerRow) * rows * 2;
  if (!CheckClaimedData(src.Remaining(), claimed, kUncompressedShare, cols, rows, kErrorTitle))
    return {};

  Block pixels = AllocatePicture(cols, rows, pixmap ? 3 : 1);
  if (!pixels) {
    MemoryError(static_cast<char>(kind));
    return {};
  }
  if (bitmap) {
    red[0] = green[0] = blue[0] = 255;
    red[1] = green[1] = blue[1] = 0;
  } else if (greymap) {
    for (int64_t i = 0; i <= levels; ++i)
      red[i] = green[i] = blue[i] = static_cast<uint8_t>(i * 255 / levels);
  }

  const char* progressText = bitmap ? "PBM %d%% read." : greymap ? "PGM %d%% read." : "PPM %d%% read.";
  RowProgress progress(progressText, rows, options);
  std::vector<uint8_t> rowBuffer(raw && (bitmap || sampleBytes == 2) ? rowBytes : 0);
  const size_t pixelBytes = pixmap ? 3 : 1;
  const size_t wanted = static_cast<size_t>(cols) * rows * pixelBytes;
  size_t got = 0;  // values read from a text raster
  bool cancelled = false;

  // Raw rows of one byte a sample go straight from the file into their place (bottom row of the
  // picture first), a batch of rows at a time.
  const bool straight = raw && !bitmap && sampleBytes == 1;
  const int32_t batch =
      straight ? static_cast<int32_t>(std::clamp<size_t>(kStraightBatchBytes / rowBytes, 1, 256)) : 1;
  for (int32_t y = 0; y < rows; y += batch) {
    if (LoadCancelled()) {
      cancelled = true;
      break;
    }
    uint8_t* out = pixels.data() + static_cast<size_t>(rows - 1 - y) * cols * pixelBytes;
    if (straight) {
      // Progress and the cancel flag row by row, as for the other kinds; then the rows at once.
      const int32_t wantedRows = std::min(batch, rows - y);
      int32_t n = 0;
      while (n < wantedRows && (n == 0 || !LoadCancelled())) progress.Row(y + n++);
      if (n < wantedRows) cancelled = true;
      src.ReadRows(out, -static_cast<ptrdiff_t>(rowBytes), rowBytes, static_cast<size_t>(n));
      if (cancelled) break;
      // Samples above maxval would index grey levels that were never set.
      if (greymap && maxval < 255) {
        for (int32_t k = 0; k < n; ++k) {
          uint8_t* row = out - static_cast<ptrdiff_t>(k) * static_cast<ptrdiff_t>(rowBytes);
          for (size_t i = 0; i < samplesPerRow; ++i)
            row[i] = std::min<uint8_t>(row[i], static_cast<uint8_t>(maxval));
        }
      }
      continue;
    }
    progress.Row(y);
    if (raw) {
      if (bitmap) {
        src.Read(rowBuffer.data(), rowBytes);
        UnpackBits(rowBuffer.data(), out, cols);
      } else if (sampleBytes == 2) {
        src.Read(rowBuffer.data(), rowBytes);
        if (greymap)
          ShiftSamples16(rowBuffer.data(), out, samplesPerRow, static_cast<uint32_t>(maxval), shift);
        else
          ScaleSamples16(rowBuffer.data(), out, samplesPerRow, static_cast<uint32_t>(maxval));
      }
      continue;
    }
    if (bitmap) {
      for (int32_t x = 0; x < cols; ++x, ++got)
        if (!text.Bit(out[x])) goto rasterEnd;
    } else {
      for (size_t i = 0; i < samplesPerRow; ++i, ++got) {
        int64_t v;
        if (!text.Number(v)) goto rasterEnd;
        v = std::min(v, maxval);
        if (greymap)
          v >>= shift;
        else if (maxval > 255)
          v = v * 255 / maxval;
        out[i] = static_cast<uint8_t>(v);
      }
    }
  }
rasterEnd:
  if (cancelled || LoadCancelled()) return {};

  if (raw ? src.Eof() : got < wanted) SetNote(*info, "%s", kTruncatedNote);
  if (text.garbage) {
    ReaderError(kErrorTitle, "Garbage characters in image data.");
    return {};
  }
  if (!pixmap) return pixels;

  // Pixel maps: widen samples of a maxval below 255 to 0-255, then reduce to 256 colours.
  if (maxval < 255) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
      table[v] = static_cast<uint8_t>(std::min<int64_t>(v, maxval) * 255 / maxval);
    uint8_t* q = pixels.data();
    for (size_t i = 0, n = pixels.size(); i < n; ++i) q[i] = table[q[i]];
  }
  return ReduceTrueColor(pixels, cols, rows, red, green, blue, options.ditherMethod,
                         "PPM Quantizing colors, takes awhile", options);
}

}  // namespace

Block LoadPBMFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                        const Settings& options) {
  SetFileNameText(*info, path, true);
  return Decode(src, width, height, red, green, blue, info, options);
}

Block LoadPBM(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* /*colorCount*/, PictureInfo* info, const Settings& options) {
  SetFileNameText(*info, path, true);
  ByteSource src;
  if (!src.OpenFile(path, kReadBufferSize)) {
    ReaderAlert(": LoadPBM() - unable to open file '%s'\n", path);
    return {};
  }
  return Decode(src, width, height, red, green, blue, info, options);
}

}  // namespace pixavue
