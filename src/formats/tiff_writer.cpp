// TIFF writer. libtiff builds the header, the directory and the compressed strip; this file
// chooses the variant, sets the tags and hands libtiff the rows.
//
// libtiff writes into memory through client I/O procedures (it seeks back to link the
// directory), and the finished file goes to disk through AtomicFile. The error and warning
// handlers are installed on this save's libtiff handle only, so a load on another thread never
// reaches them.
#include "formats/tiff_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "formats/reader.h"
#include "formats/tiff_library.h"
#include "formats/writer.h"
#include "settings/settings.h"
#include "core/alerts.h"
#include "core/picture.h"

namespace pixavue {
namespace {

// Shown as the title of every failure box from WriteTIFF, whether the open, the encoding or the
// commit failed.
constexpr const char* kErrorTitle = "Tiff Error";
// Used only by OnLibraryWarning; warnings never end the save, they only show a box.
constexpr const char* kWarningTitle = "Tiff Warning";
// libtiff's output buffer: encoded data goes to the sink whenever this much is ready.
constexpr tmsize_t kRawBufferSize = tmsize_t{1} << 20;

// The file as libtiff writes it, and the first error of this save.
struct SaveState {
  // Points at the caller's output vector; WriteProc grows it and SizeProc reports its size.
  std::vector<uint8_t>* bytes = nullptr;
  // The libtiff file offset; SeekProc may move it past the end, and the next write then grows the
  // vector up to it.
  uint64_t position = 0;
  // Only the first failure is kept, so a later scanline error cannot replace libtiff's own
  // message.
  bool failed = false;
  std::string error;
};

// Messages longer than 399 characters are cut, since vsnprintf always ends the text inside the
// 400-byte buffer.
std::string FormatLibraryMessage(const char* format, va_list args) {
  char text[400];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

// `user` is the SaveState given with the open options, so each save records errors into its own
// state.
int OnLibraryError(TIFF*, void* user, const char* /*module*/, const char* format, va_list args) {
  auto* state = static_cast<SaveState*>(user);
  if (!state->failed) {
    state->failed = true;
    state->error = FormatLibraryMessage(format, args);
  }
  return 1;  // handled: libtiff's process-wide handlers stay silent
}

// Returning 1 without setting `failed` lets the save go on after any number of warnings.
int OnLibraryWarning(TIFF*, void* /*user*/, const char* /*module*/, const char* format, va_list args) {
  if (g_warnings.load(std::memory_order_relaxed)) {
    MessageRequest request;
    request.title = kWarningTitle;
    request.text = FormatLibraryMessage(format, args);
    request.buttons = MsgButtons::Ok;
    request.icon = MsgIcon::Warning;
    CurrentPlatform().ShowMessage(request);
  }
  return 1;
}

// ---- Client I/O into memory ------------------------------------------------------------------

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  // Reads come from the bytes already written, because libtiff reads back parts of a file it is
  // writing.
  auto* state = static_cast<SaveState*>(handle);
  const std::vector<uint8_t>& bytes = *state->bytes;
  // At or past the end it returns 0 bytes, as a read at end of file would.
  if (size <= 0 || state->position >= bytes.size()) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), bytes.size() - state->position));
  std::memcpy(buffer, bytes.data() + state->position, n);
  state->position += n;
  return static_cast<tmsize_t>(n);
}

// Writes at `position` and overwrite in place when libtiff seeks back, for example to link the
// directory offset.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* state = static_cast<SaveState*>(handle);
  std::vector<uint8_t>& bytes = *state->bytes;
  // A zero size grows nothing and just leaves the position as it is.
  if (size < 0) return 0;
  const uint64_t end = state->position + static_cast<uint64_t>(size);
  try {
    // Growing fills any gap left by a seek past the end with zero bytes.
    if (end > bytes.size()) bytes.resize(static_cast<size_t>(end));
  } catch (const std::exception&) {
    return 0;  // libtiff reports the failed write
  }
  if (size > 0) std::memcpy(bytes.data() + state->position, buffer, static_cast<size_t>(size));
  state->position = end;
  return size;
}

// SEEK_SET keeps base 0, so the offset is absolute; a target below 0 returns -1 and leaves the
// position unchanged.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* state = static_cast<SaveState*>(handle);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(state->position);
  else if (whence == SEEK_END) base = static_cast<int64_t>(state->bytes->size());
  const int64_t target = base + static_cast<int64_t>(offset);
  if (target < 0) return static_cast<toff_t>(-1);
  state->position = static_cast<uint64_t>(target);
  return state->position;
}

// Nothing to release: the vector belongs to the caller and stays valid after Close.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<SaveState*>(handle)->bytes->size(); }
// Returning 0 makes libtiff use ReadProc instead of a memory mapping.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

