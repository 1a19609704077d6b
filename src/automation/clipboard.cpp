/*
 * Moves the current picture (g_picture) to and from the clipboard as an 8-bit BMP, with an
 * optional palette block, and pastes a clipboard or file picture into it. A copy crops or scales
 * the picture, builds the bytes with MakeBmp8 and MakePaletteBytes, and hands them to
 * ClipboardPort::Put. A paste first fills a PasteSource, either by decoding a BMP with
 * DecodeClipboardBmp or by quantizing raw RGB. A plain paste installs that source as it stands. A
 * paste-into lets PasteHooks::place adjust a PastePlacement, then MergePaste draws the source into
 * a 24-bit copy of the picture and quantizes the result again. Both paste kinds replace the
 * picture through InstallPicture, which takes the picture lock.
 */
#include "automation/clipboard.h"

#include <algorithm>
#include <cstring>

#include "color/order_palette.h"
#include "color/quantize.h"
#include "color/system_dither.h"
#include "core/alerts.h"
#include "core/byte_source.h"
#include "core/operations.h"
#include "core/picture_size.h"
#include "core/pixel_ops.h"
#include "formats/bmp_reader.h"
#include "settings/settings.h"
#include "transform/crop.h"
#include "transform/resize.h"

namespace pixavue {

namespace {

constexpr const char* kClipboardError = "Clipboard Error";
constexpr const char* kClipboardTitle = "Pixavue Clipboard";
constexpr const char* kClipboardName = "ClipBoard Image";
// The "Best" median cut, which pasting into a picture reduces with.
constexpr int32_t kMedianCutBest = 609;

// Low byte first: 0x1234 is appended as 34 12.
void PutLE16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Four bytes, low first: 0x00000436 is appended as 36 04 00 00.
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Every copy and paste-into starts here, so none of them reads an empty or zero-sized picture.
bool HavePicture() {
  return g_picture.pixels && g_picture.width > 0 && g_picture.height > 0;
}

// The current picture replaced by `pixels` and the palette of `source` (under the picture
// lock), the palette compacted and ordered, the display palette built.
PasteOutcome InstallPicture(Block pixels, int32_t width, int32_t height, const uint8_t* red,
                            const uint8_t* green, const uint8_t* blue, int32_t colorCount) {
  PasteOutcome outcome;
  {
    // The lock covers only the writes to g_picture and the palette ordering. The display palette
    // is built after the lock is released.
    std::lock_guard lock(PictureMutex());
    g_picture.pixels = std::move(pixels);
    g_picture.width = width;
    g_picture.height = height;
    std::memcpy(g_picture.red, red, 256);
    std::memcpy(g_picture.green, green, 256);
    std::memcpy(g_picture.blue, blue, 256);
    g_picture.colorCount = colorCount;
    // colorCount is passed by pointer, so the ordering can lower it from the count given, for
    // example from the 256 that MergePaste passes.
    OrderPalette(g_picture.pixels.data(), g_picture.red, g_picture.green, g_picture.blue,
                 g_picture.width, g_picture.height, &g_picture.colorCount, *SettingsSnapshot());
  }
  // Built from the palette and count as they are after ordering.
  outcome.displayPalette = BuildDisplayPalette(g_picture.red, g_picture.green, g_picture.blue,
                                               g_picture.colorCount, PaletteMode::Build,
                                               *SettingsSnapshot());
  outcome.changed = true;
  return outcome;
}

// Asks whether the palette that came with the bitmap is to be used, and takes it on Yes.
void OfferPalette(const ClipboardData& data, PasteSource& source) {
  // Under 4 bytes there is not one whole entry, so no question is asked.
  if (data.palette.size() < 4) return;
  if (!AskYesNo(kClipboardTitle, "A palette was found, should I use it?", true)) return;
  // Only the entries read are overwritten; the rest of the palette and source.colorCount stay as
  // decoding left them.
  ReadPaletteBytes(data.palette, source.red, source.green, source.blue);
}

}  // namespace

std::vector<uint8_t> MakeBmp8(const uint8_t* pixels, int32_t width, int32_t height, size_t stride,
                              const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                              int32_t tableEntries) {
  // 0 gives one entry and 300 gives 256, so the table always has 1 to 256 entries.
  const int32_t entries = std::clamp(tableEntries, 1, 256);
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives 8, and a width of 8 stays 8.
  const size_t rowBytes = (static_cast<size_t>(width) + 3) / 4 * 4;
  // The 14-byte file header, the 40-byte info header, then 4 bytes per table entry: 256 entries
  // put the pixels at byte 1078.
  const uint32_t bitsOffset = 14 + 40 + 4 * static_cast<uint32_t>(entries);
  // Example: 5 x 2 pixels with 256 entries gives 1078 + 8 * 2 = 1094 bytes.
  const size_t size = bitsOffset + rowBytes * static_cast<size_t>(height);
  std::vector<uint8_t> out;
  out.reserve(size);
  out.push_back('B');
  out.push_back('M');
  PutLE32(out, static_cast<uint32_t>(size));
  PutLE32(out, 0);
  PutLE32(out, bitsOffset);
  PutLE32(out, 40);
  PutLE32(out, static_cast<uint32_t>(width));
  // The height is positive, so readers take the rows as bottom row first, which is how the pixels
  // come.
  PutLE32(out, static_cast<uint32_t>(height));
  PutLE16(out, 1);
  PutLE16(out, 8);
  PutLE32(out, 0);  // uncompressed
  // The size of the pixel data, padding included.
  PutLE32(out, static_cast<uint32_t>(rowBytes * static_cast<size_t>(height)));
  PutLE32(out, 2835);  // 72 pixels an inch
  PutLE32(out, 2835);
  PutLE32(out, static_cast<uint32_t>(entries));  // colours used
  // Important colours 0, meaning all of them.
  PutLE32(out, 0);
  for (int32_t i = 0; i < entries; ++i) {
    // Table entries are stored as blue, green, red, then a zero byte.
    out.push_back(blue[i]);
    out.push_back(green[i]);
    out.push_back(red[i]);
    out.push_back(0);
  }
  for (int32_t y = 0; y < height; ++y) {
    // stride lets rows come from a wider buffer. MakeClipboardCopy passes the width, so its rows
    // lie back to back.
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    out.insert(out.end(), row, row + width);
    // Pads each row with zeros up to rowBytes.
    out.resize(out.size() + rowBytes - static_cast<size_t>(width), 0);
  }
  return out;
}

// Each entry is 0x00RRGGBB, written low byte first: red 0x12, green 0x34, blue 0x56 gives 56 34 12
// 00. The count is clamped to 0..256, and a negative count gives an empty vector.
std::vector<uint8_t> MakePaletteBytes(const uint8_t* red, const uint8_t* green,
                                      const uint8_t* blue, int32_t count) {
  std::vector<uint8_t> out;
  for (int32_t i = 0; i < std::clamp(count, 0, 256); ++i)
    PutLE32(out, static_cast<uint32_t>(red[i]) << 16 | static_cast<uint32_t>(green[i]) << 8 |
                     blue[i]);
  return out;
}

// Reads whole 4-byte entries in the byte order MakePaletteBytes writes, ignoring each fourth byte.
// Trailing bytes that do not make an entry are ignored: 10 bytes give 2 entries.
int32_t ReadPaletteBytes(const std::vector<uint8_t>& bytes, uint8_t* red, uint8_t* green,
                         uint8_t* blue) {
  const int32_t count = static_cast<int32_t>(std::min<size_t>(bytes.size() / 4, 256));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = &bytes[static_cast<size_t>(i) * 4];
    blue[i] = e[0];
    green[i] = e[1];
    red[i] = e[2];
  }
  return count;
}

