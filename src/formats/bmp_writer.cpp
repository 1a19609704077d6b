// BMP writer: OS/2 2.x (64-byte information header) or Windows (40-byte) bitmaps at 1, 4 or
// 8 bits per pixel, uncompressed or run-length encoded (RLE4 / RLE8).
//
// Run-length codes as defined for OS/2 2.x and Windows bitmaps: (n, v) is a run of n pixels;
// (0, 0) ends a row, (0, 1) ends the picture, (0, 2) is a delta, and (0, n >= 3) starts an
// absolute (literal) run of n pixels padded to a 16-bit boundary. A literal therefore always
// holds at least 3 pixels, and no code produced here ever reaches past the end of its row.
#include "formats/bmp_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/writer.h"
#include "settings/settings.h"
#include "core/alerts.h"
#include "core/picture.h"

namespace pixavue {

namespace {

constexpr const char* kSaveErrorTitle = "Save File Error";

void SaveError(const char* text) {
  if (g_warnings.load(std::memory_order_relaxed)) ErrorBox(kSaveErrorTitle, text);
}

// One row of 8-bit pixels in RLE8 codes, ending with the end-of-row code.
void EncodeRle8Row(const uint8_t* p, int32_t w, std::vector<uint8_t>& out) {
  out.clear();
  if (w <= 9) {
    for (int32_t i = 0; i < w; ++i) {
      out.push_back(1);
      out.push_back(p[i]);
    }
  } else {
    int32_t b = 0;
    while (w - b >= 5) {
      if (p[b] == p[b + 1]) {
        int32_t n = 2;
        while (b + n < w && n < 255 && p[b + n] == p[b]) ++n;
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(p[b]);
        b += n;
      } else {
        // A literal up to the next pair of equal pixels (at least 3 pixels, since the search
        // starts 3 on), or to the end of the row.
        int32_t k = b + 3;
        while (k < w - 1 && p[k] != p[k + 1]) ++k;
        int32_t end = k < w - 1 ? k : w;
        int32_t n = std::min(end - b, 255);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), p + b, p + b + n);
        if (n & 1) out.push_back(0);
        b += n;
      }
    }
    for (; b < w; ++b) {
      out.push_back(1);
      out.push_back(p[b]);
    }
    // Rows that do not compress are written as literals of 254 pixels instead; a remainder
    // of 1 to 3 pixels is shared with the last full literal so that no literal is too short.
    if (out.size() > static_cast<size_t>(w) + static_cast<size_t>(w / 254)) {
      out.clear();
      auto literal = [&](int32_t from, int32_t n) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), p + from, p + from + n);
        if (n & 1) out.push_back(0);
      };
      int32_t full = w / 254;
      int32_t r = w % 254;
      int32_t from = 0;
      if (r >= 1 && r <= 3) --full;  // w > 9, so a remainder this small has a full literal before it
      for (int32_t i = 0; i < full; ++i, from += 254) literal(from, 254);
      if (r >= 1 && r <= 3) {
        int32_t first = (254 + r) / 2;
        literal(from, first);
        literal(from + first, 254 + r - first);
      } else if (r > 0) {
        literal(from, r);
      }
    }
  }
  out.push_back(0);
  out.push_back(0);
}

// One row of 4-bit pixels, already packed two to a byte (`packed` holds (w + 1) / 2 bytes),
// in RLE4 codes, ending with the end-of-row code.
void EncodeRle4Row(const uint8_t* packed, int32_t w, std::vector<uint8_t>& out) {
  out.clear();
  const int32_t m = w / 2;  // whole bytes
  int32_t b = 0;
  if (w >= 20) {
    while (m - b >= 5) {
      if (packed[b] == packed[b + 1]) {
        int32_t n = 2;
        while (b + n < m && n < 127 && packed[b + n] == packed[b]) ++n;
        out.push_back(static_cast<uint8_t>(2 * n));
        out.push_back(packed[b]);
        b += n;
      } else {
        int32_t k = b + 3;
        while (k < m - 1 && packed[k] != packed[k + 1]) ++k;
        int32_t end = k < m - 1 ? k : m;
        int32_t n = std::min(end - b, 127);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(2 * n));
        out.insert(out.end(), packed + b, packed + b + n);
        if (n & 1) out.push_back(0);
        b += n;
      }
    }
  }
  for (; b < m; ++b) {
    out.push_back(2);
    out.push_back(packed[b]);
  }
  if (w & 1) {
    out.push_back(1);
    out.push_back(packed[m] & 0xF0);
  }
  out.push_back(0);
  out.push_back(0);
}

