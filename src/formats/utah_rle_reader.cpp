// Utah RLE files (Utah Raster Toolkit, rle(5)): a little-endian header, an optional colour map
// and comments, then a stream of 16-bit aligned operations that write the scan lines bottom
// first, one channel at a time.
#include "formats/utah_rle_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "settings/settings.h"
#include "core/alerts.h"
#include "core/pixel_ops.h"

namespace pixavue {

namespace {

constexpr const char* kRleTitle = "RLE Error";

// Header flags.
constexpr uint8_t kClearFirst = 0x01;
constexpr uint8_t kNoBackground = 0x02;
constexpr uint8_t kComments = 0x08;

// Operations: the low 6 bits of the operation byte; bit 6 marks a long (16-bit) operand.
constexpr uint8_t kOpSkipLines = 1;
constexpr uint8_t kOpSetChannel = 2;
constexpr uint8_t kOpSkipPixels = 3;
constexpr uint8_t kOpByteData = 5;
constexpr uint8_t kOpRunData = 6;
constexpr uint8_t kOpEnd = 7;
constexpr uint8_t kLongOperand = 0x40;

// Where decoded samples go: rows top first (the picture is flipped at the end), `samples`
// bytes per pixel, only channels below `samples`, only positions inside the picture.
class Canvas {
 public:
  Canvas(uint8_t* pixels, int64_t width, int64_t height, int samples)
      : pixels_(pixels), width_(width), height_(height), samples_(samples) {}

  // Moves to `row` (0 = the bottom scan line) and `channel`.
  void Select(int64_t row, uint32_t channel) {
    line_ = channel < static_cast<uint32_t>(samples_) && row < height_
                ? pixels_ + (height_ - 1 - row) * width_ * samples_ + channel
                : nullptr;
  }
  // Stores n samples from `values` (or n copies of `value` when values is null) from column
  // `col` on, cut to the picture.
  void Put(int64_t col, int64_t n, const uint8_t* values, uint8_t value) const {
    if (!line_ || col >= width_) return;
    n = std::min(n, width_ - col);
    uint8_t* dst = line_ + col * samples_;
    if (samples_ == 1) {
      if (values) std::memcpy(dst, values, static_cast<size_t>(n));
      else std::memset(dst, value, static_cast<size_t>(n));
    } else if (values) {
      for (int64_t i = 0; i < n; ++i) dst[3 * i] = values[i];
    } else {
      for (int64_t i = 0; i < n; ++i) dst[3 * i] = value;
    }
  }