bool DecodeClipboardBmp(const std::vector<uint8_t>& bmp, PasteSource& out) {
  ByteSource source;
  source.OpenMemory(bmp.data(), bmp.size());
  // A whole file starts with "BM" and the file header; a bare bitmap with its information
  // header.
  uint64_t bitsOffset = 0;
  uint64_t start = 0;
  // With the file header, its 10 bytes of size and reserved fields are skipped to reach the bits
  // offset, and the info header starts at byte 14. A bare bitmap keeps bitsOffset and start at 0.
  if (bmp.size() >= 2 && bmp[0] == 'B' && bmp[1] == 'M') {
    source.Skip(10);
    bitsOffset = source.GetLE32();
    start = 14;
  }
  // The header size picks the layout: 12 is the core header with 16-bit fields, 40 to 256 is the
  // info header and its longer forms, and any other size is refused.
  const uint32_t headerSize = source.GetLE32();
  BmpBitsFormat format;
  int64_t width, height;
  uint32_t planes, bitCount, colorsUsed = 0;
  if (headerSize == 12) {
    width = source.GetLE16();
    height = source.GetLE16();
    planes = source.GetLE16();
    bitCount = source.GetLE16();
  } else if (headerSize >= 40 && headerSize <= 256) {
    // The value is read as int32_t before widening, so a negative (top-down) height keeps its
    // sign.
    width = static_cast<int32_t>(source.GetLE32());
    height = static_cast<int32_t>(source.GetLE32());
    planes = source.GetLE16();
    bitCount = source.GetLE16();
    format.compression = static_cast<int>(source.GetLE32());
    source.Skip(12);  // image size, resolutions
    colorsUsed = source.GetLE32();
    // Skips the important-colour count.
    source.Skip(4);
    // Headers of 52 bytes or more carry the three masks right after the first 40 bytes.
    if (headerSize >= 52) {
      format.redMask = source.GetLE32();
      format.greenMask = source.GetLE32();
      format.blueMask = source.GetLE32();
    }
  } else {
    ErrorBox(kClipboardError, "The bitmap in the clipboard is not one Pixavue can read.");
    return false;
  }
  // One check after all the header reads: if the data ran out anywhere in them, the bitmap is
  // refused.
  if (source.Eof()) {
    ErrorBox(kClipboardError, "The bitmap in the clipboard is cut short.");
    return false;
  }
  format.topDown = height < 0;
  // height is 64-bit, so negating even the most negative 32-bit value cannot overflow before the
  // size check.
  if (height < 0) height = -height;
  if (!CheckPictureSize(width, height, kClipboardError)) return false;
  format.width = static_cast<int32_t>(width);
  format.height = static_cast<int32_t>(height);
  // A planes field of 0 counts as 1: 1 plane of 8 bits gives depth 8.
  format.depth = static_cast<int>(std::max<uint32_t>(planes, 1) * bitCount);

  uint64_t tableStart = start + headerSize;
  // With a 40-byte header and bit-field compression, the masks follow the header, so the colour
  // table starts 12 bytes later.
  if (headerSize == 40 && format.compression == kBmpBitFields) {
    source.Seek(tableStart);
    format.redMask = source.GetLE32();
    format.greenMask = source.GetLE32();
    format.blueMask = source.GetLE32();
    tableStart += 12;
  }
  // The colour table: at most 256 entries, and no more than the depth can index.
  const int tableSize = BmpPaletteSize(format.depth);
  // Core-header table entries have 3 bytes; all others have 4.
  const uint32_t entrySize = headerSize == 12 ? 3 : 4;
  int32_t entries = 0;
  if (tableSize > 0) {
    // A colorsUsed of 0 means a full table; otherwise it only shortens it. colorsUsed 300 against
    // a table size of 256 reads 256 entries.
    entries = colorsUsed == 0 ? tableSize
                              : static_cast<int32_t>(std::min<uint32_t>(colorsUsed, tableSize));
    source.Seek(tableStart);
    for (int32_t i = 0; i < entries; ++i) {
      out.blue[i] = source.Get();
      out.green[i] = source.Get();
      out.red[i] = source.Get();
      if (entrySize == 4) source.Get();
    }
  }
  const uint64_t tableEnd = tableStart + static_cast<uint64_t>(entries) * entrySize;
  // The file header's offset is used only when it lies past the table and inside the buffer;
  // otherwise the pixels are taken to follow the table. For a bare bitmap with a 40-byte header
  // and 16 four-byte entries, bitsOffset is 0, so reading starts at 40 + 64 = 104.
  source.Seek(bitsOffset >= tableEnd && bitsOffset < bmp.size() ? bitsOffset : tableEnd);
  // Clears any end flag left by the table reads, so it does not carry into the pixel decoding.
  source.ClearEof();
  bool truncated = false;
  Block pixels =
      DecodeBmpBits(source, format, out.red, out.green, out.blue, &truncated, *SettingsSnapshot());
  // An empty block means decoding failed; out is left untouched.
  if (pixels.empty()) return false;
  out.pixels = std::move(pixels);
  out.width = format.width;
  out.height = format.height;
  // The count is the table size for indexed depths, not the number of entries read. Direct colour
  // counts as 256.
  out.colorCount = tableSize > 0 ? tableSize : 256;
  return true;
}

