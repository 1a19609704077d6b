// Feeds arbitrary bytes to the PBM/PGM/PPM reader.
#include <cstdint>

#include "fuzz_support.h"

#include "formats/pnm_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  // Sets the quiet state; the platform's record is cleared when this object is destroyed at
  // return.
  const pixavue::fuzz::QuietInput quiet;
  ByteSource src;
  src.OpenMemory(data, size);
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  // The result is ignored, and QuietOptions keeps progress texts off while reading.
  LoadPBMFromSource(src, "fuzz.pnm", &width, &height, red, green, blue, &info,
                    pixavue::fuzz::QuietOptions());
  return 0;
}
