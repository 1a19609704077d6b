// Fuzz target for the GIF reader: the input is decoded from memory with message boxes and
// progress texts off and the fuzz pixel limit, so that nothing is shown and memory stays small.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

#include "core/byte_source.h"
#include "formats/gif_reader.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  const pixavue::fuzz::QuietInput quiet;
  ByteSource src;
  src.OpenMemory(data, size);
  int32_t width = 0, height = 0, colors = 256;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info = {};
  Block pixels = LoadGIFFromSource(src, "fuzz.gif", &width, &height, red, green, blue, &colors,
                                   &info, fuzz::QuietOptions());
  return 0;
}