ClipboardData MakeClipboardCopy(const uint8_t* pixels, int32_t width, int32_t height,
                                const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                int32_t colorCount, int32_t displayWidth, int32_t displayHeight,
                                bool includePalette) {
  ClipboardData data;
  // Any missing input gives empty data, which CopyToClipboard reports as a creation error.
  if (!pixels || width <= 0 || height <= 0 || displayWidth <= 0 || displayHeight <= 0) return data;
  Block copy;
  // Both branches make a private buffer, because the system-colour mapping below writes into it.
  if (displayWidth == width && displayHeight == height) {
    copy = AllocatePicture(width, height);
    if (copy.empty()) return data;
    std::memcpy(copy.data(), pixels, copy.size());
  } else {
    copy = ResizePicture(pixels, width, height, displayWidth, displayHeight);
    if (copy.empty()) return data;
  }
  // The palette is copied so that the mapping can rewrite it without touching the caller's
  // palette.
  uint8_t r[256], g[256], b[256];
  std::memcpy(r, red, 256);
  std::memcpy(g, green, 256);
  std::memcpy(b, blue, 256);
  int32_t count = std::clamp(colorCount, 1, 256);
  // Without its palette the copy (only) is shown in the system's colours.
  if (!includePalette &&
      MapToSystemByDistance(copy.data(), r, g, b, displayWidth, displayHeight, &count) != 0)
    return data;
  // Rows are displayWidth bytes apart, in the bottom-first order that MakeBmp8 writes as is.
  data.bmp = MakeBmp8(copy.data(), displayWidth, displayHeight,
                      static_cast<size_t>(displayWidth), r, g, b, count);
  if (includePalette) data.palette = MakePaletteBytes(r, g, b, count);
  return data;
}

