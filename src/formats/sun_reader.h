// Sun raster reader: depths 1, 8, 24 and 32; old, standard, run-length encoded and RGB-ordered
// files; RGB or raw colour maps. True colour is reduced to 256 colours.
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "formats/reader.h"

namespace pixavue {

// A ReaderFn. The colour-count argument is not used (may be nullptr).
Block LoadSunRaster(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                    uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same reader over an open byte source (memory, fuzzing); `name` fills the file name text.
Block LoadSunRasterFrom(ByteSource& src, const char* name, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                        const Settings& options);

}  // namespace pixavue
