// Encapsulated PostScript (EPSF 2.0) output of the picture, placed on a letter page with the
// layout of the printing dialog: colour pictures with "colorimage" (and a definition of it for
// printers that lack it), grey and two-colour pictures with "image", optionally run-length
// compressed (decoded by a PostScript procedure in the file), optionally with a one-bit preview
// for page layout programs (EPSI, "%%BeginPreview"). Lines end with CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixavue {

class AtomicFile;

// What the picture is written as, decided once from its palette.
enum class EpsKind {
  kTwoColour,  // colour count below 3: one bit per pixel
  kGrey,       // every palette entry a pixel uses has red = green = blue: 8-bit grey
  kColour,     // otherwise: 8 bits each of red, green and blue
};

EpsKind DecideEpsKind(const uint8_t* pixels, size_t pixelCount, const uint8_t* red,
                      const uint8_t* green, const uint8_t* blue, int32_t colorCount);

// The layout, in inches, and the choices of the printing dialog.
struct EpsOptions {
  double imageWidth = 0;   // printed size
  double imageHeight = 0;
  double left = 0;         // left margin
  double base = 0;         // base margin, measured here from the top of the 11-inch page
  bool preview = false;    // add the one-bit preview
  bool compress = false;   // run-length compress colour and grey data
  bool landscape = false;  // the page turned: the layout is on an 11 x 8.5 page
};

// The run-length code of one row of palette indices. Blocks: a byte n < 128 followed by one
// index is n + 1 copies of it; a byte 128 + (k - 1) followed by k indices is those k indices
// (1 <= k <= 128). Writes at most 2 x width bytes into `out`; returns the number written.
size_t RleRow(const uint8_t* row, int32_t width, uint8_t* out);

// The header's numbers, in PostScript units (1/72 inch), each rounded: sw = 72 x image width,
// sh = 72 x image height, llx = 72 x left, lly = 72 x (11 - image height - base). The bounding
// box encloses what is drawn: in landscape the picture lies turned on the portrait page.
struct EpsGeometry {
  int sw = 0, sh = 0, llx = 0, lly = 0;
  int boxX1 = 0, boxY1 = 0, boxX2 = 0, boxY2 = 0;
};
EpsGeometry ComputeEpsGeometry(const EpsOptions& options);

// Writes the picture (width x height indices, bottom row first; the palette's colorCount
// entries) as `path`. The file appears only when it is complete; a failure is reported in a
// "Save File Error" box (the file's name and the reason) and leaves no file. The picture is not
// changed. Returns 0 (kWriteOk) when written, else a writer error code.
int writePS(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
            const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
            const EpsOptions& options);

// The preview section ("%%BeginPreview" .. "%%EndPreview") of the picture as it lies on the
// page (turned in landscape): one bit per pixel, 1 for black as EPSI wants it; the two-colour
// kind as it is, other kinds dithered to black and white. Without memory for its copy it shows
// "Unable to malloc in epsPreview" and writes nothing. Returns false in that case.
bool epsPreview(AtomicFile& file, const uint8_t* pixels, EpsKind kind, int32_t width,
                int32_t height, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                int32_t colorCount, bool landscape);

}  // namespace pixavue