bool CopyToClipboard(ClipboardPort& clipboard, const ViewGeometry& view,
                     const SelectionRect& selection) {
  if (!HavePicture()) return false;
  // The question is asked before any work, so it comes even when the copy later fails.
  const bool includePalette = AskYesNo(
      kClipboardTitle,
      "Should I copy this image's palette into the clipboard?  Other apps might not be able to "
      "read it and the image colors will distort.");
  ClipboardData data;
  if (!selection.empty()) {
    // The selected part at its full size.
    Block part = AllocatePicture(g_picture.width, g_picture.height);
    if (part.empty()) {
      ViewerAlert("ClipBoard bitmap creation error");
      return false;
    }
    std::memcpy(part.data(), g_picture.pixels.data(), part.size());
    int32_t w = g_picture.width, h = g_picture.height;
    SelectionRect rect = selection;
    // Only kNoMemory ends the copy here; any other status goes on with the part as cropped.
    if (CropToRectangle(part, w, h, rect, view) == CropStatus::kNoMemory) return false;
    // The display size given equals the part's size, so the part is copied unscaled.
    data = MakeClipboardCopy(part.data(), w, h, g_picture.red, g_picture.green, g_picture.blue,
                             g_picture.colorCount, w, h, includePalette);
  } else {
    // A display size of 0 or less in the view falls back to the picture's own size.
    const int32_t dw = view.displayWidth > 0 ? view.displayWidth : g_picture.width;
    const int32_t dh = view.displayHeight > 0 ? view.displayHeight : g_picture.height;
    data = MakeClipboardCopy(g_picture.pixels.data(), g_picture.width, g_picture.height,
                             g_picture.red, g_picture.green, g_picture.blue, g_picture.colorCount,
                             dw, dh, includePalette);
  }
  if (data.bmp.empty()) {
    ViewerAlert("ClipBoard bitmap creation error");
    return false;
  }
  if (!clipboard.Put(data)) {
    ErrorBox(kClipboardError, "Problem opening Clipboard");
    return false;
  }
  return true;
}