 private:
  uint8_t* pixels_;
  int64_t width_, height_;
  int samples_;
  uint8_t* line_ = nullptr;
};

}  // namespace

Block LoadUtahRLEFrom(ByteSource& src, const char* name, int32_t* width, int32_t* height,
                      uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                      const Settings& options) {
  PictureInfo scratch;
  if (!info) info = &scratch;
  SetFileNameText(*info, name, true);

  uint8_t hdr[15];
  src.Read(hdr, sizeof hdr);
  if (hdr[0] != 0x52 || hdr[1] != 0xCC) {
    ReaderError(kRleTitle, "unrecognized magic number");
    return {};
  }
  int32_t w = LE16(hdr + 6);
  int32_t h = LE16(hdr + 8);
  uint8_t flags = hdr[10];
  uint32_t channels = hdr[11];
  uint8_t bits = hdr[12];
  uint32_t mapChannels = hdr[13];
  uint32_t mapLog2 = hdr[14];

  // Background colour, one byte per channel, padded so that what follows is 16-bit aligned.
  // With the no-background flag the header holds a single filler byte instead (rle(5); this is
  // what pnmtorle and the Utah toolkit write).
  uint8_t background[3] = {0, 0, 0};
  if (flags & kNoBackground) {
    src.Skip(1);
  } else {
    for (uint32_t c = 0; c < channels; ++c) {
      uint8_t v = src.Get();
      if (c < 3) background[c] = v;
    }
    if (channels % 2 == 0) src.Skip(1);
  }

  // Colour map: mapChannels x 2^mapLog2 16-bit entries, channel after channel; the high byte of
  // the first 256 entries of the first three channels is kept.
  uint8_t map[3][256] = {};
  if (mapChannels > 0) {
    uint64_t entries = mapLog2 < 40 ? uint64_t{1} << mapLog2 : UINT64_MAX / 512;
    uint64_t kept = std::min<uint64_t>(entries, 256);
    uint8_t raw[512];
    for (uint32_t c = 0; c < mapChannels; ++c) {
      src.Read(raw, static_cast<size_t>(kept * 2));
      if (c < 3)
        for (uint64_t i = 0; i < kept; ++i) map[c][i] = raw[2 * i + 1];
      src.Skip((entries - kept) * 2);
    }
  }
  if (flags & kComments) {
    uint32_t length = src.GetLE16();
    src.Skip(length + (length & 1));
  }

  const char* error = nullptr;
  if (src.Eof() || src.Remaining() == 0)
    error = "EOF reached while reading RLE header.";
  else if (channels == 0 || channels == 2)
    error = "Unsupported number of channels in RLE file.";
  else if (bits != 8)
    error = "Only 8-bit pixels supported in RLE files.";
  else if (mapChannels != 0 && mapChannels != 1 && mapChannels != 3)
    error = "Invalid # of colormap channels in RLE file.\n";
  else if (w == 0 || h == 0)
    error = "Bogus size in RLE header.";
  if (error) {
    ReaderError(kRleTitle, "%s", error);
    return {};
  }

  // One channel with a three-channel map is pseudo-colour: the channel holds indices into the
  // map, which becomes the palette.
  const bool pseudoColor = channels == 1 && mapChannels == 3;
  bool color = channels >= 3;
  int samples = color ? 3 : 1;
  if (!CheckPictureSize(w, h, kRleTitle)) return {};
  // The samples the header claims, against the bytes left for the operations. A run-data
  // operation with a long operand (operation, filler, 16-bit count, value, filler: 6 bytes)
  // stands for up to 65536 samples of one channel, of which at most a row's width land in the
  // picture. Skip operations and the end of the image leave samples unwritten at almost no
  // cost, as a file cut short leaves them missing, so the rule for cut files applies: the bytes
  // must be able to code at least 1/kUncompressedShare of the picture in such runs.
  const uint64_t runRatio = (std::min<uint64_t>(static_cast<uint64_t>(w), 65536) + 5) / 6;
  if (!CheckClaimedData(src.Remaining(), static_cast<uint64_t>(w) * h * samples,
                        runRatio * kUncompressedShare, w, h, kRleTitle))
    return {};
  Block picture = AllocatePicture(w, h, samples);
  if (picture.empty()) {
    ErrorBox(kRleTitle, "Couldn't get enough memory in RLE file opening");
    return {};
  }
  size_t pixelCount = static_cast<size_t>(w) * static_cast<size_t>(h);
  if ((flags & kClearFirst) && !(flags & kNoBackground)) {
    uint8_t* p = picture.data();
    if (color) {
      for (size_t i = 0; i < pixelCount; ++i, p += 3) std::memcpy(p, background, 3);
    } else {
      std::memset(p, background[0], pixelCount);
    }
  }

  // Scan-line operations, until the end-of-image operation, the end of the data or a cancel.
  Canvas canvas(picture.data(), w, h, samples);
  std::vector<uint8_t> data(65536);
  int64_t row = 0, col = 0;
  uint32_t channel = 0;
  canvas.Select(row, channel);
  bool ended = false, truncated = false, cancelled = false;
  for (uint32_t ops = 1;; ++ops) {
    uint8_t op = src.Get();
    if (src.Eof()) break;
    uint8_t opcode = op & 0x3F;
    if (opcode == kOpEnd) {
      ended = true;
      break;
    }
    if (opcode != kOpSkipLines && opcode != kOpSetChannel && opcode != kOpSkipPixels &&
        opcode != kOpByteData && opcode != kOpRunData)
      continue;  // unknown operations carry no operand here
    uint32_t operand;
    if (op & kLongOperand) {
      src.Get();  // filler
      operand = src.GetLE16();
    } else {
      operand = src.Get();
    }
    if (src.Eof()) {
      truncated = true;
      break;
    }
    switch (opcode) {
      case kOpSkipLines:
        row += operand;
        col = 0;
        canvas.Select(row, channel);
        if (LoadCancelled()) cancelled = true;
        break;
      case kOpSetChannel:
        channel = operand;
        col = 0;
        canvas.Select(row, channel);
        break;
      case kOpSkipPixels:
        col += operand;
        break;
      case kOpByteData: {
        // operand + 1 literal bytes, then a filler byte when that count is odd. Only the bytes
        // the file really holds are stored.
        size_t count = size_t{operand} + 1;
        size_t got = src.Read(data.data(), count);
        if (count & 1) src.Get();
        canvas.Put(col, static_cast<int64_t>(got), data.data(), 0);
        col += static_cast<int64_t>(count);
        if (got < count) truncated = true;
        break;
      }
      default: {  // kOpRunData: a value byte and a filler byte; operand + 1 pixels of that value.
        uint8_t value = src.Get();
        src.Get();
        if (src.Eof()) {
          truncated = true;
          break;
        }
        canvas.Put(col, int64_t{operand} + 1, nullptr, value);
        col += int64_t{operand} + 1;
        break;
      }
    }
    if (truncated || cancelled) break;
    // Long runs of operations without a new line still look at the cancel flag now and then.
    if ((ops & 0xFFFF) == 0 && LoadCancelled()) {
      cancelled = true;
      break;
    }
  }
  // A load cancelled after the last operation is cancelled all the same.
  if (cancelled || LoadCancelled()) return {};
  if (truncated || (!ended && row < h - 1)) SetNote(*info, "File appears to be truncated");

  // Colour map: one map channel applies to every channel, three apply channel by channel
  // (pseudo-colour keeps its indices and takes the map as its palette, below).
  const uint8_t mapMask = mapLog2 >= 8 ? 0xFF : static_cast<uint8_t>((1u << mapLog2) - 1);
  if (mapChannels > 0 && !pseudoColor) {
    uint8_t lut[3][256];
    for (int c = 0; c < samples; ++c) {
      const uint8_t* m = map[mapChannels == 3 ? c : 0];
      for (int v = 0; v < 256; ++v) lut[c][v] = m[v & mapMask];
    }
    uint8_t* p = picture.data();
    if (samples == 1) {
      for (size_t i = 0; i < pixelCount; ++i) p[i] = lut[0][p[i]];
    } else {
      for (size_t i = 0; i < pixelCount; ++i, p += 3) {
        p[0] = lut[0][p[0]];
        p[1] = lut[1][p[1]];
        p[2] = lut[2][p[2]];
      }
    }
  }

  long fileSize = static_cast<long>(src.Size());
  if (color) {
    SetText(info->format, "Color RLE.  (%ld bytes)", fileSize);
    SetResolutionText(*info, w, h);
    picture = ReduceTrueColor(picture, w, h, red, green, blue, options.ditherMethod,
                              "RLE Quantizing colors, takes awhile", options);
    if (picture.empty() || LoadCancelled()) return {};
  } else if (pseudoColor) {
    SetText(info->format, "Color RLE.  (%ld bytes)", fileSize);
    SetResolutionText(*info, w, h);
    for (int i = 0; i < 256; ++i) {
      red[i] = map[0][i & mapMask];
      green[i] = map[1][i & mapMask];
      blue[i] = map[2][i & mapMask];
    }
  } else {
    SetText(info->format, "Grayscale RLE.  (%ld bytes)", fileSize);
    SetResolutionText(*info, w, h);
    for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
  }
  if (LoadCancelled()) return {};
  FlipPicture(picture.data(), w, h, 1);
  *width = w;
  *height = h;
  return picture;
}

Block LoadUtahRLE(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                  uint8_t* blue, int32_t* /*colorCount*/, PictureInfo* info,
                  const Settings& options) {
  if (info) SetFileNameText(*info, path, true);
  ByteSource src;
  if (!src.OpenFile(path, 65536)) return {};  // the pipeline reports the failed load
  return LoadUtahRLEFrom(src, path, width, height, red, green, blue, info, options);
}

}  // namespace pixavue