enum class Variant { kBilevel, kGrey, kPalette };

// Packs one row 8 pixels to a byte, first pixel in the most significant bit; `bit` says which
// palette entries give a set bit. The bits after the last pixel are those of entry 0.
void PackBilevelRow(const uint8_t* p, uint32_t w, const uint8_t* bit, uint8_t* out) {
  // With w = 10, the loop packs pixels 0 to 7 into one byte, and the tail packs pixels 8 and 9
  // into the top two bits of a second byte.
  uint32_t x = 0;
  for (; x + 8 <= w; x += 8, p += 8)
    *out++ = static_cast<uint8_t>(bit[p[0]] << 7 | bit[p[1]] << 6 | bit[p[2]] << 5 | bit[p[3]] << 4 |
                                  bit[p[4]] << 3 | bit[p[5]] << 2 | bit[p[6]] << 1 | bit[p[7]]);
  if (x < w) {
    uint8_t byte = 0;
    // The six padding bits each take bit[0].
    for (int i = 0; i < 8; ++i, ++x) byte = static_cast<uint8_t>(byte << 1 | (x < w ? bit[*p++] : bit[0]));
    *out = byte;
  }
}

std::string ErrorText(const std::string& reason) {
  return "Pixavue Tiff read error: " + reason + ".  Advise shutdown.";
}

}  // namespace

