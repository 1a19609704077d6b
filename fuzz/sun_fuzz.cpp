// Fuzz target: Sun raster files from memory.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

#include "formats/sun_reader.h"

// Each input is read as a Sun raster file from memory. The load's result and outputs are ignored,
// so only a crash or a sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pixavue::fuzz::QuietInput quiet;
  pixavue::ByteSource src;
  src.OpenMemory(data, size);
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  pixavue::PictureInfo info{};
  pixavue::LoadSunRasterFrom(src, "fuzz.ras", &width, &height, red, green, blue, &info,
                             pixavue::fuzz::QuietOptions());
  return 0;
}