// Packs one row at 1 or 4 bits per pixel, first pixel in the most significant bits; the
// bytes after the last pixel up to `bytes` are zero.
void PackRow(const uint8_t* p, int32_t w, int bits, uint8_t* out, size_t bytes) {
  std::memset(out, 0, bytes);
  if (bits == 1) {
    for (int32_t x = 0; x < w; ++x)
      if (p[x] & 1) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  } else {
    for (int32_t x = 0; x < w; ++x)
      out[x >> 1] |= static_cast<uint8_t>((p[x] & 0x0F) << ((x & 1) ? 0 : 4));
  }
}

}  // namespace

int WriteBMP(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             const Settings& options) {
  if (!path || !pixels || width < 1 || height < 1) {
    SaveError("Couldn't write save file.");
    return kWriteFailed;
  }
  const int32_t k = std::clamp(colorCount, 1, 256);
  int bits;
  int entries;
  int compression = 0;
  if (k <= 2) {
    bits = 1;
    entries = 2;
  } else if (k <= 16) {
    bits = 4;
    entries = 16;
    if (options.rleEncode) compression = 2;
  } else {
    bits = 8;
    entries = 256;
    if (options.rleEncode) compression = 1;
  }
  const bool os2 = options.saveFormat == kSaveOs2Bmp;
  const uint32_t headerBytes = os2 ? 78 : 54;
  const size_t stride = ((static_cast<size_t>(bits) * width + 31) / 32) * 4;

  AtomicFile file(50000);
  if (!file.Open(path)) {
    WriterError(kSaveErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }

  // File header. The size field gets the file's real length once everything is written:
  // decoders such as ImageMagick refuse a bitmap whose size field disagrees with the file.
  file.Put('B');
  file.Put('M');
  file.PutLE32(0);
  file.PutLE16(0);
  file.PutLE16(0);
  file.PutLE32(headerBytes + 4 * entries);
  // Information header.
  file.PutLE32(os2 ? 64 : 40);
  file.PutLE32(static_cast<uint32_t>(width));
  file.PutLE32(static_cast<uint32_t>(height));
  file.PutLE16(1);
  file.PutLE16(static_cast<uint16_t>(bits));
  file.PutLE32(static_cast<uint32_t>(compression));
  file.PutLE32(0);                                    // image size
  file.PutLE32(0);                                    // horizontal resolution
  file.PutLE32(0);                                    // vertical resolution
  file.PutLE32(os2 ? 0 : static_cast<uint32_t>(k));  // colours used
  file.PutLE32(0);                                    // colours important
  if (os2) {
    for (int i = 0; i < 24; ++i) file.Put(0);  // units .. identifier: all 0
  }
  // Palette: blue, green, red, 0; zero entries after the colours in use.
  for (int i = 0; i < entries; ++i) {
    bool used = i < k;
    file.Put(used ? blue[i] : 0);
    file.Put(used ? green[i] : 0);
    file.Put(used ? red[i] : 0);
    file.Put(0);
  }

  std::vector<uint8_t> packed(stride + 1, 0);
  std::vector<uint8_t> codes;
  codes.reserve(2 * static_cast<size_t>(width) + 16);
  for (int32_t y = 0; y < height && !file.Failed(); ++y) {
    if (WriteStopped()) return kWriteStopped;
    const uint8_t* row = pixels + static_cast<size_t>(y) * width;
    if (bits == 8) {
      if (compression == 1) {
        EncodeRle8Row(row, width, codes);
        file.Write(codes.data(), codes.size());
      } else {
        file.Write(row, static_cast<size_t>(width));
        for (size_t i = width; i < stride; ++i) file.Put(0);
      }
    } else {
      PackRow(row, width, bits, packed.data(), stride);
      if (compression == 2) {
        EncodeRle4Row(packed.data(), width, codes);
        file.Write(codes.data(), codes.size());
      } else {
        file.Write(packed.data(), stride);
      }
    }
  }
  if (compression != 0) {
    file.Put(0);
    file.Put(1);
  }
  file.PatchLE32(2, static_cast<uint32_t>(file.Written()));
  if (!file.Commit()) {
    WriterError(kSaveErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