bool ReadClipboardBitmap(const ClipboardData& data, PasteSource& out, bool askPalette) {
  // g_loadCancel is cleared at the start of each clipboard read, as PasteIntoFromFile clears it
  // before loading a file.
  g_loadCancel = false;
  if (!data.HasBitmap()) {
    ErrorBox(kClipboardError, "No Bitmap in the Clipboard");
    return false;
  }
  // A BMP is preferred whenever one is present, even if raw RGB is also there.
  if (!data.bmp.empty()) {
    if (!DecodeClipboardBmp(data.bmp, out)) return false;
  } else {
    // Another program's image: 24-bit colour, reduced as a true-colour file would be.
    if (!CheckPictureSize(data.rgbWidth, data.rgbHeight, kClipboardError)) return false;
    // Computed in size_t after the size check, so the product cannot overflow int: 1000 x 1000
    // needs 3,000,000 bytes.
    const size_t need = static_cast<size_t>(data.rgbWidth) * data.rgbHeight * 3;
    if (data.rgb.size() < need) {
      ErrorBox(kClipboardError, "The image in the clipboard is cut short.");
      return false;
    }
    Block indices;
    const std::shared_ptr<const Settings> options = SettingsSnapshot();
    // Reduced with the dither method from the settings, whereas MergePaste always uses
    // kMedianCutBest.
    if (QuantizeTrueColor(data.rgb.data(), data.rgbWidth, data.rgbHeight, 256, out.red, out.green,
                          out.blue, indices, options->ditherMethod, *options) != 0)
      return false;
    // The RGB rows come top row first; flipping gives the bottom-first order PasteSource holds.
    FlipPicture(indices.data(), data.rgbWidth, data.rgbHeight, 1);  // bottom row first
    out.pixels = std::move(indices);
    out.width = data.rgbWidth;
    out.height = data.rgbHeight;
    out.colorCount = 256;
  }
  // With askPalette false, OfferPalette is left to the caller, as PasteIntoFromClipboard does
  // after placement.
  if (askPalette) OfferPalette(data, out);
  return true;
}

PasteOutcome PasteFromClipboard(ClipboardPort& clipboard) {
  PasteSource source;
  // If the read fails, a default outcome (changed false) is returned and the picture is untouched.
  if (!ReadClipboardBitmap(clipboard.Get(), source, true)) return {};
  PasteOutcome outcome = InstallPicture(std::move(source.pixels), source.width, source.height,
                                        source.red, source.green, source.blue, source.colorCount);
  // The name and info fields are set after InstallPicture has released the picture lock.
  g_picture.loadName.Set(kClipboardName);
  SetStatusTitle(PictureTitle(kClipboardName));
  ClearOperationList();
  CopyText(g_picture.info.fileName, kClipboardName);
  SetText(g_picture.info.resolution, "%d x %d", g_picture.width, g_picture.height);
  CopyText(g_picture.info.format, "ClipBoard Pasted");
  g_picture.info.note[0] = 0;
  return outcome;
}

// ---- Placement -------------------------------------------------------------------------------

