// Feeds arbitrary bytes to the X11 bitmap reader.
#include <cstdint>

#include "fuzz_support.h"

#include "formats/x11_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  const pixavue::fuzz::QuietInput quiet;
  SetPixelLimit(16 << 20);  // a bitmap takes a byte per pixel: larger ones still decode quickly
  ByteSource src;
  src.OpenMemory(data, size);
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  LoadX11FromSource(src, "fuzz.xbm", &width, &height, red, green, blue, &info);
  return 0;
}
