#include "formats/targa_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "settings/settings.h"
#include "core/alerts.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "Targa Error";
constexpr const char* kTruncatedNote = "File appears to be truncated";
constexpr size_t kReadBufferSize = 100000;
constexpr size_t kHeaderSize = kTargaHeaderSize;

// The colour map may fill entries 0 .. 16381. The table itself spans every 16-bit pixel value,
// so that any index a 15- or 16-bit mapped pixel can hold stays inside it; entries the file's
// map does not give are black.
constexpr int kMaxMapEntries = 16382;
constexpr size_t kTableEntries = 65536;

// Image types (Truevision TGA 2.0).
constexpr int kTypeMapped = 1, kTypeTrueColor = 2, kTypeGrey = 3;
constexpr int kTypeMappedRle = 9, kTypeTrueColorRle = 10, kTypeGreyRle = 11;

// Descriptor byte.
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopOrigin = 0x20;

// 5-bit components are widened to 0..255 by rounding v * 255 / 31, so that 0 stays black and
// 31 becomes full intensity with even steps between.
constexpr std::array<uint8_t, 32> kWiden5 = [] {
  std::array<uint8_t, 32> t{};
  for (int v = 0; v < 32; ++v) t[v] = static_cast<uint8_t>((v * 255 + 15) / 31);
  return t;
}();

struct TargaHeader {
  int idLength;
  int mapType;
  int imageType;
  int mapFirst;
  int mapLength;
  int mapEntryBits;
  int width;
  int height;
  int pixelBits;
  int descriptor;
};

// How the bytes of one pixel (or colour-map entry) become red, green, blue.
enum class PixelKind { Grey8, Grey16, Rgb15, Rgb24, Rgb32, Mapped8, Mapped16, Mapped24, Mapped32 };

