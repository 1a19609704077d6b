// BMP reader: OS/2 1.x (12-byte header), OS/2 2.x and Windows (40- to 124-byte headers)
// bitmaps, and the first image of OS/2 bitmap arrays ("BA"); 1, 2, 4 and 8 bits per pixel
// through a colour table, 16, 24 and 32 bits of direct colour (with or without bit-field
// masks), uncompressed or run-length encoded (RLE4, RLE8, RLE24). Rows may be stored bottom
// row first (the usual order) or top row first (a negative height in a Windows header).
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "core/memory.h"
#include "core/picture.h"
#include "settings/settings.h"

namespace pixavue {

// Compression codes of the bitmap information header.
constexpr int kBmpUncompressed = 0;
constexpr int kBmpRle8 = 1;
constexpr int kBmpRle4 = 2;
constexpr int kBmpBitFields = 3;  // Windows headers only; in OS/2 2.x headers 3 is Huffman 1-D
constexpr int kBmpRle24 = 4;      // OS/2 2.x

// How a block of bitmap bits is laid out.
struct BmpBitsFormat {
  int compression = kBmpUncompressed;
  int depth = 8;        // bits per pixel (planes x bits per plane): 1, 2, 4, 8, 16, 24 or 32
  int32_t width = 0;    // pixels per row
  int32_t height = 0;   // rows (positive; see topDown)
  bool topDown = false;  // rows stored top row first
  // Colour masks of 16-, 24- and 32-bit pixels with bit fields. For uncompressed 16- and
  // 32-bit pixels all three 0 means the standard layout (5-5-5 and 8-8-8).
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

// Colour table size of a depth: 2, 4, 16 or 256 entries for 1, 2, 4 and 8 bits, 0 for direct
// colour. Every index an indexed picture can hold is below this number.
int BmpPaletteSize(int depth);

// Decodes bitmap bits read from `bits` (positioned at the first byte of the bits; a file or a
// memory block) into a width x height index buffer, bottom row first.
// - Indexed depths give the pixel values as they are (always < BmpPaletteSize(depth)); the
//   palette arrays are not touched.
// - Direct colour is reduced to 256 colours by QuantizeTrueColor with the options'
//   ditherMethod; the resulting palette is written into red, green and blue.
// - Missing data reads as zero; *truncated (when not null) tells whether the bits ended early.
// - A run-length delta that leaves the picture shows "Invalid Bitmap Data" (BMP Error) and
//   gives the part decoded so far. Runs, and a delta right after a row filled to its end, go
//   on at column 0 of the next row.
// Returns an empty block when the format is not supported, the size is refused (also when the
// bits left in `bits` are too few for it, see CheckClaimedData), memory runs out or the load
// was cancelled (the user has been told, when warnings are on, except for a
// cancel).
Block DecodeBmpBits(ByteSource& bits, const BmpBitsFormat& format, uint8_t* red, uint8_t* green,
                    uint8_t* blue, bool* truncated, const Settings& options);

// The BMP ReaderFn. Sets the colour count to the colour table size (2, 4, 16 or 256), or to 0
// for direct colour (the palette is then the one chosen by QuantizeTrueColor).
Block LoadBMP(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same, reading from an open source (a file or memory); `path` only names it in the info
// texts. Progress follows the source's buffer refills.
Block LoadBMPFromSource(ByteSource& source, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, int32_t* colorCount,
                        PictureInfo* info, const Settings& options);

}  // namespace pixavue
