// The picture to and from other programs through the system clipboard, and pasting a picture
// into the current one.
//
// On the clipboard the picture is an 8-bit BMP file with its colour table ("image/bmp"), an
// ordinary image for programs that read no BMP, and optionally our palette format
// ("application/x-pixavue-palette": up to 256 entries of 0x00RRGGBB, 32-bit little-endian).
// A paste takes image/bmp when it is there, else any image (as 24-bit colour, reduced).
//
// What is on the clipboard comes from other programs: its sizes and colour counts are checked
// before anything is allocated, and it is read through the bounds-checked byte reader.
//
// The logic is plain C++; the clipboard itself and the dialogs are reached through
// ClipboardPort and PasteHooks (clipboard_qt.h gives the program's).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "color/display_palette.h"
#include "core/memory.h"
#include "core/picture.h"
#include "transform/selection.h"

namespace pixavue {

constexpr const char* kBmpMimeType = "image/bmp";
constexpr const char* kPaletteMimeType = "application/x-pixavue-palette";

// What the clipboard holds (or is to hold).
struct ClipboardData {
  std::vector<uint8_t> bmp;      // "image/bmp": a whole BMP file; empty when none
  std::vector<uint8_t> palette;  // our palette format; empty when none
  // Any other image, for a paste when there is no BMP: 24-bit RGB, top row first.
  int32_t rgbWidth = 0, rgbHeight = 0;
  std::vector<uint8_t> rgb;
  bool HasBitmap() const { return !bmp.empty() || !rgb.empty(); }
};

// The system clipboard as the copy and paste operations see it.
class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;
  // Replaces the clipboard's contents; false when the clipboard cannot be had.
  virtual bool Put(const ClipboardData& data) = 0;
  // What the clipboard holds now. An image whose size is refused (CheckPictureSize) is left out.
  virtual ClipboardData Get() = 0;
};

// ---- Bytes -------------------------------------------------------------------------------------

// A Windows BMP file (40-byte header, 8 bits per pixel, uncompressed) of width x height indices
// (rows bottom first, `stride` bytes apart) with a colour table of `tableEntries` entries from
// the palette (colours used = tableEntries).
std::vector<uint8_t> MakeBmp8(const uint8_t* pixels, int32_t width, int32_t height, size_t stride,
                              const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                              int32_t tableEntries);

// Our palette format of `count` entries.
std::vector<uint8_t> MakePaletteBytes(const uint8_t* red, const uint8_t* green,
                                      const uint8_t* blue, int32_t count);
// Reads up to 256 entries of it into the palette; returns their number.
int32_t ReadPaletteBytes(const std::vector<uint8_t>& bytes, uint8_t* red, uint8_t* green,
                         uint8_t* blue);

// A picture taken from the clipboard or a file, to paste (indices bottom row first).
struct PasteSource {
  Block pixels;
  int32_t width = 0, height = 0;
  int32_t colorCount = 0;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
};

// Decodes a clipboard BMP (a BMP file, or the bitmap without its 14-byte file header; any depth
// the BMP reader knows, direct colour reduced to 256 colours) into `out`, its colour table (at
// most 256 entries) becoming the palette. Refused sizes are told in a "Clipboard Error" box
// (warnings on). False when nothing could be read.
bool DecodeClipboardBmp(const std::vector<uint8_t>& bmp, PasteSource& out);

// ---- Copy --------------------------------------------------------------------------------------

// The data a copy puts on the clipboard: the width x height picture scaled to displayWidth x
// displayHeight; with `includePalette` its own colours and the palette format, otherwise (the
// copy only) mapped to the system colours by distance. Empty bmp when memory ran out.
ClipboardData MakeClipboardCopy(const uint8_t* pixels, int32_t width, int32_t height,
                                const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                int32_t colorCount, int32_t displayWidth, int32_t displayHeight,
                                bool includePalette);

