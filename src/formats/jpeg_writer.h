// JPEG writer: a JFIF file compressed by libjpeg from RGB or greyscale rows.
#pragma once

#include <cstdint>

#include "formats/writer.h"

namespace pixavue {

// A WriterFn taking rows top row first. Writes one-component greyscale when the options'
// saveColors is "Grayscale" or every palette entry below the colour count is grey,
// three-component colour otherwise; quality jpegQuality, optimised Huffman tables when
// jpegSaveOptimize is on, input smoothing jpegSmoothFactor when jpegSaveSmooth is on.
// Returns 0 when written; reports ("JPEG Error": the library's message, or the file's failure)
// and returns non-zero otherwise, leaving any existing file of that name as it was. The save
// worker keeps JPEG loads back while it runs (the JPEG gate).
int writeJPEG(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
              const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
              const Settings& options);

}  // namespace pixavue