PastePlacement::PastePlacement(int32_t sw, int32_t sh, int32_t pw, int32_t ph, int32_t dw,
                               int32_t dh)
    : sw_(std::max(sw, 1)), sh_(std::max(sh, 1)), pw_(std::max(pw, 1)), ph_(std::max(ph, 1)),
      dw_(std::max(dw, 1)), dh_(std::max(dh, 1)) {
  // A source larger than the picture starts at the scale that fits it in.
  if (sw_ > pw_ || sh_ > ph_)
    scale_ = std::min(static_cast<double>(pw_) / sw_, static_cast<double>(ph_) / sh_);
  // w_ and h_ must be set before centring, which uses them. Example: source 100x50, picture
  // 200x100 shown at 400x200, scale 1: w_ = 200, h_ = 100, x_ = 100, y_ = 50.
  Resize();
  x_ = dw_ / 2 - w_ / 2;
  y_ = dh_ / 2 - h_ / 2;
}

// Source size times scale, turned into display units by the display-to-picture ratio and
// truncated: 100 * 1.0 * 400 / 200 = 200.
void PastePlacement::Resize() {
  w_ = static_cast<int32_t>(scale_ * sw_ * dw_ / pw_);
  h_ = static_cast<int32_t>(scale_ * sh_ * dh_ / ph_);
}

// Clamped so the box stays on the display. If the box is wider than the display, the upper bound
// goes negative and x_ ends at 0.
void PastePlacement::MoveRight(int step) { x_ = std::max(0, std::min(x_ + step, dw_ - w_)); }
// Only kept at 0 or more; there is no upper bound here.
void PastePlacement::MoveLeft(int step) { x_ = std::max(x_ - step, 0); }
// y grows upward because the origin is the lower left corner.
void PastePlacement::MoveUp(int step) { y_ = std::max(0, std::min(y_ + step, dh_ - h_)); }
void PastePlacement::MoveDown(int step) { y_ = std::max(y_ - step, 0); }

// Grows by 0.01 and undoes the step if the box would then exceed the display. Afterwards the
// position is clamped so the larger box stays inside.
void PastePlacement::ScaleUp() {
  const double before = scale_;
  scale_ += 0.01;
  Resize();
  if (w_ > dw_ || h_ > dh_) {
    scale_ = before;
    Resize();
  }
  x_ = std::max(0, std::min(x_, dw_ - w_));
  y_ = std::max(0, std::min(y_, dh_ - h_));
}

void PastePlacement::ScaleDown() {
  // The scale never falls below 0.01. A smaller box stays inside the display, so the position
  // needs no clamp.
  scale_ = std::max(scale_ - 0.01, 0.01);
  Resize();
}

SelectionRect PastePlacement::Box(int32_t clientWidth, int32_t clientHeight) const {
  // The box is shifted by the offsets ViewOffset gives for the client and display sizes.
  const int32_t ox = ViewOffset(clientWidth, dw_), oy = ViewOffset(clientHeight, dh_);
  return SelectionRect{ox + x_, oy + y_, ox + x_ + w_, oy + y_ + h_};
}

