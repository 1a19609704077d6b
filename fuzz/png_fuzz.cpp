// Feeds arbitrary bytes to the PNG reader, with the EXIF orientation on (so that eXIf chunks
// reach libexif) and the Fine reduction for true-colour pictures.
#include <cstdint>

#include "fuzz_support.h"

#include "formats/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  const pixavue::fuzz::QuietInput quiet;
  Settings options;
  options.showLoadProgress = 0;
  options.ditherMethod = kDitherFine;
  ByteSource src;
  src.OpenMemory(data, size);
  int32_t width = 0, height = 0, colors = 256;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  LoadPNGFromSource(src, "fuzz.png", options, &width, &height, red, green, blue, &colors, &info);
  return 0;
}
