// PBM/PGM/PPM writer. Layouts as the Netpbm format descriptions give them; the header lines end
// in CR LF except where a raw raster must follow a single white-space character, and the text
// rasters break their lines with CR LF at fixed character counts.
#include "formats/pnm_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/reader.h"
#include "formats/writer.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "PBM Save Error";

// A text raster: every pixel becomes the fixed-width text of its palette entry ("%3d %3d %3d "
// for P3, "%3d " for P2, "1 " / "0 " for P1); "\r\n" follows whenever the characters written
// since the last line break exceed `breakAfter`. The count runs on across rows.
class TextRaster {
 public:
  TextRaster(int charsPerPixel, int breakAfter, int32_t width)
      : chars_(charsPerPixel), breakAfter_(breakAfter),
        row_(static_cast<size_t>(width) * (charsPerPixel + 2) + 2) {}
  char* Entry(int i) { return texts_ + i * chars_; }

  // Fills the row buffer with one row and returns its length.
  size_t Row(const uint8_t* pixels, int32_t width) {
    char* out = row_.data();
    for (int32_t x = 0; x < width; ++x) {
      std::memcpy(out, texts_ + pixels[x] * chars_, static_cast<size_t>(chars_));
      out += chars_;
      count_ += chars_;
      if (count_ > breakAfter_) {
        *out++ = '\r';
        *out++ = '\n';
        count_ = 0;
      }
    }
    return static_cast<size_t>(out - row_.data());
  }
  const char* data() const { return row_.data(); }

 private:
  int chars_;
  int breakAfter_;
  int count_ = 0;
  char texts_[256 * 12 + 1] = {};
  std::vector<char> row_;
};

}  // namespace

int WritePBM(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             int colorChoice, int raw) {
  AtomicFile file(50000);
  if (!path || !pixels || width < 1 || height < 1 || width > kMaxPictureSide ||
      height > kMaxPictureSide) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  int kind;  // the digit of the magic number
  if (colorChoice == kSaveBwDithered) {
    kind = raw ? 4 : 1;
  } else if (colorChoice == kSaveGrayscale) {
    kind = raw ? 5 : 2;
  } else {
    kind = raw ? 6 : 3;
  }

  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }

  char line[64];
  std::snprintf(line, sizeof line, "P%d\r\n", kind);
  file.PutText(line);
  file.PutText("# created by Pixavue\r\n");
  std::snprintf(line, sizeof line, kind == 4 ? "%d %d\n" : "%d %d\r\n", width, height);
  file.PutText(line);
  if (kind == 2 || kind == 3) file.PutText("255\r\n");
  if (kind == 5 || kind == 6) file.PutText("255\n");

  // Grey level of every entry (those beyond the colour count too, so that no pixel value can
  // reach past the table).
  uint8_t grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = GreyOf(red[i], green[i], blue[i]);

  const size_t w = static_cast<size_t>(width);
  switch (kind) {
    case 6: {
      std::vector<uint8_t> row(3 * w);
      for (int32_t y = 0; y < height && !file.Failed(); ++y) {
        if (WriteStopped()) return kWriteStopped;
        const uint8_t* p = pixels + y * w;
        uint8_t* out = row.data();
        for (size_t x = 0; x < w; ++x, out += 3) {
          out[0] = red[p[x]];
          out[1] = green[p[x]];
          out[2] = blue[p[x]];
        }
        file.Write(row.data(), row.size());
      }
      break;
    }
    case 5: {
      std::vector<uint8_t> row(w);
      for (int32_t y = 0; y < height && !file.Failed(); ++y) {
        if (WriteStopped()) return kWriteStopped;
        const uint8_t* p = pixels + y * w;
        for (size_t x = 0; x < w; ++x) row[x] = grey[p[x]];
        file.Write(row.data(), row.size());
      }
      break;
    }
    case 4: {
      // 8 pixels a byte, first pixel in the most significant bit, a set bit for pixel value 0
      // (black); the bits after the last pixel of a row are set as well.
      std::vector<uint8_t> row((w + 7) / 8);
      for (int32_t y = 0; y < height && !file.Failed(); ++y) {
        if (WriteStopped()) return kWriteStopped;
        const uint8_t* p = pixels + y * w;
        std::fill(row.begin(), row.end(), 0xFF);
        for (size_t x = 0; x < w; ++x)
          if (p[x] != 0) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        file.Write(row.data(), row.size());
      }
      break;
    }
    default: {
      int chars, breakAfter;
      if (kind == 3) {
        chars = 12;
        breakAfter = 58;
      } else if (kind == 2) {
        chars = 4;
        breakAfter = 66;
      } else {
        chars = 2;
        breakAfter = 68;
      }
      TextRaster text(chars, breakAfter, width);
      char buf[16];
      for (int i = 0; i < 256; ++i) {
        if (kind == 3) {
          std::snprintf(buf, sizeof buf, "%3d %3d %3d ", red[i], green[i], blue[i]);
        } else if (kind == 2) {
          std::snprintf(buf, sizeof buf, "%3d ", grey[i]);
        } else {
          std::snprintf(buf, sizeof buf, "%s", i == 0 ? "1 " : "0 ");
        }
        std::memcpy(text.Entry(i), buf, static_cast<size_t>(chars));
      }
      for (int32_t y = 0; y < height && !file.Failed(); ++y) {
        if (WriteStopped()) return kWriteStopped;
        file.Write(text.data(), text.Row(pixels + y * w, width));
      }
      break;
    }
  }
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
