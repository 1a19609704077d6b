// Feeds arbitrary bytes to the BMP reader through a memory source.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

#include "formats/bmp_reader.h"
#include "formats/reader.h"
#include "core/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Sets the quiet program state for this input; the platform's message record is emptied when
  // this goes out of scope at return.
  const pixavue::fuzz::QuietInput quiet;
  pixavue::ByteSource source;
  source.OpenMemory(data, size);
  // colors starts at 256 and is passed by pointer along with the size and palette outputs.
  int32_t width = 0, height = 0, colors = 256;
  uint8_t red[256], green[256], blue[256];
  pixavue::PictureInfo info{};
  // The decoded result is ignored; the input only has to pass through the reader.
  pixavue::LoadBMPFromSource(source, "fuzz.bmp", &width, &height, red, green, blue, &colors, &info,
                                     pixavue::fuzz::QuietOptions());
  return 0;
}
