// TIFF reader: the first image of a TIFF file, decoded through libtiff. Bilevel, greyscale and
// palette images of 1, 2, 4 or 8 bits become indexed pictures directly; RGB and YCbCr images are
// decoded to 24 bits and reduced to 256 colours.
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "core/memory.h"
#include "core/picture.h"

namespace pixavue {

// A ReaderFn. It receives the colour count but leaves it as it is.
//
// libtiff's errors show "Pixavue Tiff read error: %s.  Advise shutdown." in a box titled
// "Tiff Error" whatever the warnings switch says, and end the load; its warnings show in a box
// titled "Tiff Warning" (warnings on), and the fifth warning of one load ends it too. The
// handlers belong to the one libtiff handle of this load, so loads and saves on other threads
// never see them.
Block LoadTIFF(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
               uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same decoding from an open source (memory or file); `path` names the picture in the file
// name text and the messages. Used by the fuzz target and the benchmark.
Block LoadTIFFFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                         uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                         const Settings& options);

}  // namespace pixavue
