// Utah RLE reader (Utah Raster Toolkit run-length files): one channel (grey) or three and more
// (colour; the first three are used), 8 bits per channel, optional colour map. Colour is reduced
// to 256 colours. One channel with a three-channel map is pseudo-colour: the channel holds
// indices and the map is the palette.
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "formats/reader.h"

namespace pixavue {

// A ReaderFn. The colour-count argument is not used (may be nullptr).
Block LoadUtahRLE(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                  uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same reader over an open byte source (memory, fuzzing); `name` fills the file name text.
Block LoadUtahRLEFrom(ByteSource& src, const char* name, int32_t* width, int32_t* height,
                      uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                      const Settings& options);

}  // namespace pixavue
