// JPEG/JFIF reader. Decoding is done by libjpeg; colour pictures reach 256 colours through the
// library's one- or two-pass quantizer or through QuantizeTrueColor, as the load's options choose:
//   greyscale file                                   grey levels, identity palette
//   "Display Using System Palette" or "Quick" (605)  library quantizer, one pass
//   "Built In" (633)                                 library quantizer, two passes
//   "Best", "Slow", "Gray"                           24-bit decode, QuantizeTrueColor(jpegDither)
#pragma once

#include <cstdint>

#include "formats/reader.h"

namespace pixavue {

// A ReaderFn: the JPEG reader has no colour-count argument, so `colorCount` is ignored.
Block LoadJPEG(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
               uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same reader over an open byte source (a file or memory), read from its current position
// to its end. `path` only fills the file name text.
Block LoadJPEGFromSource(ByteSource& source, const char* path, int32_t* width, int32_t* height,
                         uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                         const Settings& options);

}  // namespace pixavue
