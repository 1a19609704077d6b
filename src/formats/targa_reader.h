// Targa (Truevision TGA) reader: colour-mapped, true-colour and greyscale pictures (image types
// 1, 2, 3 and their run-length forms 9, 10, 11), 8, 15, 16, 24 or 32 bits a pixel, with no,
// two-way or four-way row interleaving and any of the four origins.
//
// Every picture is decoded to 24-bit RGB first and then reduced to at most 256 colours by
// QuantizeTrueColor (pictures with few enough colours are mapped exactly).
#pragma once

#include <cstdint>

#include "core/byte_source.h"
#include "formats/reader.h"

namespace pixavue {

// Targa files have no signature. True when an 18-byte header validates as one: colour-map type
// 0 or 1; image type 1, 2, 3, 9, 10 or 11 (mapped types with a map); pixel size 8, 15, 16, 24
// or 32; a map entry size the reader knows (0 allowed without a map) and a map within 16,382
// entries; width and height not zero; and a file of `fileSize` bytes long enough for the
// header, the image ID and the colour map. `header` holds at least kTargaHeaderSize bytes.
constexpr size_t kTargaHeaderSize = 18;
bool LooksLikeTarga(const uint8_t* header, uint64_t fileSize);
// The same for the start of a file; false when it cannot be opened.
bool FileLooksLikeTarga(const char* path);

// ReaderFn for Targa files. Sets the colour count to 256.
Block LoadTarga(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
                uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options);

// The same from an open byte source (memory or file); `path` only fills the file name text.
// The fuzz target reads through this.
Block LoadTargaFromSource(ByteSource& source, const char* path, int32_t* width, int32_t* height,
                          uint8_t* red, uint8_t* green, uint8_t* blue, int32_t* colorCount,
                          PictureInfo* info, const Settings& options);

// Decodes a Targa file to width x height RGB triples (red, green, blue), bottom row first,
// without the colour reduction: the first half of LoadTargaFromSource, with the same messages,
// notes and progress texts. Empty when no picture was read (error or cancel).
Block ReadTargaRgb(ByteSource& source, const char* path, int32_t* width, int32_t* height,
                   PictureInfo* info, const Settings& options);

}  // namespace pixavue
