// libFuzzer target: arbitrary bytes through the JPEG reader. The last byte picks the colour
// path (two-pass, one-pass, 24-bit with Best, 24-bit with Gray), so every path gets inputs.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

#include "formats/jpeg_reader.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  const pixavue::fuzz::QuietInput quiet;  // progress on: titles are recorded, and cleared
  static const int32_t kMethods[4] = {kDitherBuiltIn, kDitherQuick, kDitherBest, kDitherGray};
  Settings options;
  options.jpegDither = kMethods[size ? data[size - 1] % 4 : 0];
  options.showLoadProgress = 1;
  ByteSource source;
  source.OpenMemory(data, size);
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  LoadJPEGFromSource(source, "fuzz.jpg", &width, &height, red, green, blue, &info, options);
  return 0;
}
