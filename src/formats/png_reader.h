// PNG reader (PNG, ISO/IEC 15948), decoding through libspng. Every colour type and bit depth,
// interlaced or not:
//   palette (1, 2, 4, 8 bits)       indexed directly, tRNS alpha mixed over black
//   grey (1, 2, 4, 8, 16 bits)      indexed directly (grey levels), the tRNS grey shown black
//   grey with alpha (8, 16 bits)    mixed over black, 256 grey levels
//   RGB, RGBA (8, 16 bits)          mixed over black (tRNS colour black), then reduced to 256
//                                   colours by the "Non Jpeg Dithering/Quantizing" method
// An EXIF Orientation in an eXIf chunk turns the picture upright, as for JPEG.
//
// Policy for damaged files (the reader keeps what it could decode wherever it can):
//   - a bad signature, IHDR or PLTE, a picture beyond the size limit or claiming far more data
//     than the file holds, or no scan line decoded: "PNG Error" box naming the file, no picture;
//   - the data ends early: the picture with the missing rows black and the note "File appears
//     to be truncated";
//   - damaged image data (a bad IDAT CRC, a broken zlib stream, a bad filter type): the rows
//     decoded so far, the rest black, a note naming the damage and a "PNG Error" box;
//   - ancillary chunks other than tRNS and eXIf are skipped unread (a huge iCCP or zTXt chunk
//     costs nothing); a tRNS or eXIf chunk with a bad CRC or length is ignored.
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "core/memory.h"
#include "core/picture.h"
#include "formats/reader.h"
#include "settings/settings.h"

namespace pixavue {

// A ReaderFn; sets the colour count.
Block LoadPNG(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same from an open source, with the options it uses (`ditherMethod`,
// `ignoreExifOrientation`, `showLoadProgress`); `path` names the picture in the texts.
Block LoadPNGFromSource(ByteSource& src, const char* path, const Settings& options,
                        int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                        uint8_t* blue, int32_t* colorCount, PictureInfo* info);

// True when `first` starts with the 8-byte PNG signature.
bool IsPngSignature(const uint8_t first[8]);

}  // namespace pixavue
