/*
 * Builds PNG files in memory through libpng for the tests, and edits their chunk stream by hand.
 * EncodePng packs each row of a PngSpec with PackRow, gives libpng the header, palette, tRNS and
 * eXIf, and collects the written bytes through Append. PngChunk, InsertAfterIhdr and FindPngChunk
 * then work on those bytes directly, to add a chunk after IHDR or to locate one.
 */
#include "support/png_file.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace pixavue::test {

// Grey (0) and palette (3) have one sample per pixel, and any unknown type also falls back to 1.
int PngChannels(int colorType) {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

namespace {

void Append(png_structp png, png_bytep data, png_size_t size) {
  // libpng's write callback: the io pointer is the vector handed to png_set_write_fn, so each
  // block libpng emits is appended in order.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void NoFlush(png_structp) {}

// Packs one row of sample values into the file's layout (big-endian 16-bit samples, samples
// below 8 bits from the high bit).
std::vector<uint8_t> PackRow(const PngSpec& s, int y) {
  const int n = s.width * PngChannels(s.colorType);
  // Row length rounds bits up to whole bytes: 3 grey samples at depth 1 need 3 bits, so (3 + 7) /
  // 8 = 1 byte, zero-filled so the OR below starts clean.
  std::vector<uint8_t> row((static_cast<size_t>(n) * s.depth + 7) / 8, 0);
  const uint16_t* v = s.samples.data() + static_cast<size_t>(y) * n;
  for (int i = 0; i < n; ++i) {
    if (s.depth == 16) {
      row[2 * i] = static_cast<uint8_t>(v[i] >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(v[i]);
    } else if (s.depth == 8) {
      row[i] = static_cast<uint8_t>(v[i]);
    } else {
      const int bit = i * s.depth;
      // Sub-byte samples fill each byte from its top bit: at depth 2, sample 5 starts at bit 10,
      // lands in byte 1 and is shifted by 8 - 2 - 2 = 4. Values must fit in depth bits.
      row[bit / 8] |= static_cast<uint8_t>(v[i] << (8 - s.depth - bit % 8));
    }
  }
  return row;
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngSpec& s) {
  std::vector<uint8_t> out;
  std::vector<std::vector<uint8_t>> rows;
  // Rows and palette are built before setjmp, so a libpng error that jumps back skips no
  // constructor, and these vectors are destroyed by the ordinary return.
  for (int y = 0; y < s.height; ++y) rows.push_back(PackRow(s, y));
  std::vector<png_bytep> rowPointers;
  for (auto& r : rows) rowPointers.push_back(r.data());
  std::vector<png_color> palette;
  for (const auto& c : s.palette) palette.push_back({c[0], c[1], c[2]});
  std::vector<png_byte> alpha;
  png_color_16 key{};

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  // libpng reports errors by longjmp to here; the structures are freed and the empty result means
  // libpng refused the spec.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!s.transparent.empty()) {
    if (s.colorType == 3) {
      for (uint16_t a : s.transparent) alpha.push_back(static_cast<png_byte>(a));
      png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    } else {
      // A grey key uses only the first value; the red, green and blue key is set only when three
      // values are given.
      key.gray = s.transparent[0];
      if (s.transparent.size() == 3) {
        key.red = s.transparent[0];
        key.green = s.transparent[1];
        key.blue = s.transparent[2];
      }
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  if (!s.exif.empty()) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(s.exif.size()),
                   const_cast<png_bytep>(s.exif.data()));
  }
  png_write_info(png, info);
  // Called after png_write_info so png_write_image can take full rows while libpng splits them
  // into the Adam7 passes.
  if (s.interlaced) png_set_interlace_handling(png);
  png_write_image(png, rowPointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& data,
                              bool badCrc) {
  std::vector<uint8_t> c;
  const uint32_t n = static_cast<uint32_t>(data.size());
  for (int i = 3; i >= 0; --i) c.push_back(static_cast<uint8_t>(n >> (8 * i)));
  c.insert(c.end(), type.begin(), type.end());
  c.insert(c.end(), data.begin(), data.end());
  // The CRC covers type and data but not the length, hence the start at byte 4 and 4 + data size
  // bytes; badCrc flips its lowest bit.
  uLong crc = crc32(0L, c.data() + 4, static_cast<uInt>(4 + data.size()));
  if (badCrc) crc ^= 1;
  for (int i = 3; i >= 0; --i) c.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return c;
}

void InsertAfterIhdr(std::vector<uint8_t>& png, const std::vector<uint8_t>& chunk) {
  // 33 is the 8-byte signature plus IHDR's 25 bytes (length 4, type 4, data 13, CRC 4), so the new
  // chunk becomes the second one.
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
}

size_t FindPngChunk(const std::vector<uint8_t>& png, const std::string& type) {
  size_t at = 8;
  while (at + 8 <= png.size()) {
    const uint32_t n = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                       (uint32_t{png[at + 2]} << 8) | png[at + 3];
    if (std::memcmp(png.data() + at + 4, type.data(), 4) == 0) return at;
    // Each chunk wraps its data in 12 bytes of length, type and CRC, so this steps to the next
    // length field. The walk ends when fewer than 8 bytes remain.
    at += 12 + static_cast<size_t>(n);
  }
  return std::string::npos;
}

}  // namespace pixavue::test