PasteOutcome MergePaste(const PasteSource& source, const PastePlacement& placement) {
  PasteOutcome outcome;
  // With no picture or no source pixels, the default outcome (changed false) is returned.
  if (!HavePicture() || !source.pixels) return outcome;
  const int64_t pw = g_picture.width, ph = g_picture.height;
  const int64_t dw = placement.displayWidth(), dh = placement.displayHeight();
  // The 24-bit copy of the current picture.
  Block rgb = AllocatePicture(pw, ph, 3);
  if (rgb.empty()) {
    ViewerAlert("Not enough memory to paste");
    return outcome;
  }
  {
    const uint8_t* p = g_picture.pixels.data();
    uint8_t* d = rgb.data();
    // Each index is expanded through the picture's palette to three bytes.
    for (int64_t i = 0; i < pw * ph; ++i, d += 3) {
      d[0] = g_picture.red[p[i]];
      d[1] = g_picture.green[p[i]];
      d[2] = g_picture.blue[p[i]];
    }
  }
  // The pasted picture in picture units.
  const int32_t w = static_cast<int32_t>(static_cast<double>(placement.width()) * pw / dw);
  const int32_t h = static_cast<int32_t>(static_cast<double>(placement.height()) * ph / dh);
  // The same conversion for the corner: x 100 gives 100 * 200 / 400 = 50.
  const int64_t x0 = placement.x() * pw / dw, y0 = placement.y() * ph / dh;
  // A box smaller than one picture pixel pastes nothing, but the picture is still quantized again
  // below.
  if (w >= 1 && h >= 1) {
    Block resized;
    const uint8_t* src = source.pixels.data();
    // Resized only when the size in picture units differs from the source's own size.
    if (w != source.width || h != source.height) {
      resized = ResizePicture(src, source.width, source.height, w, h);
      if (resized.empty()) return outcome;
      src = resized.data();
    }
    for (int32_t j = 0; j < h; ++j) {
      const int64_t row = y0 + j;
      // Rows and columns outside the picture are skipped, so a box hanging over the edge is
      // clipped.
      if (row < 0 || row >= ph) continue;
      for (int32_t i = 0; i < w; ++i) {
        const int64_t col = x0 + i;
        if (col < 0 || col >= pw) continue;
        // Source rows are w bytes apart, both for a resized block and for an unresized source,
        // whose width equals w.
        const uint8_t v = src[static_cast<size_t>(j) * w + i];
        uint8_t* d = rgb.data() + (row * pw + col) * 3;
        d[0] = source.red[v];
        d[1] = source.green[v];
        d[2] = source.blue[v];
      }
    }
  }
  uint8_t r[256] = {}, g[256] = {}, b[256] = {};
  Block indices;
  // Always "Best" median cut, whatever dither method the settings hold. On failure the picture is
  // left as it was.
  if (QuantizeTrueColor(rgb.data(), static_cast<int32_t>(pw), static_cast<int32_t>(ph), 256, r, g,
                        b, indices, kMedianCutBest, *SettingsSnapshot()) != 0)
    return outcome;
  // The 24-bit copy is freed before the install, so it is not held while the palette is ordered.
  rgb.Reset();
  // Installed with 256 colours; the ordering in InstallPicture can lower the count.
  return InstallPicture(std::move(indices), static_cast<int32_t>(pw), static_cast<int32_t>(ph), r,
                        g, b, 256);
}

PasteOutcome PasteIntoFromClipboard(ClipboardPort& clipboard, const ViewGeometry& view,
                                    const PasteHooks& hooks) {
  // Without the place hook there is no way to choose a position, so nothing is done.
  if (!HavePicture() || !hooks.place) return {};
  // The data is kept so that OfferPalette can use its palette block after the placement is
  // accepted.
  const ClipboardData data = clipboard.Get();
  PasteSource source;
  // The palette question waits until the user has accepted a placement.
  if (!ReadClipboardBitmap(data, source, false)) return {};
  PastePlacement placement(source.width, source.height, g_picture.width, g_picture.height,
                           view.displayWidth > 0 ? view.displayWidth : g_picture.width,
                           view.displayHeight > 0 ? view.displayHeight : g_picture.height);
  // A cancelled dialog returns before MergePaste, so the picture is unchanged.
  if (!hooks.place(placement)) return {};
  OfferPalette(data, source);
  return MergePaste(source, placement);
}

PasteOutcome PasteIntoFromFile(const ViewGeometry& view, const PasteHooks& hooks) {
  // All three hooks are required.
  if (!HavePicture() || !hooks.chooseFile || !hooks.loadFile || !hooks.place) return {};
  g_loadCancel = false;
  const std::string path = hooks.chooseFile();
  // An empty path means the file dialog was cancelled.
  if (path.empty()) return {};
  PasteSource source;
  // A failed load or a source with no pixels ends the paste. Files get no palette question.
  if (!hooks.loadFile(path, source) || !source.pixels) return {};
  PastePlacement placement(source.width, source.height, g_picture.width, g_picture.height,
                           view.displayWidth > 0 ? view.displayWidth : g_picture.width,
                           view.displayHeight > 0 ? view.displayHeight : g_picture.height);
  if (!hooks.place(placement)) return {};
  return MergePaste(source, placement);
}

}  // namespace pixavue
