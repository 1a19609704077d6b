// Feeds arbitrary palette snapshot and dither table files to the system-colour dither.
// Input: one mode byte, 768 bytes for "Pixavue.pal", the rest for "Pixavue.dth". With an odd
// mode byte the table file is filled up to its full 131,584 bytes by repeating the given bytes,
// so that short inputs also reach arbitrary counts and lists.
#include <cstdint>
#include <string>
#include <vector>

#include "color/system_dither.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pixavue::fuzz::QuietInput quiet;
  static const std::string base = pixavue::fuzz::ScratchFolder() + "/Pixavue";
  if (size < 1) return 0;
  const bool fill = (data[0] & 1) != 0;
  ++data;
  --size;
  size_t palBytes = size < 768 ? size : 768;
  pixavue::fuzz::WriteFile(base + ".pal", data, palBytes);
  const uint8_t* table = data + palBytes;
  size_t tableBytes = size - palBytes;
  if (fill && tableBytes > 0) {
    std::vector<uint8_t> full(pixavue::kDitherTableFileSize);
    for (size_t i = 0; i < full.size(); ++i) full[i] = table[i % tableBytes];
    pixavue::fuzz::WriteFile(base + ".dth", full.data(), full.size());
  } else {
    pixavue::fuzz::WriteFile(base + ".dth", table, tableBytes);
  }

  pixavue::LoadSystemPaletteSnapshot(base + ".pal");
  // A picture that uses every palette index, with a palette taken from the snapshot bytes.
  constexpr int kWidth = 23, kHeight = 13;
  uint8_t pixels[kWidth * kHeight];
  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  for (int i = 0; i < 256; ++i) {
    red[i] = palBytes ? data[(3 * i + 1) % palBytes] : static_cast<uint8_t>(i);
    green[i] = palBytes ? data[(5 * i + 2) % palBytes] : static_cast<uint8_t>(255 - i);
    blue[i] = palBytes ? data[(7 * i) % palBytes] : static_cast<uint8_t>(i * 3);
  }
  int32_t count = 256;
  pixavue::DitherToSystem(pixels, red, green, blue, kWidth, kHeight, &count, false, base + ".dth");
  if (count != 256) __builtin_trap();
  return 0;
}
