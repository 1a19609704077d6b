// PNG files made in the tests with libpng (an encoder that is not ours), and chunk surgery for
// damaged and hostile files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pixavue::test {

struct PngSpec {
  int width = 1, height = 1;
  int depth = 8;      // bits per sample: 1, 2, 4, 8, 16
  int colorType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  bool interlaced = false;
  // width x height x channels sample values (palette: indices), rows top first.
  std::vector<uint16_t> samples;
  std::vector<std::array<uint8_t, 3>> palette;
  // tRNS: alpha per palette entry (colour type 3), or one sample value per channel (0 and 2).
  std::vector<uint16_t> transparent;
  std::vector<uint8_t> exif;  // eXIf payload (a TIFF structure); none when empty
};

int PngChannels(int colorType);

// The file libpng writes for `spec` (empty when libpng refuses it).
std::vector<uint8_t> EncodePng(const PngSpec& spec);

// A chunk: length, type, data, CRC (a wrong CRC when `badCrc`).
std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& data,
                              bool badCrc = false);
// Inserts `chunk` right after IHDR (offset 33).
void InsertAfterIhdr(std::vector<uint8_t>& png, const std::vector<uint8_t>& chunk);
// Offset of the first chunk of `type` (its length field), or npos.
size_t FindPngChunk(const std::vector<uint8_t>& png, const std::string& type);

}  // namespace pixavue::test