bool KnownPixelSize(int bits) {
  return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

int BytesPerPixel(int bits) { return (bits + 7) / 8; }

PixelKind DirectKind(int bits) {
  switch (bits) {
    case 8: return PixelKind::Grey8;
    case 15:
    case 16: return PixelKind::Rgb15;
    case 24: return PixelKind::Rgb24;
    default: return PixelKind::Rgb32;
  }
}

PixelKind MappedKind(int bits) {
  switch (bits) {
    case 8: return PixelKind::Mapped8;
    case 15:
    case 16: return PixelKind::Mapped16;
    case 24: return PixelKind::Mapped24;
    default: return PixelKind::Mapped32;
  }
}

// Converts n pixels of `kind` from src into RGB triples at dst. `table` is the colour table of
// kTableEntries RGB triples (mapped kinds only).
void ConvertPixels(PixelKind kind, const uint8_t* src, size_t n, uint8_t* dst,
                   const uint8_t* table) {
  switch (kind) {
    case PixelKind::Grey8:
      for (size_t i = 0; i < n; ++i, dst += 3) dst[0] = dst[1] = dst[2] = src[i];
      break;
    case PixelKind::Grey16:  // grey level, then the attribute (alpha) byte, ignored
      for (size_t i = 0; i < n; ++i, src += 2, dst += 3) dst[0] = dst[1] = dst[2] = src[0];
      break;
    case PixelKind::Rgb15:
      for (size_t i = 0; i < n; ++i, src += 2, dst += 3) {
        unsigned v = src[0] | (src[1] << 8);
        dst[0] = kWiden5[(v >> 10) & 31];
        dst[1] = kWiden5[(v >> 5) & 31];
        dst[2] = kWiden5[v & 31];
      }
      break;
    case PixelKind::Rgb24:
      for (size_t i = 0; i < n; ++i, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
      break;
    case PixelKind::Rgb32:  // blue, green, red, then the attribute (alpha) byte, ignored
      for (size_t i = 0; i < n; ++i, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
      break;
    case PixelKind::Mapped8:
      for (size_t i = 0; i < n; ++i, dst += 3) std::memcpy(dst, table + 3 * src[i], 3);
      break;
    case PixelKind::Mapped16:
      for (size_t i = 0; i < n; ++i, src += 2, dst += 3)
        std::memcpy(dst, table + 3 * static_cast<size_t>(src[0] | (src[1] << 8)), 3);
      break;
    case PixelKind::Mapped24:
    case PixelKind::Mapped32: {
      // The index is the pixel's little-endian value (the fourth byte of 32-bit pixels is
      // skipped as for true colour); values past the table are black.
      const size_t step = kind == PixelKind::Mapped24 ? 3 : 4;
      for (size_t i = 0; i < n; ++i, src += step, dst += 3) {
        size_t index = src[0] | (src[1] << 8) | (static_cast<size_t>(src[2]) << 16);
        if (index < kTableEntries) {
          std::memcpy(dst, table + 3 * index, 3);
        } else {
          dst[0] = dst[1] = dst[2] = 0;
        }
      }
      break;
    }
  }
}

// Reverses the order of the n RGB pixels of a row (right-to-left pictures).
void MirrorRow(uint8_t* row, size_t n) {
  for (size_t a = 0, b = n - 1; a < b; ++a, --b) {
    uint8_t t[3];
    std::memcpy(t, row + 3 * a, 3);
    std::memcpy(row + 3 * a, row + 3 * b, 3);
    std::memcpy(row + 3 * b, t, 3);
  }
}

// Run-length decoding state, kept across rows because packets may run over row ends.
struct RleState {
  size_t runLeft = 0;  // pixels still to copy from runPixel
  size_t rawLeft = 0;  // literal pixels still to read
  uint8_t runPixel[3] = {};
};

// Fills one row of `width` RGB pixels from run-length packets (Truevision TGA 2.0: a header
// byte, bit 7 set for a run of (h & 127) + 1 copies of one pixel value, clear for (h & 127) + 1
// literal pixel values).
void DecodeRleRow(ByteSource& source, RleState& state, PixelKind kind, int bytesPerPixel,
                  const uint8_t* table, uint8_t* scratch, uint8_t* out, size_t width) {
  size_t filled = 0;
  while (filled < width) {
    if (state.runLeft > 0) {
      size_t n = std::min(state.runLeft, width - filled);
      uint8_t* dst = out + 3 * filled;
      for (size_t i = 0; i < n; ++i, dst += 3) std::memcpy(dst, state.runPixel, 3);
      state.runLeft -= n;
      filled += n;
    } else if (state.rawLeft > 0) {
      size_t n = std::min(state.rawLeft, width - filled);
      source.Read(scratch, n * bytesPerPixel);
      ConvertPixels(kind, scratch, n, out + 3 * filled, table);
      state.rawLeft -= n;
      filled += n;
    } else if (source.Eof()) {
      // Past the end every header byte reads as 0, a one-pixel literal packet of zero bytes:
      // take the rest of the row as such in one go.
      state.rawLeft = width - filled;
    } else {
      uint8_t header = source.Get();
      size_t count = (header & 127u) + 1;
      if (header & 128u) {
        source.Read(scratch, bytesPerPixel);
        ConvertPixels(kind, scratch, 1, state.runPixel, table);
        state.runLeft = count;
      } else {
        state.rawLeft = count;
      }
    }
  }
}

const char* FormatText(int imageType) {
  switch (imageType) {
    case kTypeMapped: return "Cmap Targa, (%d bytes)";
    case kTypeTrueColor: return "Targa , (%d bytes)";
    case kTypeGrey: return "Gscale Targa, (%d bytes)";
    case kTypeMappedRle: return "Cmap Tga, RLE, (%d bytes)";
    case kTypeTrueColorRle: return "Targa, RLE, (%d bytes)";
    case kTypeGreyRle: return "Gscale Tga, RLE, (%d bytes)";
    default: return nullptr;
  }
}

}  // namespace

bool LooksLikeTarga(const uint8_t* raw, uint64_t fileSize) {
  if (fileSize < kHeaderSize) return false;
  const int idLength = raw[0], mapType = raw[1], imageType = raw[2];
  const int mapFirst = LE16(raw + 3), mapLength = LE16(raw + 5), mapEntryBits = raw[7];
  const int width = LE16(raw + 12), height = LE16(raw + 14), pixelBits = raw[16];
  if (mapType > 1 || !FormatText(imageType) || !KnownPixelSize(pixelBits)) return false;
  if (width == 0 || height == 0) return false;
  const bool mapped = imageType == kTypeMapped || imageType == kTypeMappedRle;
  if (mapped && mapType != 1) return false;
  uint64_t mapBytes = 0;
  if (mapType == 1) {
    if (!KnownPixelSize(mapEntryBits) || mapLength == 0 || mapFirst + mapLength > kMaxMapEntries)
      return false;
    mapBytes = uint64_t{static_cast<uint32_t>(mapLength)} * BytesPerPixel(mapEntryBits);
  } else if (mapEntryBits != 0 && !KnownPixelSize(mapEntryBits)) {
    return false;  // writers leave the size of a missing map at 0, some at a real size
  }
  return fileSize >= kHeaderSize + static_cast<uint64_t>(idLength) + mapBytes;
}

bool FileLooksLikeTarga(const char* path) {
  ByteSource source;
  if (!source.OpenFile(path, 64)) return false;
  uint8_t raw[kHeaderSize];
  source.Read(raw, kHeaderSize);
  return LooksLikeTarga(raw, source.Size());
}

Block ReadTargaRgb(ByteSource& source, const char* path, int32_t* width, int32_t* height,
                   PictureInfo* info, const Settings& options) {
  PictureInfo scratchInfo{};
  PictureInfo& pictureInfo = info ? *info : scratchInfo;
  const int fileSize = static_cast<int>(std::min<uint64_t>(source.Size(), INT32_MAX));
  SetFileNameText(pictureInfo, path ? path : "");

  uint8_t raw[kHeaderSize];
  source.Read(raw, kHeaderSize);
  TargaHeader h;
  h.idLength = raw[0];
  h.mapType = raw[1];
  h.imageType = raw[2];
  h.mapFirst = LE16(raw + 3);
  h.mapLength = LE16(raw + 5);
  h.mapEntryBits = raw[7];
  h.width = LE16(raw + 12);
  h.height = LE16(raw + 14);
  h.pixelBits = raw[16];
  h.descriptor = raw[17];
  source.Skip(static_cast<uint64_t>(h.idLength));
  if (source.Eof()) SetNote(pictureInfo, kTruncatedNote);

  const char* formatText = FormatText(h.imageType);
  if (!formatText) {
    ReaderError(kErrorTitle, "unknown Targa image type %d", h.imageType);
    return {};
  }
  SetText(pictureInfo.format, formatText, fileSize);

  const bool mapped = h.imageType == kTypeMapped || h.imageType == kTypeMappedRle;
  const bool rle = h.imageType >= kTypeMappedRle;
  if (mapped) {
    if (h.mapType != 1) {
      ReaderError(kErrorTitle, "Mapped image (type %d) with color map type != 1", h.imageType);
      return {};
    }
    if (!KnownPixelSize(h.mapEntryBits)) {
      ReaderError(kErrorTitle, "Unknown colormap pixel size - %d", h.mapEntryBits);
      return {};
    }
  } else if (!KnownPixelSize(h.pixelBits)) {
    ReaderError(kErrorTitle, "Unknown pixel size - %d", h.pixelBits);
    return {};
  }

  // The colour table, all black until the map fills it.
  std::vector<uint8_t> table(3 * kTableEntries, 0);
  if (h.mapType != 0) {
    if (h.mapFirst + h.mapLength > kMaxMapEntries) {
      ReaderError(kErrorTitle, "Too many colors - %d in image", h.mapFirst + h.mapLength + 1);
      return {};
    }
    if (h.mapLength > 0) {
      if (!KnownPixelSize(h.mapEntryBits)) {
        ReaderFatal("Targa error, unknown colormap pixel size (#2)");
        return {};
      }
      const size_t entryBytes = BytesPerPixel(h.mapEntryBits);
      std::vector<uint8_t> entries(entryBytes * h.mapLength);
      source.Read(entries.data(), entries.size());
      ConvertPixels(DirectKind(h.mapEntryBits), entries.data(), h.mapLength,
                    table.data() + 3 * static_cast<size_t>(h.mapFirst), nullptr);
      if (source.Eof()) SetNote(pictureInfo, kTruncatedNote);
    }
  }

  if (!CheckPictureSize(h.width, h.height, kErrorTitle)) return {};
  // A mapped picture whose pixel size the map check above did not cover.
  if (mapped && !KnownPixelSize(h.pixelBits)) {
    ReaderFatal("Targa error, unknown pixel size (#2)");
    return {};
  }

  // The pixel data the header claims, against what the file has left after the header, ID and
  // map. Uncompressed rows must be there in a reasonable share. A run-length packet is a header
  // byte and one pixel value standing for up to 128 pixels (Truevision TGA 2.0), so at best
  // 1 + b stored bytes give 128 x b bytes of pixels (b bytes a pixel): a ratio of 64 for 8-bit
  // up to 103 for 32-bit pixels.
  const int bytesPerPixel = BytesPerPixel(h.pixelBits);
  const uint64_t claimed = uint64_t{static_cast<uint32_t>(h.width)} * static_cast<uint32_t>(h.height) *
                           static_cast<uint32_t>(bytesPerPixel);
  const uint64_t packetRatio = (128u * bytesPerPixel + bytesPerPixel) / (1u + bytesPerPixel);
  if (!CheckClaimedData(source.Remaining(), claimed, rle ? packetRatio : kUncompressedShare,
                        h.width, h.height, kErrorTitle))
    return {};

  Block rgb = AllocatePicture(h.width, h.height, 3);
  if (!rgb) {
    ReaderError(kErrorTitle, "Not enough memory for Targa read");
    return {};
  }
  SetResolutionText(pictureInfo, h.width, h.height);

  PixelKind kind = mapped ? MappedKind(h.pixelBits) : DirectKind(h.pixelBits);
  // 16-bit greyscale pixels are a grey byte and an attribute byte, not 5-bit components.
  const bool grey = h.imageType == kTypeGrey || h.imageType == kTypeGreyRle;
  if (grey && kind == PixelKind::Rgb15) kind = PixelKind::Grey16;
  const size_t rowPixels = static_cast<size_t>(h.width);
  const size_t rowBytes = 3 * rowPixels;
  std::vector<uint8_t> scratch(rowPixels * bytesPerPixel);
  const bool topOrigin = (h.descriptor & kTopOrigin) != 0;
  const bool rightToLeft = (h.descriptor & kRightToLeft) != 0;
  const int interleave = (h.descriptor >> 6) & 3;
  const int rowStep = interleave == 1 ? 2 : interleave == 2 ? 4 : 1;

  RleState rleState;
  RowProgress progress("Targa %d%% read.", h.height, options);
  bool cancelled = false;
  // File rows come in the order of the interleave passes: 0, step, 2 step, ..., then 1, ...
  int fileRow = 0;
  int pass = 0;
  for (int done = 0; done < h.height; ++done) {
    if (LoadCancelled()) {
      cancelled = true;
      break;
    }
    progress.Row(done);
    const int pictureRow = topOrigin ? h.height - 1 - fileRow : fileRow;
    uint8_t* out = rgb.data() + static_cast<size_t>(pictureRow) * rowBytes;
    if (rle) {
      DecodeRleRow(source, rleState, kind, bytesPerPixel, table.data(), scratch.data(), out,
                   rowPixels);
    } else {
      source.Read(scratch.data(), scratch.size());
      ConvertPixels(kind, scratch.data(), rowPixels, out, table.data());
    }
    if (rightToLeft) MirrorRow(out, rowPixels);
    fileRow += rowStep;
    if (fileRow >= h.height) fileRow = ++pass;
  }
  if (source.Eof()) SetNote(pictureInfo, kTruncatedNote);
  source.Close();
  // A cancel seen after the last row counts as well.
  if (cancelled || LoadCancelled()) return {};
  *width = h.width;
  *height = h.height;
  return rgb;
}

Block LoadTargaFromSource(ByteSource& source, const char* path, int32_t* width, int32_t* height,
                          uint8_t* red, uint8_t* green, uint8_t* blue, int32_t* colorCount,
                          PictureInfo* info, const Settings& options) {
  int32_t w = 0, h = 0;
  Block rgb = ReadTargaRgb(source, path, &w, &h, info, options);
  if (!rgb) return {};
  if (colorCount) *colorCount = 256;
  *width = w;
  *height = h;
  return ReduceTrueColor(rgb, w, h, red, green, blue, options.ditherMethod,
                         "Targa Quantizing colors, takes awhile", options);
}

Block LoadTarga(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options) {
  ByteSource source;
  if (!source.OpenFile(path, kReadBufferSize)) {
    ReaderAlert(": LoadTarga() - unable to open file '%s'\n", path);
    return {};
  }
  return LoadTargaFromSource(source, path, width, height, red, green, blue, colorCount, info,
                             options);
}

}  // namespace pixavue
