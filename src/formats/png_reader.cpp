#include "formats/png_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "formats/exif_orientation.h"
#include "formats/png_library.h"
#include "platform/zlib_library.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "PNG Error";
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kInputBufferSize = 65536;

// Deflate's best case (RFC 1951): a length-258 match and its distance coded in one bit each,
// 1032 bytes from 2 bits. A file must hold at least the image data at that ratio.
constexpr uint64_t kBestDeflateRatio = 1032;

// tRNS holds at most 256 alpha bytes; an eXIf chunk above this size is not looked at.
constexpr uint32_t kMaxTrnsBytes = 256;
constexpr uint32_t kMaxExifBytes = uint32_t{1} << 20;

// ---- The chunk stream libspng reads -----------------------------------------------------------
// libspng gets the signature and the critical chunks only (IHDR, PLTE, IDAT, IEND and unknown
// critical ones, which it refuses). tRNS and eXIf are kept here, their CRC checked; every other
// ancillary chunk is skipped without being read, so that no text, profile or unknown chunk can
// cost memory or time. Reading goes through the bounds-checked ByteSource.
class ChunkStream {
 public:
  ChunkStream(ByteSource& src, const ZlibFunctions& zlib) : src_(src), zlib_(zlib) {}

  static int Read(spng_ctx*, void* user, void* dest, size_t length) {
    return static_cast<ChunkStream*>(user)->Fill(static_cast<uint8_t*>(dest), length);
  }

  const std::vector<uint8_t>& Trns() const { return trns_; }
  const std::vector<uint8_t>& Exif() const { return exif_; }

 private:
  int Fill(uint8_t* dest, size_t length) {
    while (length > 0) {
      if (headerLeft_ > 0) {  // the header of a chunk that is passed on
        const size_t n = std::min<size_t>(headerLeft_, length);
        std::memcpy(dest, header_ + (8 - headerLeft_), n);
        headerLeft_ -= static_cast<int>(n);
        dest += n;
        length -= n;
        continue;
      }
      if (passLeft_ > 0) {  // the signature, or a passed chunk's data and CRC
        const size_t n = static_cast<size_t>(std::min<uint64_t>(passLeft_, length));
        if (src_.Read(dest, n) < n) return SPNG_IO_EOF;
        passLeft_ -= n;
        dest += n;
        length -= n;
        continue;
      }
      // At a chunk boundary: look at the next chunk's length and type.
      if (src_.Read(header_, 8) < 8) return SPNG_IO_EOF;
      const uint32_t chunkLength = BE32(header_);
      const uint8_t* type = header_ + 4;
      const bool critical = (type[0] & 0x20) == 0;
      if (critical || chunkLength > 0x7FFFFFFFu) {
        headerLeft_ = 8;  // libspng judges it (a length above 2^31 - 1 is its error)
        passLeft_ = uint64_t{chunkLength} + 4;
      } else if (std::memcmp(type, "tRNS", 4) == 0) {
        Keep(trns_, chunkLength, kMaxTrnsBytes);
      } else if (std::memcmp(type, "eXIf", 4) == 0) {
        Keep(exif_, chunkLength, kMaxExifBytes);
      } else {
        src_.Skip(uint64_t{chunkLength} + 4);
      }
    }
    return 0;
  }

  // Reads a kept chunk's data; it is dropped when longer than `limit`, cut or damaged. The
  // first valid one counts.
  void Keep(std::vector<uint8_t>& out, uint32_t chunkLength, uint32_t limit) {
    if (chunkLength > limit || !out.empty()) {
      src_.Skip(uint64_t{chunkLength} + 4);
      return;
    }
    std::vector<uint8_t> data(chunkLength);
    const size_t got = src_.Read(data.data(), data.size());
    uint8_t crc[4];
    if (src_.Read(crc, 4) < 4 || got < data.size()) return;
    uLong sum = zlib_.crc32(0L, header_ + 4, 4);
    sum = zlib_.crc32(sum, data.data(), static_cast<uInt>(data.size()));
    if (sum == BE32(crc)) out = std::move(data);
  }

