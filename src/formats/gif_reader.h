// GIF reader: GIF87a and GIF89a files, LZW decoded here, into one 8-bit picture bottom row first.
//
// A file with several images shows its first image, or, when the user agrees, is broken apart:
// every image is written as an OS/2 bitmap mpgif01.bmp, mpgif02.bmp, ... in the current folder
// (numbered on after the mpgifNN.bmp files already there, which are never replaced) and the
// last one is shown.
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "core/memory.h"
#include "core/picture.h"

namespace pixavue {

// A ReaderFn. Sets the colour count to the size of the colour map of the image returned.
Block LoadGIF(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// Decodes a GIF from any byte source (a file or memory); `path` names it in the texts.
Block LoadGIFFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, int32_t* colorCount,
                        PictureInfo* info, const Settings& options);

}  // namespace pixavue
