// libFuzzer target: arbitrary bytes through the Targa reader.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

#include "formats/targa_reader.h"

// Runs each input through the Targa reader from memory and ignores the result. Only a crash or a
// sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  const pixavue::fuzz::QuietInput quiet;
  ByteSource source;
  source.OpenMemory(data, size);
  // colors starts at 256 and is passed by pointer, so the reader can lower it.
  int32_t width = 0, height = 0, colors = 256;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  LoadTargaFromSource(source, "fuzz.tga", &width, &height, red, green, blue, &colors, &info,
                      pixavue::fuzz::QuietOptions());
  return 0;
}
