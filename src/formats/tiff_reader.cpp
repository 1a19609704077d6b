// TIFF reader. libtiff parses the file structure and decodes every compression; this file picks
// the layouts it accepts, turns samples into palette indices or RGB, places rows by orientation
// and turns libtiff's errors and warnings into messages.
//
// libtiff reads the file through our ByteSource (client I/O procedures), and its error and
// warning handlers are installed on this load's handle only (TIFFOpenOptions), so a save on
// another thread never reaches them. An error or the fifth warning stops the load: the
// handlers mark the load as stopped and the decoding gives up after the libtiff call returns.
#include "formats/tiff_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "formats/tiff_library.h"
#include "settings/settings.h"
#include "core/alerts.h"

namespace pixavue {
namespace {

constexpr const char* kErrorTitle = "Tiff Error";
constexpr const char* kWarningTitle = "Tiff Warning";
constexpr const char* kPhaseText = "Dithering image, wait a sec...";
constexpr int kWarningLimit = 5;
constexpr size_t kReadBufferSize = 65536;
// Strips that decode to more than this are read a row at a time (a file written as one strip
// would otherwise need a second buffer the size of the picture).
constexpr uint64_t kStripBufferLimit = uint64_t{1} << 20;
// A decoded tile may be larger than the picture it belongs to, but not without bound.
constexpr uint64_t kUnitBufferFloor = uint64_t{16} << 20;
// The RGBA conversion works through bands of at most this many raster bytes (whole strips or
// tile rows when they fit).
constexpr uint64_t kRgbaBandBytes = uint64_t{16} << 20;

// Everything the handlers and the client I/O procedures of one load share.
struct LoadState {
  ByteSource* src = nullptr;
  int warnings = 0;
  bool stopped = false;         // an error, or the fifth warning
  bool badOrientation = false;  // the Orientation tag held a value outside 1-8
};

std::string FormatLibraryMessage(const char* format, va_list args) {
  char text[400];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

// libtiff's error handler for this load: the alarm and the error box, whatever the warnings
// switch says; the load stops.
int OnLibraryError(TIFF*, void* user, const char* /*module*/, const char* format, va_list args) {
  auto* state = static_cast<LoadState*>(user);
  if (state->stopped) return 1;
  const std::string message = FormatLibraryMessage(format, args);
  // libtiff refuses an Orientation value outside 1-8 with an error but reads the directory on
  // without it; such a file is read top-left first (see Decode).
  if (message.find("Bad value") != std::string::npos && message.ends_with("for \"Orientation\" tag")) {
    state->badOrientation = true;
    return 1;
  }
  state->stopped = true;
  char text[512];
  std::snprintf(text, sizeof text, "Pixavue Tiff read error: %s.  Advise shutdown.", message.c_str());
  CurrentPlatform().ErrorAlarm();
  ErrorBox(kErrorTitle, text);
  return 1;  // handled: libtiff's process-wide handlers stay silent
}

// libtiff's warning handler for this load: a box while warnings are on; the fifth warning
// stops the load.
int OnLibraryWarning(TIFF*, void* user, const char* /*module*/, const char* format, va_list args) {
  auto* state = static_cast<LoadState*>(user);
  if (state->stopped) return 1;
  ++state->warnings;
  if (g_warnings.load(std::memory_order_relaxed)) {
    MessageRequest request;
    request.title = kWarningTitle;
    request.text = FormatLibraryMessage(format, args);
    request.buttons = MsgButtons::Ok;
    request.icon = MsgIcon::Warning;
    Platform& platform = CurrentPlatform();
    platform.ErrorAlarm();
    platform.ShowMessage(request);
  }
  if (state->warnings >= kWarningLimit) state->stopped = true;
  return 1;
}

// ---- Client I/O over the ByteSource ------------------------------------------------------------

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  ByteSource& src = *static_cast<LoadState*>(handle)->src;
  return static_cast<tmsize_t>(src.Read(static_cast<uint8_t*>(buffer), static_cast<size_t>(size)));
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

// Positions outside the file fail, so that libtiff reports a seek error instead of reading
// zeros from somewhere else.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  ByteSource& src = *static_cast<LoadState*>(handle)->src;
  uint64_t target = offset;
  if (whence == SEEK_CUR || whence == SEEK_END) {
    const uint64_t base = whence == SEEK_CUR ? src.Tell() : src.Size();
    const int64_t delta = static_cast<int64_t>(offset);  // negative moves arrive wrapped
    if (delta < 0) {
      const uint64_t back = uint64_t{0} - static_cast<uint64_t>(delta);
      if (back > base) return static_cast<toff_t>(-1);
      target = base - back;
    } else {
      target = base + static_cast<uint64_t>(delta);
    }
  } else if (whence != SEEK_SET) {
    return static_cast<toff_t>(-1);
  }
  if (target > src.Size()) return static_cast<toff_t>(-1);
  src.Seek(target);
  return target;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<LoadState*>(handle)->src->Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The largest single allocation libtiff may make for one load (directory arrays, raw strip
// data): eight bytes per pixel of the largest picture we accept, at least 64 MB.
tmsize_t LibraryAllocationLimit() {
  return static_cast<tmsize_t>(std::max<int64_t>(int64_t{64} << 20, PixelLimit() * 8));
}

// ---- Size plausibility ---------------------------------------------------------------------------

// The most decoded bytes one stored byte can stand for in each compression.
uint64_t BestRatio(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return kUncompressedShare;
    case COMPRESSION_PACKBITS:
      return 64;  // two bytes for a run of 128
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
      return 1024;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return 1032;
    case COMPRESSION_LZW:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
      return 4096;
    default:
      return 32768;  // Group 4 codes an unchanged row in one bit
  }
}

// Bytes the strips or tiles really have in the file (their byte counts, cut at the file's end).
uint64_t StoredBytes(TIFF* tif, uint64_t fileSize) {
  const uint32_t units = Tiff().IsTiled(tif) ? Tiff().NumberOfTiles(tif) : Tiff().NumberOfStrips(tif);
  uint64_t total = 0;
  for (uint32_t i = 0; i < units; ++i) {
    const uint64_t offset = Tiff().GetStrileOffset(tif, i);
    if (offset >= fileSize) continue;
    total += std::min<uint64_t>(Tiff().GetStrileByteCount(tif, i), fileSize - offset);
  }
  return total;
}

// ---- Samples to pixels -------------------------------------------------------------------------

enum class Kind { kIndexed, kRgb8, kRgba };

// Unpacks samples of 1, 2, 4 or 8 bits, first sample in the most significant bits.
void UnpackIndices(const uint8_t* src, uint8_t* dst, uint32_t cols, int bits) {
  uint32_t x = 0;
  switch (bits) {
    case 8:
      std::memcpy(dst, src, cols);
      return;
    case 4:
      for (; x + 2 <= cols; x += 2, ++src) {
        dst[x] = *src >> 4;
        dst[x + 1] = *src & 0x0F;
      }
      if (x < cols) dst[x] = *src >> 4;
      return;
    case 2:
      for (; x + 4 <= cols; x += 4, ++src) {
        const uint8_t b = *src;
        dst[x] = b >> 6;
        dst[x + 1] = (b >> 4) & 3;
        dst[x + 2] = (b >> 2) & 3;
        dst[x + 3] = b & 3;
      }
      for (int shift = 6; x < cols; ++x, shift -= 2) dst[x] = (*src >> shift) & 3;
      return;
    default:
      for (; x + 8 <= cols; x += 8, ++src) {
        const uint8_t b = *src;
        for (int i = 0; i < 8; ++i) dst[x + i] = (b >> (7 - i)) & 1;
      }
      for (int shift = 7; x < cols; ++x, --shift) dst[x] = (*src >> shift) & 1;
      return;
  }
}

// Where decoded samples go: the index or RGB buffer (bottom row first) and how to fill it.
struct Target {
  Kind kind = Kind::kIndexed;
  uint8_t* pixels = nullptr;
  uint32_t width = 0, height = 0;
  bool bottomUp = false;  // the first stored row is the picture's bottom row
  int bits = 8;
  int samples = 1;
  bool separate = false;
  uint8_t table[256];  // RGB sample stretch

  uint8_t* Row(uint32_t storedRow, uint32_t x0) const {
    const uint32_t row = bottomUp ? storedRow : height - 1 - storedRow;
    const size_t depth = kind == Kind::kIndexed ? 1 : 3;
    return pixels + (static_cast<size_t>(row) * width + x0) * depth;
  }

  // One decoded row segment: `cols` pixels of stored row `y` from column x0, from `plane`.
  void Place(const uint8_t* src, uint32_t y, uint32_t x0, uint32_t cols, int plane) const {
    uint8_t* dst = Row(y, x0);
    if (kind == Kind::kIndexed) {
      UnpackIndices(src, dst, cols, bits);
    } else if (separate) {
      dst += plane;
      for (uint32_t x = 0; x < cols; ++x, dst += 3) *dst = table[src[x]];
    } else {
      for (uint32_t x = 0; x < cols; ++x, src += samples, dst += 3) {
        dst[0] = table[src[0]];
        dst[1] = table[src[1]];
        dst[2] = table[src[2]];
      }
    }
  }
};

std::unique_ptr<uint8_t[]> NewBuffer(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
}

enum class Outcome { kDone, kStopped };

// Reads every strip, one plane after the other, and places its rows. A strip that cannot be
// read leaves its rows as they were. Large strips are decoded a row at a time.
Outcome ReadStrips(TIFF* tif, const LoadState& state, const Target& target, int planes) {
  const uint32_t h = target.height;
  uint32_t rowsPerStrip = h;
  Tiff().GetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (rowsPerStrip == 0 || rowsPerStrip > h) rowsPerStrip = h;
  const uint64_t line = Tiff().ScanlineSize64(tif);
  if (line == 0 || state.stopped) return Outcome::kStopped;
  const bool byRow = line * rowsPerStrip > kStripBufferLimit;
  auto buffer = NewBuffer(byRow ? line : line * rowsPerStrip);
  if (!buffer) {
    ReaderAlert("No space for strip buffer");
    return Outcome::kStopped;
  }
  for (int plane = 0; plane < planes; ++plane) {
    if (byRow) {
      for (uint32_t y = 0; y < h; ++y) {
        if (LoadCancelled()) return Outcome::kStopped;
        const int read = Tiff().ReadScanline(tif, buffer.get(), y, static_cast<uint16_t>(plane));
        if (state.stopped) return Outcome::kStopped;
        if (read < 0) continue;
        target.Place(buffer.get(), y, 0, target.width, plane);
      }
      continue;
    }
    for (uint32_t y = 0; y < h; y += rowsPerStrip) {
      if (LoadCancelled()) return Outcome::kStopped;
      const uint32_t rows = std::min(rowsPerStrip, h - y);
      const tmsize_t want = static_cast<tmsize_t>(line * rows);
      const tmsize_t got = Tiff().ReadEncodedStrip(tif, Tiff().ComputeStrip(tif, y, static_cast<uint16_t>(plane)),
                                                buffer.get(), want);
      if (state.stopped) return Outcome::kStopped;
      if (got < 0) continue;
      if (got < want) std::memset(buffer.get() + got, 0, static_cast<size_t>(want - got));
      for (uint32_t r = 0; r < rows; ++r) target.Place(buffer.get() + r * line, y + r, 0, target.width, plane);
    }
  }
  return Outcome::kDone;
}

// The same for tiled files: every tile of a tile row, one plane after the other.
Outcome ReadTiles(TIFF* tif, const LoadState& state, const Target& target, int planes,
                  uint64_t bufferLimit) {
  uint32_t tileWidth = 0, tileLength = 0;
  Tiff().GetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  Tiff().GetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  const uint64_t tileBytes = Tiff().TileSize64(tif);
  const uint64_t tileRow = Tiff().TileRowSize64(tif);
  if (state.stopped) return Outcome::kStopped;
  if (tileWidth == 0 || tileLength == 0 || tileBytes == 0 || tileRow == 0) {
    ReaderError(kErrorTitle, "Can not handle format");
    return Outcome::kStopped;
  }
  auto buffer = tileBytes <= bufferLimit ? NewBuffer(tileBytes) : nullptr;
  if (!buffer) {
    ReaderAlert("No space for tile buffer");
    return Outcome::kStopped;
  }
  const uint64_t w = target.width, h = target.height;
  for (int plane = 0; plane < planes; ++plane) {
    for (uint64_t ty = 0; ty < h; ty += tileLength) {
      if (LoadCancelled()) return Outcome::kStopped;
      const uint64_t rows = std::min<uint64_t>(tileLength, h - ty);
      for (uint64_t tx = 0; tx < w; tx += tileWidth) {
        const uint64_t cols = std::min<uint64_t>(tileWidth, w - tx);
        const ttile_t tile = Tiff().ComputeTile(tif, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0,
                                             static_cast<uint16_t>(plane));
        const tmsize_t got = Tiff().ReadEncodedTile(tif, tile, buffer.get(), static_cast<tmsize_t>(tileBytes));
        if (state.stopped) return Outcome::kStopped;
        if (got < 0) continue;
        if (static_cast<uint64_t>(got) < tileBytes)
          std::memset(buffer.get() + got, 0, static_cast<size_t>(tileBytes - static_cast<uint64_t>(got)));
        for (uint64_t r = 0; r < rows; ++r)
          target.Place(buffer.get() + r * tileRow, static_cast<uint32_t>(ty + r), static_cast<uint32_t>(tx),
                       static_cast<uint32_t>(cols), plane);
      }
    }
  }
  return Outcome::kDone;
}

// YCbCr (and RGB of other than 8 bits per sample) through libtiff's RGBA conversion, which
// applies the file's coefficients, subsampling and positioning. It works in bands of whole
// strips or tile rows, placed by orientation like the other layouts.
Outcome ReadThroughRgba(TIFF* tif, const LoadState& state, const Target& target) {
  char message[1024] = {};
  if (!Tiff().RGBAImageOK(tif, message)) {
    if (!state.stopped) ReaderError(kErrorTitle, "%s", message);
    return Outcome::kStopped;
  }
  TIFFRGBAImage image;
  if (!Tiff().RGBAImageBegin(&image, tif, 0, message)) {
    if (!state.stopped) ReaderError(kErrorTitle, "%s", message);
    return Outcome::kStopped;
  }
  // Rows come in the order they are stored; Target places them.
  image.req_orientation = image.orientation;
  const uint32_t w = target.width, h = target.height;
  uint32_t band = h;
  if (Tiff().IsTiled(tif))
    Tiff().GetField(tif, TIFFTAG_TILELENGTH, &band);
  else
    Tiff().GetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
  band = std::clamp<uint32_t>(band, 1, h);
  const uint64_t rowBytes = uint64_t{w} * 4;
  if (rowBytes * band > kRgbaBandBytes) band = static_cast<uint32_t>(std::max<uint64_t>(1, kRgbaBandBytes / rowBytes));
  auto raster = NewBuffer(rowBytes * band);
  Outcome outcome = Outcome::kDone;
  if (!raster) {
    ReaderAlert("No space for photometric conversion table");
    outcome = Outcome::kStopped;
  }
  for (uint32_t y = 0; outcome == Outcome::kDone && y < h; y += band) {
    if (LoadCancelled()) {
      outcome = Outcome::kStopped;
      break;
    }
    const uint32_t rows = std::min(band, h - y);
    std::memset(raster.get(), 0, static_cast<size_t>(rowBytes * rows));
    image.row_offset = static_cast<int>(y);
    image.col_offset = 0;
    Tiff().RGBAImageGet(&image, reinterpret_cast<uint32_t*>(raster.get()), w, rows);
    if (state.stopped) {
      outcome = Outcome::kStopped;
      break;
    }
    for (uint32_t r = 0; r < rows; ++r) {
      const uint32_t* px = reinterpret_cast<const uint32_t*>(raster.get() + r * rowBytes);
      uint8_t* dst = target.Row(y + r, 0);
      for (uint32_t x = 0; x < w; ++x, dst += 3) {
        dst[0] = static_cast<uint8_t>(TIFFGetR(px[x]));
        dst[1] = static_cast<uint8_t>(TIFFGetG(px[x]));
        dst[2] = static_cast<uint8_t>(TIFFGetB(px[x]));
      }
    }
  }
  Tiff().RGBAImageEnd(&image);
  return outcome;
}

// ---- Palettes ------------------------------------------------------------------------------------

// A grey ramp over MaxSampleValue - MinSampleValue; values above the ramp keep its last grey.
void GreyRamp(int m, bool minIsWhite, uint8_t* red, uint8_t* green, uint8_t* blue) {
  for (int i = 0; i < 256; ++i) {
    int v = i <= m ? i * 255 / m : 255;
    if (minIsWhite) v = i <= m ? (m - i) * 255 / m : 0;
    red[i] = green[i] = blue[i] = static_cast<uint8_t>(v);
  }
}

// The colour map: 8-bit values when every entry is below 256 (some writers store them so),
// else 16-bit values scaled to 8 bits. False when the file has none.
bool ReadColorMap(TIFF* tif, int bits, uint8_t* red, uint8_t* green, uint8_t* blue) {
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (!Tiff().GetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return false;
  const int entries = 1 << bits;
  bool eightBit = true;
  for (int i = 0; i < entries && eightBit; ++i) eightBit = r[i] < 256 && g[i] < 256 && b[i] < 256;
  if (eightBit) ReaderAlert("TIFF - Assuming 8-bit colormap");
  for (int i = 0; i < entries; ++i) {
    red[i] = static_cast<uint8_t>(eightBit ? r[i] : r[i] * 255u / 65535u);
    green[i] = static_cast<uint8_t>(eightBit ? g[i] : g[i] * 255u / 65535u);
    blue[i] = static_cast<uint8_t>(eightBit ? b[i] : b[i] * 255u / 65535u);
  }
  return true;
}

// ---- One image ---------------------------------------------------------------------------------

Block Decode(TIFF* tif, LoadState& state, const char* path, int32_t* width, int32_t* height,
             uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
             const Settings& options) {
  // Orientation: only whether the first stored row is the top or the bottom one is honoured.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  Tiff().GetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  switch (orientation) {
    case ORIENTATION_TOPLEFT:
    case ORIENTATION_TOPRIGHT:
    case ORIENTATION_LEFTTOP:
    case ORIENTATION_RIGHTTOP:
      orientation = ORIENTATION_TOPLEFT;
      break;
    case ORIENTATION_BOTRIGHT:
    case ORIENTATION_BOTLEFT:
    case ORIENTATION_RIGHTBOT:
    case ORIENTATION_LEFTBOT:
      orientation = ORIENTATION_BOTLEFT;
      break;
    default:
      break;
  }
  if (state.badOrientation) orientation = 0;
  if (orientation == ORIENTATION_TOPLEFT || orientation == ORIENTATION_BOTLEFT)
    Tiff().SetField(tif, TIFFTAG_ORIENTATION, orientation);
  else
    ReaderAlert("TIFF - using top-left orientation");
  if (state.stopped) return {};

  uint32_t w = 0, h = 0;
  uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  Tiff().GetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  Tiff().GetField(tif, TIFFTAG_IMAGELENGTH, &h);
  Tiff().GetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  Tiff().GetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  Tiff().GetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  Tiff().GetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const bool hasPhotometric = Tiff().GetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;

  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
    ReaderError(kErrorTitle, "Sorry, can not handle %d-bit pictures", bits);
    return {};
  }
  if (samples != 1 && samples != 3 && samples != 4) {
    ReaderError(kErrorTitle, "Sorry, can not handle %d-channel images", samples);
    return {};
  }
  if (!hasPhotometric) {
    photometric = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    ReaderAlert("%s - No \"PhotometricInterpretation\" tag, assuming %s\n", path,
                samples == 1 ? "min-is-black" : "RGB");
  }
  Kind kind;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
      if (samples != 1 || bits > 8) {
        ReaderError(kErrorTitle, "Can not handle format");
        return {};
      }
      kind = Kind::kIndexed;
      break;
    case PHOTOMETRIC_RGB:
      if (samples == 1) {
        ReaderError(kErrorTitle, "Can not handle format");
        return {};
      }
      kind = bits == 8 ? Kind::kRgb8 : Kind::kRgba;
      break;
    case PHOTOMETRIC_YCBCR:
      if (samples == 1 || planar != PLANARCONFIG_CONTIG || bits != 8) {
        ReaderError(kErrorTitle, "Can not handle format");
        return {};
      }
      kind = Kind::kRgba;
      break;
    default:
      ReaderError(kErrorTitle, "Unknown photometric tag %u", photometric);
      return {};
  }

