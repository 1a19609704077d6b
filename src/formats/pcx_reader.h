// PCX reader: run-length encoded ZSoft PCX files of 1, 2, 4 or 8 bits in one plane, 1 bit in
// 2 to 4 planes (EGA style) and 24-bit files of three 8-bit planes (reduced to 256 colours).
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "core/memory.h"
#include "core/picture.h"

namespace pixavue {

// A ReaderFn. It receives the colour count but leaves it as it is. While "Show Load Progress"
// is on, the title shows "PCX %d%% read." at every 50,000-byte refill of the read buffer.
Block LoadPCX(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same decoding from an open source (memory or file); `path` names the picture in the
// file name text and the messages. Used by the fuzz target and the benchmark.
Block LoadPCXFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                        const Settings& options);

}  // namespace pixavue
