// JPEG/JFIF reader. Decoding is done by libjpeg; colour pictures reach 256 colours through the
// library's one- or two-pass quantizer or through QuantizeTrueColor, as the load's options choose:
//   greyscale file                                   grey levels, identity palette
//   "Display Using System Palette" or "Quick" (605)  library quantizer, one pass
//   "Built In" (633)                                 library quantizer, two passes
//   "Best", "Slow", "Gray"                           24-bit decode, QuantizeTrueColor(jpegDither)
#pragma once

#include <atomic>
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

// A quick look at a large JPEG while the reader decodes it: decoded with libjpeg's scaled IDCT
// (1/2, 1/4 or 1/8 of the size: the smallest that still gives two thirds of the picture fitted
// into fitWidth x fitHeight) and reduced by the library's one-pass quantizer to at most 256
// colours (grey files keep their grey levels), turned by the EXIF Orientation when `upright` is
// set, as the reader turns the picture. Never the picture itself: the viewer only shows it.
struct JpegPreview {
  Block pixels;  // width x height palette indices, bottom row first
  int32_t width = 0;
  int32_t height = 0;
  int32_t fullWidth = 0;  // the picture's own size
  int32_t fullHeight = 0;
  int32_t colors = 0;
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
};

// Fills `out` and returns true, or returns false when the file is no JPEG the library reads,
// when no scale of 1/2 or less fits that rule (the real picture is then quick anyway), or when
// `stop` or the load-cancel flag was set while it ran. Shows no message and no title of its own.
bool DecodeJpegPreview(const char* path, int32_t fitWidth, int32_t fitHeight, bool upright,
                       const std::atomic<bool>& stop, JpegPreview& out);

}  // namespace pixavue