  if (!CheckPictureSize(w, h, kErrorTitle)) return {};
  const uint64_t fileSize = state.src->Size();
  const uint64_t claimed = (uint64_t{w} * samples * bits + 7) / 8 * h;
  if (!CheckClaimedData(StoredBytes(tif, fileSize), claimed, BestRatio(compression), w, h, kErrorTitle))
    return {};
  if (state.stopped) return {};

  Target target;
  target.kind = kind;
  target.width = w;
  target.height = h;
  target.bottomUp = orientation == ORIENTATION_BOTLEFT;
  target.bits = bits;
  target.samples = samples;
  target.separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
  for (int i = 0; i < 256; ++i) target.table[i] = static_cast<uint8_t>(i);

  const long size = static_cast<long>(fileSize);
  uint16_t minSample = 0, maxSample = 0;
  Tiff().GetFieldDefaulted(tif, TIFFTAG_MINSAMPLEVALUE, &minSample);
  Tiff().GetFieldDefaulted(tif, TIFFTAG_MAXSAMPLEVALUE, &maxSample);
  if (kind == Kind::kIndexed) {
    if (photometric == PHOTOMETRIC_PALETTE) {
      SetText(info->format, "TIFF, %u-bit, pal fmt. (%ld bytes)", bits, size);
      if (!ReadColorMap(tif, bits, red, green, blue)) {
        ReaderError(kErrorTitle, "Missing required \"Colormap\" tag");
        return {};
      }
    } else {
      const bool minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
      SetText(info->format, "TIFF, %u-bit, %s format.  (%ld bytes)", bits,
              minIsWhite ? "min-is-white" : "min-is-black", size);
      int m = int{maxSample} - int{minSample};
      if (m <= 0) m = (1 << bits) - 1;  // no usable range: the samples' own
      GreyRamp(m, minIsWhite, red, green, blue);
    }
  } else {
    SetText(info->format, "TIFF, %u-bit, %s fmt. (%ld bytes)", bits,
            photometric == PHOTOMETRIC_RGB ? "RGB" : photometric == PHOTOMETRIC_YCBCR ? "YCbCr" : "???", size);
    if (kind == Kind::kRgb8 && (minSample != 0 || maxSample != 255) && maxSample > minSample) {
      const int range = maxSample - minSample;
      for (int i = 0; i < 256; ++i) target.table[i] = static_cast<uint8_t>(std::min(255, i * 255 / range));
    }
  }

