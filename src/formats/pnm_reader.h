// PBM/PGM/PPM reader: the six portable-map kinds P1-P6 (Netpbm formats). Bitmaps and grey maps
// become indexed pictures directly; pixel maps are reduced to 256 colours.
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "core/memory.h"
#include "core/picture.h"

namespace pixavue {

// A ReaderFn. There is no colour count for this format: `colorCount` is ignored. The file name
// text holds only the part of `path` after the last '/'.
Block LoadPBM(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same decoding from an open source (memory or file); `path` only names the picture in the
// file name text. Used by the fuzz target and the benchmark.
Block LoadPBMFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                        const Settings& options);

}  // namespace pixavue
