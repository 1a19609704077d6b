#include "formats/x11_writer.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "formats/reader.h"
#include "formats/writer.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "X11 Save Error";
constexpr int kWrapColumn = 72;

}  // namespace

std::string X11BitmapName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);  // npos + 1 == 0
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  // The text is C source: a name with blanks or punctuation would not read back.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  return name;
}

int WriteX11(const uint8_t* pixels, int32_t width, int32_t height, const char* path) {
  AtomicFile file(50000);
  if (!path || !pixels || width < 1 || height < 1 || width > kMaxPictureSide ||
      height > kMaxPictureSide) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }

  const std::string name = X11BitmapName(path);
  file.PutText("#define " + name + "_width " + std::to_string(width) + "\n");
  file.PutText("#define " + name + "_height " + std::to_string(height) + "\n");
  file.PutText("static char " + name + "_bits[] = {\n");
  file.Put(' ');

  // 8 pixels a byte, first pixel in the least significant bit, a set bit for pixel value 0
  // (black). The last byte of a row holds the remaining pixels in its low bits and set bits
  // above them. Each byte is written as "0x%02x" and, but for the very last, a comma; a line
  // ends ("\n ") when its running column count, starting at 1, exceeds 72.
  static const char kHex[] = "0123456789abcdef";
  const int32_t rowBytes = (width + 7) / 8;
  std::vector<char> text(static_cast<size_t>(rowBytes) * 7 + 8);
  int column = 1;
  for (int32_t y = 0; y < height && !file.Failed(); ++y) {
    if (WriteStopped()) return kWriteStopped;
    const uint8_t* row = pixels + static_cast<size_t>(y) * width;
    char* out = text.data();
    for (int32_t b = 0; b < rowBytes; ++b) {
      const int32_t x0 = b * 8;
      const int n = width - x0 < 8 ? width - x0 : 8;
      unsigned byte = 0xFF;
      for (int i = 0; i < n; ++i)
        if (row[x0 + i] != 0) byte &= ~(1u << i);
      const bool last = y == height - 1 && b == rowBytes - 1;
      *out++ = '0';
      *out++ = 'x';
      *out++ = kHex[byte >> 4];
      *out++ = kHex[byte & 15];
      if (!last) *out++ = ',';
      column += last ? 4 : 5;
      if (column > kWrapColumn) {
        *out++ = '\n';
        *out++ = ' ';
        column = 1;
      }
    }
    file.Write(text.data(), static_cast<size_t>(out - text.data()));
  }
  file.PutText("};\n");
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
