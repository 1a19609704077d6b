// X11 bitmap reader: monochrome bitmaps stored as C source text, two "#define" lines with the
// width and the height, then the bits as hexadecimal numbers. Both the X11 form (char data,
// 8 pixels a value, rows padded to 8 bits) and the older X10 form (short data, 16 pixels a
// value, rows padded to 16 bits) are read. The first pixel is in the least significant bit; a
// set bit is pixel 1 (black), a clear bit pixel 0 (white).
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "core/memory.h"
#include "core/picture.h"

namespace pixavue {

// A ReaderFn without a colour count (`colorCount` is ignored; the loading pipeline sets 2
// afterwards). A file that cannot be opened gives no picture and no message.
Block LoadX11(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same decoding from an open source (memory or file); `path` only fills the file name
// text. Used by the fuzz target and the benchmark.
Block LoadX11FromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info);

}  // namespace pixavue