  ByteSource& src_;
  const ZlibFunctions& zlib_;
  uint8_t header_[8] = {};
  int headerLeft_ = 0;
  uint64_t passLeft_ = 8;  // the signature first
  std::vector<uint8_t> trns_;
  std::vector<uint8_t> exif_;
};

// Frees the libspng context on every way out.
struct Context {
  const SpngFunctions& spng;
  spng_ctx* ctx = spng.ctx_new(0);
  ~Context() { spng.ctx_free(ctx); }
  explicit Context(const SpngFunctions& functions) : spng(functions) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

// ---- Scan lines to pixels -----------------------------------------------------------------------

enum class Kind { kIndexed, kGrey, kGrey16, kGreyAlpha, kTrueColor };

// How one picture's scan lines become pixels. Scan lines come in libspng's SPNG_FMT_PNG form:
// the file's own layout, samples below 8 bits packed from the high bit, 16-bit samples in host
// order.
struct Layout {
  Kind kind;
  int depth;                 // bits per sample
  int channels;              // samples per pixel
  uint32_t indexLimit;       // indexed: palette entries; other indices show `blackIndex`
  uint8_t blackIndex;
  bool hasKey;               // grey 16 or RGB: the tRNS colour shows black
  uint16_t key[3];
};

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
// 16-bit sample to 8 bits, rounded (65535 / 257 = 255).
inline uint8_t To8(uint32_t v) { return static_cast<uint8_t>((v + 128) / 257); }
// `value` mixed over black at `alpha` of `max`, rounded.
inline uint32_t OverBlack(uint32_t value, uint32_t alpha, uint32_t max) {
  return (value * alpha + max / 2) / max;
}

// Converts the pixels x0, x0 + dx, ... of one scan line. Indexed and grey kinds write one index
// per pixel to `out`, true colour three bytes.
void ConvertRow(const Layout& l, const uint8_t* line, uint32_t width, uint32_t x0, uint32_t dx,
                uint8_t* out) {
  switch (l.kind) {
    case Kind::kIndexed:
    case Kind::kGrey: {
      if (l.depth == 8) {
        for (uint32_t x = x0; x < width; x += dx)
          out[x] = line[x] < l.indexLimit ? line[x] : l.blackIndex;
        return;
      }
      const unsigned mask = (1u << l.depth) - 1;
      for (uint32_t x = x0; x < width; x += dx) {
        const uint32_t bit = x * static_cast<uint32_t>(l.depth);
        const unsigned v = (line[bit >> 3] >> (8 - l.depth - (bit & 7))) & mask;
        out[x] = v < l.indexLimit ? static_cast<uint8_t>(v) : l.blackIndex;
      }
      return;
    }
    case Kind::kGrey16:
      for (uint32_t x = x0; x < width; x += dx) {
        const uint16_t v = Load16(line + 2 * x);
        out[x] = l.hasKey && v == l.key[0] ? 0 : To8(v);
      }
      return;
    case Kind::kGreyAlpha:
      if (l.depth == 8) {
        for (uint32_t x = x0; x < width; x += dx)
          out[x] = static_cast<uint8_t>(OverBlack(line[2 * x], line[2 * x + 1], 255));
      } else {
        for (uint32_t x = x0; x < width; x += dx)
          out[x] = To8(OverBlack(Load16(line + 4 * x), Load16(line + 4 * x + 2), 65535));
      }
      return;
    case Kind::kTrueColor: {
      const bool alpha = l.channels == 4;
      if (l.depth == 8) {
        const uint32_t step = static_cast<uint32_t>(l.channels);
        for (uint32_t x = x0; x < width; x += dx) {
          const uint8_t* p = line + step * x;
          uint8_t* o = out + 3 * x;
          if (alpha) {
            for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(OverBlack(p[c], p[3], 255));
          } else if (l.hasKey && p[0] == l.key[0] && p[1] == l.key[1] && p[2] == l.key[2]) {
            o[0] = o[1] = o[2] = 0;
          } else {
            o[0] = p[0], o[1] = p[1], o[2] = p[2];
          }
        }
        return;
      }
      const uint32_t step = 2 * static_cast<uint32_t>(l.channels);
      for (uint32_t x = x0; x < width; x += dx) {
        const uint8_t* p = line + step * x;
        uint8_t* o = out + 3 * x;
        const uint16_t v[3] = {Load16(p), Load16(p + 2), Load16(p + 4)};
        if (alpha) {
          const uint16_t a = Load16(p + 6);
          for (int c = 0; c < 3; ++c) o[c] = To8(OverBlack(v[c], a, 65535));
        } else if (l.hasKey && v[0] == l.key[0] && v[1] == l.key[1] && v[2] == l.key[2]) {
          o[0] = o[1] = o[2] = 0;
        } else {
          for (int c = 0; c < 3; ++c) o[c] = To8(v[c]);
        }
      }
      return;
    }
  }
}

// Adam7 (PNG clause 8.2): first column and column step of each pass; 0 for a picture that is
// not interlaced.
constexpr uint32_t kPassX0[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint32_t kPassDx[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr uint32_t kPassY0[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr uint32_t kPassDy[7] = {8, 8, 8, 4, 4, 2, 2};

// Scan lines in the whole file: the rows of each pass that has pixels.
uint64_t ScanLineCount(const spng_ihdr& h) {
  if (h.interlace_method == SPNG_INTERLACE_NONE) return h.height;
  uint64_t total = 0;
  for (int p = 0; p < 7; ++p) {
    if (h.width <= kPassX0[p] || h.height <= kPassY0[p]) continue;
    total += (h.height - kPassY0[p] + kPassDy[p] - 1) / kPassDy[p];
  }
  return total;
}

const char* ColorTypeText(int colorType) {
  switch (colorType) {
    case SPNG_COLOR_TYPE_GRAYSCALE: return "gray";
    case SPNG_COLOR_TYPE_TRUECOLOR: return "RGB";
    case SPNG_COLOR_TYPE_INDEXED: return "palette";
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return "gray+alpha";
    default: return "RGBA";
  }
}

int Channels(int colorType) {
  switch (colorType) {
    case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
    default: return 1;
  }
}

// Truncation, as opposed to damaged data: the source ran out.
bool EndedEarly(int error) {
  return error == SPNG_IO_EOF || error == SPNG_EOF || error == SPNG_EIDAT_TOO_SHORT;
}

// Fills the palette and the layout of an indexed or grey picture; returns the colour count.
int SetUpPalette(const spng_ihdr& h, const spng_plte& plte, const std::vector<uint8_t>& trns,
                 Layout& l, uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (l.kind == Kind::kIndexed) {
    const uint32_t n = std::min<uint32_t>(plte.n_entries, 256);
    int black = -1;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = i < trns.size() ? trns[i] : 255;
      red[i] = static_cast<uint8_t>(OverBlack(plte.entries[i].red, a, 255));
      green[i] = static_cast<uint8_t>(OverBlack(plte.entries[i].green, a, 255));
      blue[i] = static_cast<uint8_t>(OverBlack(plte.entries[i].blue, a, 255));
      if (black < 0 && red[i] == 0 && green[i] == 0 && blue[i] == 0) black = static_cast<int>(i);
    }
    l.indexLimit = n;
    int count = static_cast<int>(n);
    // Rows that are missing, and indices beyond the palette, show black: an entry of its own
    // when the palette has room, else the darkest entry.
    if (black < 0 && n < 256) {
      black = count++;
      red[black] = green[black] = blue[black] = 0;
    } else if (black < 0) {
      black = 0;
      for (int i = 1; i < 256; ++i)
        if (red[i] + green[i] + blue[i] < red[black] + green[black] + blue[black]) black = i;
    }
    l.blackIndex = static_cast<uint8_t>(black);
    return std::max(count, 2);
  }
  if (l.kind == Kind::kGrey) {
    const int levels = 1 << h.bit_depth;
    for (int i = 0; i < levels; ++i)
      red[i] = green[i] = blue[i] = static_cast<uint8_t>(i * 255 / (levels - 1));
    // The transparent grey value (a sample value of the file's depth) shows black.
    if (trns.size() == 2) {
      const int key = BE16(trns.data());
      if (key < levels) red[key] = green[key] = blue[key] = 0;
    }
    l.indexLimit = static_cast<uint32_t>(levels);
    l.blackIndex = 0;
    return levels;
  }
  for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
  return 256;
}

}  // namespace

bool IsPngSignature(const uint8_t first[8]) {
  return std::memcmp(first, kSignature, sizeof kSignature) == 0;
}

Block LoadPNGFromSource(ByteSource& src, const char* path, const Settings& options,
                        int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                        uint8_t* blue, int32_t* colorCount, PictureInfo* info) {
  const uint64_t fileSize = src.Size();
  std::string why;
  const SpngFunctions* library = SpngLibrary(&why);
  if (!library) {
    ReaderError(kErrorTitle, "PNG files cannot be read without libspng: %s", why.c_str());
    return {};
  }
  const ZlibFunctions* zlib = ZlibLibrary(&why);  // for the CRC of the chunks kept here
  if (!zlib) {
    ReaderError(kErrorTitle, "PNG files cannot be read without zlib: %s", why.c_str());
    return {};
  }
  const SpngFunctions& png = *library;
  Context spng(png);
  if (!spng.ctx) {
    ReaderError(kErrorTitle, "Not enough memory for PNG read");
    return {};
  }
  ChunkStream stream(src, *zlib);
  png.set_png_stream(spng.ctx, ChunkStream::Read, &stream);
  png.set_crc_action(spng.ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  // libspng holds only PLTE of what it is given; IDAT is streamed whatever the limits say.
  png.set_chunk_limits(spng.ctx, size_t{1} << 20, size_t{1} << 20);

  auto fail = [&](int error) {
    ReaderError(kErrorTitle, "Can't read PNG file %s: %s", path, png.strerror(error));
    return Block();
  };

  spng_ihdr h{};
  if (int e = png.get_ihdr(spng.ctx, &h)) return fail(e);
  if (!CheckPictureSize(h.width, h.height, kErrorTitle)) return {};
  const int channels = Channels(h.color_type);
  const uint64_t lineBytes = (uint64_t{h.width} * h.bit_depth * channels + 7) / 8;
  const uint64_t afterHeader = fileSize > 33 ? fileSize - 33 : 0;  // signature and IHDR
  if (!CheckClaimedData(afterHeader, uint64_t{h.height} * (lineBytes + 1), kBestDeflateRatio,
                        h.width, h.height, kErrorTitle))
    return {};

  Layout layout{};
  layout.depth = h.bit_depth;
  layout.channels = channels;
  switch (h.color_type) {
    case SPNG_COLOR_TYPE_INDEXED: layout.kind = Kind::kIndexed; break;
    case SPNG_COLOR_TYPE_GRAYSCALE:
      layout.kind = h.bit_depth == 16 ? Kind::kGrey16 : Kind::kGrey;
      break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: layout.kind = Kind::kGreyAlpha; break;
    default: layout.kind = Kind::kTrueColor; break;
  }

  // Reading the chunks up to the image data (PLTE, and tRNS through the stream).
  if (int e = png.decode_image(spng.ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE))
    return fail(e);
  spng_plte plte{};
  if (layout.kind == Kind::kIndexed &&
      (png.get_plte(spng.ctx, &plte) != 0 || plte.n_entries == 0))
    return fail(SPNG_ENOPLTE);
  const std::vector<uint8_t>& trns = stream.Trns();
  if ((layout.kind == Kind::kGrey16 && trns.size() == 2) ||
      (layout.kind == Kind::kTrueColor && channels == 3 && trns.size() == 6)) {
    layout.hasKey = true;
    for (size_t c = 0; c < trns.size() / 2; ++c) layout.key[c] = BE16(trns.data() + 2 * c);
  }

  uint8_t palette[3][256] = {};
  const int colors = SetUpPalette(h, plte, trns, layout, palette[0], palette[1], palette[2]);
  const bool trueColor = layout.kind == Kind::kTrueColor;
  const int outBytes = trueColor ? 3 : 1;
  Block pixels = AllocatePicture(h.width, h.height, outBytes);
  if (!pixels) {
    ReaderError(kErrorTitle, "Not enough memory for PNG read");
    return {};
  }
  if (!trueColor && layout.blackIndex != 0) std::memset(pixels.data(), layout.blackIndex, pixels.size());

  // Scan lines: each goes to its row (bottom row first); an interlaced pass fills its own
  // columns of the rows it visits.
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes) + 8);
  const size_t outRow = static_cast<size_t>(h.width) * outBytes;
  const bool interlaced = h.interlace_method != SPNG_INTERLACE_NONE;
  const uint64_t totalLines = ScanLineCount(h);
  RowProgress progress("PNG %d%% read.", static_cast<int64_t>(totalLines), options);
  uint64_t done = 0;
  int error = 0;
  for (;;) {
    if (LoadCancelled()) return {};
    spng_row_info row{};
    if ((error = png.get_row_info(spng.ctx, &row)) != 0) break;
    // An interlaced pass of samples below 8 bits sets its pixels' bits into the line
    // without clearing them.
    if (interlaced && h.bit_depth < 8) std::memset(line.data(), 0, line.size());
    if ((error = png.decode_row(spng.ctx, line.data(), static_cast<size_t>(lineBytes))) != 0 &&
        error != SPNG_EOI)
      break;
    if (row.row_num < h.height) {
      const int pass = interlaced ? std::clamp(row.pass, 0, 6) : 6;
      uint8_t* out = pixels.data() + static_cast<size_t>(h.height - 1 - row.row_num) * outRow;
      ConvertRow(layout, line.data(), h.width, interlaced ? kPassX0[pass] : 0,
                 interlaced ? kPassDx[pass] : 1, out);
    }
    progress.Row(static_cast<int64_t>(++done));
    if (error == SPNG_EOI) break;
  }

  if (error == SPNG_EOI) {
    // Chunks after the image data (an eXIf there); damage in them no longer matters.
    png.decode_chunks(spng.ctx);
  } else if (done == 0) {
    return fail(error);
  }

  SetFileNameText(*info, path);
  SetText(info->format, "PNG, %d-bit, %s (%ld bytes)", h.bit_depth, ColorTypeText(h.color_type),
          static_cast<long>(fileSize));
  if (error != SPNG_EOI) {
    if (EndedEarly(error)) {
      SetNote(*info, "File appears to be truncated");
    } else {
      SetNote(*info, "PNG data damaged (%s) after %llu of %llu scan lines; the rest is black",
              png.strerror(error), static_cast<unsigned long long>(done),
              static_cast<unsigned long long>(totalLines));
      ReaderError(kErrorTitle, "PNG file %s is damaged: %s.\nThe part after the damage is black.",
                  path, png.strerror(error));
    }
  }

  int32_t w = static_cast<int32_t>(h.width), ht = static_cast<int32_t>(h.height);
  const int orientation =
      options.ignoreExifOrientation ? 1 : ExifOrientation(stream.Exif().data(), stream.Exif().size());
  if (!TurnUpright(pixels, w, ht, outBytes, true, orientation)) {
    ReaderError(kErrorTitle, "Not enough memory for PNG read");
    return {};
  }
  NoteUprightTurn(*info, orientation);

  if (trueColor) {
    pixels = ReduceTrueColor(pixels, w, ht, palette[0], palette[1], palette[2],
                             options.ditherMethod, "PNG Quantizing colors, takes awhile",
                             options);
    if (!pixels) return {};
  }
  if (LoadCancelled()) return {};

  std::memcpy(red, palette[0], 256);
  std::memcpy(green, palette[1], 256);
  std::memcpy(blue, palette[2], 256);
  *width = w;
  *height = ht;
  if (colorCount) *colorCount = trueColor ? 256 : colors;
  SetResolutionText(*info, w, ht);
  return pixels;
}

Block LoadPNG(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options) {
  ByteSource src;
  if (!src.OpenFile(path, kInputBufferSize)) {
    ReaderError(kErrorTitle, "Can't open PNG file %s", path);
    return {};
  }
  return LoadPNGFromSource(src, path, options, width, height, red, green, blue, colorCount, info);
}

}  // namespace pixavue
