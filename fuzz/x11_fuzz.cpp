// Feeds arbitrary bytes to the X11 bitmap reader.
#include <cstdint>

#include "formats/x11_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  SetPixelLimit(16 << 20);
  g_warnings = false;
  ByteSource src;
  src.OpenMemory(data, size);
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  LoadX11FromSource(src, "fuzz.xbm", &width, &height, red, green, blue, &info);
  return 0;
}