// "Copy...": asks "Should I copy this image's palette into the clipboard? ..." ("Pixavue
// Clipboard"), then copies the current picture at its display size, or with a selection the
// selected part at full size. Tells "Problem opening Clipboard" ("Clipboard Error") or
// "ClipBoard bitmap creation error" (viewer alert) when it fails. Returns true when copied.
bool CopyToClipboard(ClipboardPort& clipboard, const ViewGeometry& view,
                     const SelectionRect& selection);

// ---- Paste -------------------------------------------------------------------------------------

// What a paste leaves to the caller: whether the picture changed, and its new display palette
// (to select, then lay the picture out and show it).
struct PasteOutcome {
  bool changed = false;
  PaletteHandle displayPalette;
};

// Reads the clipboard's bitmap into `out`: "No Bitmap in the Clipboard" ("Clipboard Error")
// when there is none. A palette in our format is used unless the user answers No to "A palette
// was found, should I use it?" ("Pixavue Clipboard"); `askPalette` false leaves that question
// (and the palette) to the caller. False when no picture was read.
bool ReadClipboardBitmap(const ClipboardData& data, PasteSource& out, bool askPalette);

// "Paste...": the clipboard's bitmap becomes the picture ("ClipBoard Image", format text
// "ClipBoard Pasted", resolution "%d x %d"), its palette compacted and ordered; the title
// changes and the operations list is emptied.
PasteOutcome PasteFromClipboard(ClipboardPort& clipboard);

// Where the pasted picture goes, in display units (the picture as drawn), measured from the
// lower left corner of the displayed picture.
class PastePlacement {
 public:
  // sw x sh: the pasted picture; pw x ph: the current picture; dw x dh: its display size.
  PastePlacement(int32_t sw, int32_t sh, int32_t pw, int32_t ph, int32_t dw, int32_t dh);

  double scale() const { return scale_; }
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  int32_t width() const { return w_; }
  int32_t height() const { return h_; }
  int32_t displayWidth() const { return dw_; }
  int32_t displayHeight() const { return dh_; }

  // i, j, k, l: up, left, down, right by `step` (1, or 5 with Alt), staying on the picture.
  void MoveUp(int step);
  void MoveDown(int step);
  void MoveLeft(int step);
  void MoveRight(int step);
  // "+": 0.01 larger, never larger than the displayed picture; "-": 0.01 smaller, never below
  // 0.01.
  void ScaleUp();
  void ScaleDown();

  // The box in client coordinates (origin lower left) of a client of clientWidth x
  // clientHeight in which the picture is drawn centred.
  SelectionRect Box(int32_t clientWidth, int32_t clientHeight) const;

 private:
  void Resize();
  int32_t sw_, sh_, pw_, ph_, dw_, dh_;
  double scale_ = 1.0;
  int32_t x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

// Writes `source` into the current picture where `placement` puts it: through a 24-bit copy,
// reduced again by median cut ("Best", 609), the palette compacted and ordered.
PasteOutcome MergePaste(const PasteSource& source, const PastePlacement& placement);

// What paste-into needs from the windows.
struct PasteHooks {
  // The "Pixavue Paste Into" dialog: true for OK.
  std::function<bool(PastePlacement& placement)> place;
  // The file dialog "Pixavue Paste Into From a File": the chosen path, empty when cancelled.
  std::function<std::string()> chooseFile;
  // Reads a picture file into `out` without changing the current picture; false on failure
  // (the reader has told the user).
  std::function<bool(const std::string& path, PasteSource& out)> loadFile;
};

// "Paste Into From Clipboard": the clipboard's bitmap pasted into the picture at the place the user chooses.
PasteOutcome PasteIntoFromClipboard(ClipboardPort& clipboard, const ViewGeometry& view,
                                    const PasteHooks& hooks);
// "Paste Into From File": the same with a picture file. Cancelled anywhere, the picture, its palette and
// its name stay as they were.
PasteOutcome PasteIntoFromFile(const ViewGeometry& view, const PasteHooks& hooks);

}  // namespace pixavue
