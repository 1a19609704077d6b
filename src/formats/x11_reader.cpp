#include "formats/x11_reader.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "core/alerts.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "X11 Bitmap Error";
constexpr const char* kMemoryTitle = "X11 Error";
constexpr size_t kReadBuffer = 65536;
constexpr size_t kLineMax = 255;          // characters kept of a header line
constexpr size_t kDeclarationMax = 1024;  // characters kept of the text before the '{'

// Eight pixels of one data byte, first pixel in the least significant bit.
constexpr std::array<std::array<uint8_t, 8>, 256> MakeBitTable() {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i) table[v][i] = static_cast<uint8_t>((v >> i) & 1);
  return table;
}
constexpr auto kBits = MakeBitTable();

// One text line without its line feed, cut to kLineMax characters. False when nothing is left.
bool ReadLine(ByteSource& src, std::string& line) {
  line.clear();
  if (src.Remaining() == 0) return false;
  while (src.Remaining() > 0) {
    uint8_t c = src.Get();
    if (c == '\n') break;
    if (line.size() < kLineMax) line.push_back(static_cast<char>(c));
  }
  return true;
}

bool IsDefineLine(const std::string& line) { return line.compare(0, 7, "#define") == 0; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The number of a line of the form "#define <name> <number>" (name: any non-blank text).
// Values too large for a picture side are kept large, never wrapped.
bool DefineValue(const std::string& line, int64_t& value) {
  size_t i = 7;
  const size_t n = line.size();
  while (i < n && IsSpace(line[i])) ++i;
  if (i == n) return false;
  while (i < n && !IsSpace(line[i])) ++i;  // the name
  while (i < n && IsSpace(line[i])) ++i;
  bool negative = false;
  if (i < n && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  if (i == n || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  int64_t v = 0;
  for (; i < n && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
    if (v < (int64_t{1} << 40)) v = v * 10 + (line[i] - '0');
  value = negative ? -v : v;
  return true;
}

// Whether `word` stands in `text` as a whole word (not inside a longer name).
bool HasWord(const std::string& text, const char* word) {
  const size_t len = std::strlen(word);
  auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool before = at > 0 && identifier(text[at - 1]);
    bool after = at + len < text.size() && identifier(text[at + len]);
    if (!before && !after) return true;
  }
  return false;
}

// Reads up to the next "0x" (or "0X") and past it. False at the end of the data.
bool SkipToMarker(ByteSource& src) {
  uint8_t prev = 0;
  for (;;) {
    const uint8_t c = src.Get();
    if (c == 0 && src.Eof()) return false;
    if (prev == '0' && (c == 'x' || c == 'X')) return true;
    prev = c;
  }
}

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value after a "0x": up to `maxDigits` hexadecimal digits, as C reads them ("0x5" is 5).
// A character that ends the number early is consumed; it is no digit, so it cannot be the
// '0' of the next "0x".
uint32_t ReadHex(ByteSource& src, int maxDigits) {
  uint32_t v = 0;
  for (int i = 0; i < maxDigits; ++i) {
    const int d = HexDigit(src.Get());
    if (d < 0) break;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

}  // namespace

Block LoadX11FromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info) {
  // Header: the first "#define" line gives the width, the next one the height.
  std::string line;
  bool found = false;
  while (ReadLine(src, line)) {
    if (IsDefineLine(line)) {
      found = true;
      break;
    }
  }
  if (!found) {
    ReaderError(kErrorTitle, "EOF reached in header info.");
    return {};
  }
  int64_t w = 0, h = 0;
  if (!DefineValue(line, w)) {
    ReaderError(kErrorTitle, "Unable to read 'width'");
    return {};
  }
  found = false;
  while (ReadLine(src, line)) {
    if (IsDefineLine(line)) {
      found = true;
      break;
    }
  }
  if (!found) {
    ReaderError(kErrorTitle, "EOF reached in header info.");
    return {};
  }
  if (!DefineValue(line, h)) {
    ReaderError(kErrorTitle, "Unable to read 'height'");
    return {};
  }

  // The declaration of the array up to its '{' tells X10 "short" data from X11 "char" data;
  // the values start after the '{', so that a name such as "a10x10_bits" is not taken for
  // data. Without a '{' the data start at the first "0x" after the height.
  const uint64_t declarationStart = src.Tell();
  std::string declaration;
  bool brace = false;
  for (;;) {
    const uint8_t c = src.Get();
    if (c == 0 && src.Eof()) break;
    if (c == '{') {
      brace = true;
      break;
    }
    if (declaration.size() < kDeclarationMax) declaration.push_back(static_cast<char>(c));
  }
  if (!brace) {
    src.Seek(declarationStart);
    src.ClearEof();
  }
  const bool x10 = HasWord(declaration, "short");
  if (!SkipToMarker(src)) {
    ReaderError(kErrorTitle, "No bitmap data found");
    return {};
  }

  if (!CheckPictureSize(w, h, kErrorTitle)) return {};
  const int32_t cols = static_cast<int32_t>(w);
  const int32_t rows = static_cast<int32_t>(h);
  const int unitBits = x10 ? 16 : 8;
  const int64_t unitsPerRow = (w + unitBits - 1) / unitBits;
  // Every value takes at least three characters per byte ("0xff", "0xffff"), so a short text
  // cannot stand for a huge bitmap.
  const uint64_t dataBytes = static_cast<uint64_t>(unitsPerRow) * (unitBits / 8) * rows;
  if (!CheckClaimedData(src.Remaining() + 2, dataBytes * 3, 1, w, h, kErrorTitle)) return {};

  SetFileNameText(*info, path);
  SetText(info->format, "X11 Bitmap, (%d bytes)", static_cast<int>(src.Size()));
  SetResolutionText(*info, cols, rows);

  Block pixels = AllocatePicture(cols, rows);
  if (!pixels) {
    ErrorBox(kMemoryTitle, "Couldn't get enough memory in X11 file opening");
    return {};
  }
  red[0] = green[0] = blue[0] = 255;
  red[1] = green[1] = blue[1] = 0;

  // Rows from the top of the bitmap, stored from the bottom row of the picture upward.
  const int maxDigits = unitBits / 4;
  bool haveMarker = true;
  for (int32_t y = 0; y < rows; ++y) {
    if (LoadCancelled()) return {};
    uint8_t* out = pixels.data() + static_cast<size_t>(rows - 1 - y) * cols;
    int32_t x = 0;
    for (int64_t u = 0; u < unitsPerRow; ++u) {
      if (!haveMarker) {
        ReaderError(kErrorTitle, "The file would appear to be truncated.");
        return {};
      }
      const uint32_t value = ReadHex(src, maxDigits);
      haveMarker = SkipToMarker(src);
      for (int shift = 0; shift < unitBits && x < cols; shift += 8) {
        const int n = cols - x < 8 ? cols - x : 8;
        std::memcpy(out + x, kBits[(value >> shift) & 0xFF].data(), static_cast<size_t>(n));
        x += n;
      }
    }
  }
  if (LoadCancelled()) return {};
  *width = cols;
  *height = rows;
  return pixels;
}

Block LoadX11(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* /*colorCount*/, PictureInfo* info,
              const Settings& /*options*/) {
  ByteSource src;
  if (!src.OpenFile(path, kReadBuffer)) return {};
  return LoadX11FromSource(src, path, width, height, red, green, blue, info);
}

}  // namespace pixavue