int EncodeTIFF(std::vector<uint8_t>& out, const char* name, const uint8_t* pixels, int32_t width,
               int32_t height, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
               int32_t colorCount, int32_t colorChoice, int32_t compression, std::string* error) {
  // Clearing first means `out` is empty on every return except kWriteOk.
  out.clear();
  auto fail = [&](int code, const std::string& reason) {
    out.clear();
    if (error) *error = reason;
    return code;
  };
  if (!pixels || !red || !green || !blue || width < 1 || height < 1)
    return fail(kWriteFailed, "Invalid picture size " + std::to_string(width) + " x " + std::to_string(height));
  // Compression 0 means no compression.
  if (compression == 0) compression = kTiffNone;
  std::string why;
  if (!TiffLibrary(&why)) return fail(kWriteFailed, "TIFF files cannot be written without libtiff: " + why);

  // The working palette, greyed for "Grayscale".
  const int k = std::clamp(colorCount, 1, 256);
  // Copies 256 entries whatever colorCount says, so each caller palette must hold 256 entries.
  uint8_t r[256], g[256], b[256];
  std::memcpy(r, red, 256);
  std::memcpy(g, green, 256);
  std::memcpy(b, blue, 256);
  // Only the first k entries are greyed; those are the only ones the variant test below reads.
  if (colorChoice == kSaveGrayscale)
    for (int i = 0; i < k; ++i) r[i] = g[i] = b[i] = GreyOf(r[i], g[i], b[i]);
  Variant variant = Variant::kPalette;
  // A palette of two entries, or a black-and-white dithered save, is written at 1 bit per pixel.
  if (colorChoice == kSaveBwDithered || k < 3) {
    variant = Variant::kBilevel;
  } else {
    bool allGrey = true;
    // The loop stops at the first entry whose red, green and blue differ.
    for (int i = 0; i < k && allGrey; ++i) allGrey = r[i] == g[i] && g[i] == b[i];
    if (colorChoice == kSaveGrayscale || allGrey) variant = Variant::kGrey;
  }

  SaveState state;
  state.bytes = &out;
  TIFFOpenOptions* options = Tiff().OpenOptionsAlloc();
  if (!options) return fail(kWriteNoMemory, "Out of memory");
  Tiff().OpenOptionsSetErrorHandlerExtR(options, OnLibraryError, &state);
  Tiff().OpenOptionsSetWarningHandlerExtR(options, OnLibraryWarning, &state);
  // The name only labels the handle; all I/O goes through the procedures, with `state` as their
  // handle.
  TIFF* tif = Tiff().ClientOpenExt(name ? name : "", "w", &state, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, options);
  Tiff().OpenOptionsFree(options);
  // If the error handler already ran, its message is reported instead of "Cannot open".
  if (!tif) return fail(kWriteFailed, state.failed ? state.error : "Cannot open");

  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  Tiff().SetField(tif, TIFFTAG_IMAGEWIDTH, w);
  Tiff().SetField(tif, TIFFTAG_IMAGELENGTH, h);
  // Narrowed to uint16_t and then passed as int, because the value travels through varargs.
  Tiff().SetField(tif, TIFFTAG_COMPRESSION, static_cast<int>(static_cast<uint16_t>(compression)));
  if (compression == kTiffCcittGroup3)
    Tiff().SetField(tif, TIFFTAG_GROUP3OPTIONS, uint32_t{GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS});
  Tiff().SetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  Tiff().SetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  Tiff().SetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // One strip holds all h rows, so every scanline lands in strip 0.
  Tiff().SetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  Tiff().SetField(tif, TIFFTAG_BITSPERSAMPLE, variant == Variant::kBilevel ? 1 : 8);
  Tiff().SetField(tif, TIFFTAG_PHOTOMETRIC, variant == Variant::kPalette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK);
  uint16_t map[3][256];
  if (variant == Variant::kPalette) {
    for (int i = 0; i < 256; ++i) {
      // Each 8-bit value is scaled to 16 bits: 255 becomes 65535, and 128 becomes 128 * 65535 /
      // 255 = 32896.
      map[0][i] = static_cast<uint16_t>(r[i] * 65535 / 255);
      map[1][i] = static_cast<uint16_t>(g[i] * 65535 / 255);
      map[2][i] = static_cast<uint16_t>(b[i] * 65535 / 255);
    }
    Tiff().SetField(tif, TIFFTAG_COLORMAP, map[0], map[1], map[2]);
  }
  if (!state.failed) Tiff().WriteBufferSetup(tif, nullptr, kRawBufferSize);

  // Per-entry tables: the grey value, and for bilevel whether the entry is the bright one.
  uint8_t lut[256];
  if (variant == Variant::kBilevel) {
    // With MINISBLACK a set bit is white. If entry 0 is the lighter one, lut[0] = 1 and entry 1
    // packs as 0.
    const int bright = GreyOf(r[0], g[0], b[0]) > GreyOf(r[1], g[1], b[1]) ? 0 : 1;
    for (int i = 0; i < 256; ++i) lut[i] = i == bright ? 1 : 0;
  } else {
    for (int i = 0; i < 256; ++i) lut[i] = GreyOf(r[i], g[i], b[i]);
  }
  // Bilevel rows take one bit per pixel rounded up to whole bytes, so w = 10 gives 2 bytes; other
  // rows take one byte per pixel.
  const size_t rowBytes = variant == Variant::kBilevel ? (w + 7) / 8 : w;
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
  if (!row) {
    Tiff().Close(tif);
    return fail(kWriteNoMemory, "Out of memory");
  }
  // The rows, all in strip 0; libtiff compresses them as they come.
  for (uint32_t y = 0; y < h && !state.failed; ++y) {
    // Checked before each row; a stopped save closes the handle and returns with `out` empty.
    if (WriteStopped()) {
      Tiff().Close(tif);
      out.clear();
      return kWriteStopped;
    }
    // The source holds one palette index per pixel, with a row stride of exactly w bytes.
    const uint8_t* p = pixels + static_cast<size_t>(y) * w;
    switch (variant) {
      case Variant::kBilevel:
        PackBilevelRow(p, w, lut, row.get());
        break;
      case Variant::kGrey:
        for (uint32_t x = 0; x < w; ++x) row[x] = lut[p[x]];
        break;
      case Variant::kPalette:
        std::memcpy(row.get(), p, w);
        break;
    }
    // A negative result is recorded only when the error handler has not already given a reason.
    if (Tiff().WriteScanline(tif, row.get(), y, 0) < 0 && !state.failed) {
      state.failed = true;
      state.error = "Write error at scanline " + std::to_string(y);
    }
  }
  // Flushing writes the buffered strip and the directory, and is skipped after a failure.
  if (!state.failed) Tiff().Flush(tif);
  Tiff().Close(tif);
  if (state.failed) return fail(kWriteFailed, state.error);
  return kWriteOk;
}

int WriteTIFF(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
              const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
              int32_t colorChoice, int32_t compression) {
  // The file is opened before encoding, so a path that cannot be opened fails without any encoding
  // work.
  AtomicFile file(1 << 16);
  if (!path || !file.Open(path)) {
    WriterError(kErrorTitle, ErrorText("Cannot open").c_str(), file);
    return kWriteOpenFailed;
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  const int result = EncodeTIFF(bytes, path, pixels, width, height, red, green, blue, colorCount,
                                colorChoice, compression, &reason);
  if (result == kWriteStopped) return result;  // the file drops its partial output
  if (result != kWriteOk) {
    // The partial file is dropped before the message is shown.
    file.Abort();
    WriterError(kErrorTitle, ErrorText(reason).c_str(), file);
    return result;
  }
  // The whole encoded file goes to the AtomicFile in a single write, and Commit then decides
  // success.
  file.Write(bytes.data(), bytes.size());
  if (!file.Commit()) {
    WriterError(kErrorTitle, ErrorText("Write error").c_str(), file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