  Block pixels = AllocatePicture(w, h, kind == Kind::kIndexed ? 1 : 3);
  if (!pixels) {
    FatalAlert("TIFF - couldn't alloc memory");
    return {};
  }
  target.pixels = pixels.data();

  Outcome outcome;
  if (kind == Kind::kRgba) {
    outcome = ReadThroughRgba(tif, state, target);
  } else {
    const int planes = target.separate ? 3 : 1;  // an alpha plane is not read
    const uint64_t bufferLimit = std::max(kUnitBufferFloor, claimed * 4);
    outcome = Tiff().IsTiled(tif) ? ReadTiles(tif, state, target, planes, bufferLimit)
                               : ReadStrips(tif, state, target, planes);
  }
  if (outcome != Outcome::kDone || state.stopped || LoadCancelled()) return {};

  if (kind != Kind::kIndexed) {
    SetStatusTitle(kPhaseText);
    if (LoadCancelled()) return {};
    pixels = ReduceTrueColor(pixels, static_cast<int32_t>(w), static_cast<int32_t>(h), red, green, blue,
                             options.ditherMethod, nullptr, options);
    if (!pixels || LoadCancelled()) return {};
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  SetFileNameText(*info, path);
  SetResolutionText(*info, *width, *height);
  return pixels;
}

}  // namespace

Block LoadTIFFFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                         uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                         const Settings& options) {
  std::string why;
  if (!TiffLibrary(&why)) {
    ReaderError(kErrorTitle, "TIFF files cannot be read without libtiff: %s", why.c_str());
    return {};
  }
  LoadState state;
  state.src = &src;
  TIFFOpenOptions* openOptions = Tiff().OpenOptionsAlloc();
  if (!openOptions) {
    ReaderAlert("No space for strip buffer");
    return {};
  }
  Tiff().OpenOptionsSetErrorHandlerExtR(openOptions, OnLibraryError, &state);
  Tiff().OpenOptionsSetWarningHandlerExtR(openOptions, OnLibraryWarning, &state);
  Tiff().OpenOptionsSetMaxSingleMemAlloc(openOptions, LibraryAllocationLimit());
  // "m": no memory mapping; everything is read through the ByteSource.
  TIFF* tif = Tiff().ClientOpenExt(path, "rm", &state, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                MapProc, UnmapProc, openOptions);
  Tiff().OpenOptionsFree(openOptions);
  if (!tif) return {};  // the error handler has spoken
  Block pixels;
  if (!state.stopped)
    pixels = Decode(tif, state, path, width, height, red, green, blue, info, options);
  Tiff().Close(tif);
  if (state.stopped) return {};
  return pixels;
}

Block LoadTIFF(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
               uint8_t* blue, int32_t* /*colorCount*/, PictureInfo* info, const Settings& options) {
  ByteSource src;
  if (!src.OpenFile(path, kReadBufferSize)) {
    ReaderAlert("Couldn't open file: %s", path);
    return {};
  }
  return LoadTIFFFromSource(src, path, width, height, red, green, blue, info, options);
}

}  // namespace pixavue
