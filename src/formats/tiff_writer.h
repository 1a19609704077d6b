// TIFF writer: one strip holding the whole picture, 8-bit palette, 8-bit greyscale or 1-bit
// bilevel, uncompressed or compressed with LZW, PackBits or CCITT Group 3 or Group 4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pixavue {

// TIFF compression codes the writer is asked for.
constexpr int32_t kTiffNone = 1;
constexpr int32_t kTiffCcittGroup3 = 3;
constexpr int32_t kTiffCcittGroup4 = 4;
constexpr int32_t kTiffLzw = 5;
constexpr int32_t kTiffPackBits = 32773;

// The WriterFn arguments but the options (rows top row first), then the colour choice (517 "Full",
// 518 "Grayscale", 519 "B/W Dithered") and the compression code (0, not chosen yet, writes
// uncompressed). The variant:
// - bilevel (1 bit, min-is-black, a set bit for the brighter of entries 0 and 1) for
//   "B/W Dithered" or fewer than 3 colours;
// - else greyscale (8 bits, min-is-black, each pixel its entry's grey value) for "Grayscale" or
//   when every entry below the colour count is grey;
// - else palette (8 bits with a 256-entry colour map).
// Group 3 and Group 4 need the bilevel variant. The file is written beside the target and
// renamed over it when complete. Returns 0 when written; on failure shows
// "Pixavue Tiff read error: %s.  Advise shutdown." (libtiff's or our reason) titled "Tiff Error"
// with the file's name below it (warnings on), leaves any existing file as it was and returns
// non-zero.
int WriteTIFF(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
              const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
              int32_t colorChoice, int32_t compression);

// The encoding alone: the whole file into `out`. Returns 0, or a writer result code with
// libtiff's message (or our own) in `error`. `name` appears in libtiff's messages.
int EncodeTIFF(std::vector<uint8_t>& out, const char* name, const uint8_t* pixels, int32_t width,
               int32_t height, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
               int32_t colorCount, int32_t colorChoice, int32_t compression, std::string* error);

}  // namespace pixavue
