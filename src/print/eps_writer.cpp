// EPS output. The file is made of fixed text (header, the two PostScript procedures, trailer)
// and hexadecimal picture data; every line ends with CR LF.
//
// PostScript's `image` draws its data into the unit square with the mapping matrix
// [w 0 0 -h 0 h], so the first data row is the top row of the picture; the unit square is moved
// to the lower left corner and scaled to the printed size before. In landscape the coordinate
// system is first turned a quarter counter-clockwise and moved by the 11-inch page length, so
// that the layout of the 11 x 8.5 page lands on the portrait page turned.
#include "print/eps_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "color/bw_dither.h"
#include "core/alerts.h"
#include "core/atomic_file.h"
#include "core/memory.h"
#include "core/picture_size.h"
#include "core/pixel_ops.h"
#include "formats/writer.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "Save File Error";
constexpr int kPageHeightPoints = 792;  // 11 inches

// Two lowercase hex digits per byte value.
struct HexTable {
  char digits[256][2];
  HexTable() {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
      digits[i][0] = kHex[i >> 4];
      digits[i][1] = kHex[i & 15];
    }
  }
};
const HexTable& Hex() {
  static const HexTable table;
  return table;
}

// Writes `text` with every "\n" as CR LF.
void PutText(AtomicFile& file, const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') file.Put('\r');
    file.Put(static_cast<uint8_t>(*p));
  }
}

void PutFormat(AtomicFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PutFormat(AtomicFile& file, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  PutText(file, text);
}

int Round(double v) { return static_cast<int>(v + 0.5); }

// The grey level of the uncompressed grey data and of the colour map.
uint8_t DataGrey(int r, int g, int b) { return static_cast<uint8_t>((21 * r + 32 * g + 11 * b) / 64); }
uint8_t MapGrey(int r, int g, int b) { return static_cast<uint8_t>((11 * r + 16 * g + 5 * b) >> 5); }

// For the two-colour kind: which palette entries print white (bit 1 for `image`). The lighter
// of the two colours is white and the darker black, whatever their order in the palette; two
// colours of equal grey keep the order (entry 0 black). A single colour is white when light.
void WhiteEntries(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                  int32_t colorCount, bool white[256]) {
  for (int i = 0; i < 256; ++i) white[i] = (i & 1) != 0;
  const int g0 = GreyOf(red[0], green[0], blue[0]);
  if (colorCount <= 1) {
    white[0] = g0 >= 128;
  } else {
    const int g1 = GreyOf(red[1], green[1], blue[1]);
    if (g0 > g1) {
      white[0] = true;
      white[1] = false;
    }
  }
}

// Hex rows of 1-bit data: 8 pixels a byte, first pixel in the highest bit; a line break after
// every 72 hex characters when more of the row follows, and at the end of each row. Every line
// begins with `prefix`. `topRow` is the first row written, `stride` the distance to the next.
// Returns the number of lines written.
int64_t PutBitRows(AtomicFile& file, const uint8_t* topRow, ptrdiff_t stride, int32_t width,
                   int32_t height, const bool bitOf[256], const char* prefix) {
  const HexTable& hex = Hex();
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  const size_t prefixLength = std::strlen(prefix);
  std::vector<uint8_t> packed(bytes);
  std::vector<char> line;
  line.reserve(bytes * 2 + (bytes / 36 + 1) * (prefixLength + 2));
  int64_t lines = 0;
  for (int32_t y = 0; y < height && !file.Failed(); ++y) {
    const uint8_t* row = topRow + y * stride;
    std::fill(packed.begin(), packed.end(), 0);
    for (int32_t x = 0; x < width; ++x)
      if (bitOf[row[x]]) packed[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    line.clear();
    for (size_t i = 0; i < bytes; ++i) {
      if (i % 36 == 0) {
        line.insert(line.end(), prefix, prefix + prefixLength);
        ++lines;
      }
      line.push_back(hex.digits[packed[i]][0]);
      line.push_back(hex.digits[packed[i]][1]);
      if (i % 36 == 35 || i + 1 == bytes) {
        line.push_back('\r');
        line.push_back('\n');
      }
    }
    file.Write(line.data(), line.size());
  }
  return lines;
}

// The picture's rows as they lie on the page, top row first: as they are, or turned a quarter
// counter-clockwise for landscape (the top of the picture toward the page's left edge).
bool OrientedCopy(const uint8_t* pixels, int32_t width, int32_t height, bool landscape,
                  Block& out, int32_t& outWidth, int32_t& outHeight) {
  if (CheckSwapperSpace(out, static_cast<size_t>(width) * static_cast<size_t>(height)) != 0)
    return false;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  uint8_t* dst = out.data();
  if (!landscape) {
    outWidth = width;
    outHeight = height;
    for (size_t y = 0; y < h; ++y) std::memcpy(dst + y * w, pixels + (h - 1 - y) * w, w);
    return true;
  }
  // Page row r (from the top) is picture column w - 1 - r; its pixels run from the picture's top
  // row (page column 0) down to its bottom row, which is buffer row 0.
  outWidth = height;
  outHeight = width;
  for (size_t r = 0; r < w; ++r) {
    uint8_t* line = dst + r * h;
    const uint8_t* column = pixels + (w - 1 - r);
    for (size_t c = 0; c < h; ++c) line[c] = column[(h - 1 - c) * w];
  }
  return true;
}

// One row of colour or grey data as text: a line break, then `count` items of kLength
// characters, with a line break after each item that brings the line past 70 characters.
// `out` holds count x (kLength + 2) + 2 bytes. Returns the number of bytes written.
template <int kLength, size_t kStride>
size_t HexRow(const uint8_t* items, size_t count, const uint8_t (*chars)[kStride], char* out) {
  constexpr size_t kPerLine = 70 / kLength + 1;
  char* p = out;
  *p++ = '\r';
  *p++ = '\n';
  size_t onLine = 0;
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(p, chars[items[i]], kLength);
    p += kLength;
    if (++onLine == kPerLine) {
      *p++ = '\r';
      *p++ = '\n';
      onLine = 0;
    }
  }
  return static_cast<size_t>(p - out);
}

// ---- Fixed PostScript text ("\n" becomes CR LF) -----------------------------------------------

constexpr const char* kColorImageFallback =
    "% define 'colorimage' if it isn't defined\n"
    "/colorimage where\n"
    "  { pop }\n"
    "  {\n"
    "    % RGB data string -> grey string: (20 r + 32 g + 12 b) idiv 64 per pixel\n"
    "    /colortogray {\n"
    "      /rgbdata exch def\n"
    "      /npixels rgbdata length 3 idiv def\n"
    "      /graydata npixels string def\n"
    "      0 1 npixels 1 sub {\n"
    "        /pixel exch def\n"
    "        graydata pixel\n"
    "        rgbdata pixel 3 mul get 20 mul\n"
    "        rgbdata pixel 3 mul 1 add get 32 mul add\n"
    "        rgbdata pixel 3 mul 2 add get 12 mul add\n"
    "        64 idiv put\n"
    "      } for\n"
    "      graydata\n"
    "    } bind def\n"
    "    % two procedures as one: {a} {b} mergeprocs -> {a b}\n"
    "    /mergeprocs {\n"
    "      dup length 2 index length add array\n"
    "      dup 0 4 index putinterval\n"
    "      dup 3 index length 3 index putinterval\n"
    "      3 1 roll pop pop cvx\n"
    "    } bind def\n"
    "    % w h bits matrix proc false 3 colorimage: the picture in grey through 'image'\n"
    "    /colorimage {\n"
    "      pop pop\n"
    "      {colortogray} mergeprocs\n"
    "      image\n"
    "    } bind def\n"
    "  } ifelse          % colorimage is defined now\n"
    "\n\n\n";

// The run-length decoder; %d is the bytes per colour-map entry (3 or 1), %s the drawing call.
void PutRleProcedure(AtomicFile& file, bool colour) {
  const char* entry = colour ? "cmap buffer 0 get 3 mul 3 getinterval" : "cmap buffer 0 get 1 getinterval";
  const char* times = colour ? " 3 mul" : "";
  PutText(file,
          "% rlecmapimage expects to have 'w h bits matrix' on stack\n"
          "/rlecmapimage {\n"
          "  /buffer 1 string def\n"
          "  /rgbval 3 string def\n"
          "  /block  384 string def\n\n"
          "  % data procedure: one block of run-length data as colour-map entries\n"
          "  {\n"
          "    currentfile buffer readhexstring pop\n"
          "    /bcount exch 0 get def\n"
          "    bcount 128 ge\n"
          "    {\n"
          "      % literal block: bcount - 127 indices follow\n"
          "      0 1 bcount 128 sub {\n"
          "        currentfile buffer readhexstring pop pop\n");
  PutFormat(file, "        /rgbval %s def\n", entry);
  PutFormat(file, "        block exch%s rgbval putinterval\n", times);
  PutText(file, "      } for\n");
  PutFormat(file, "      block 0 bcount 127 sub%s getinterval\n", times);
  PutText(file,
          "    }\n"
          "    {\n"
          "      % run block: one index, bcount + 1 times\n"
          "      currentfile buffer readhexstring pop pop\n");
  PutFormat(file, "      /rgbval %s def\n", entry);
  PutText(file, "      0 1 bcount {\n");
  PutFormat(file, "        block exch%s rgbval putinterval\n", times);
  PutText(file, "      } for\n");
  PutFormat(file, "      block 0 bcount 1 add%s getinterval\n", times);
  PutText(file,
          "    } ifelse\n"
          "  }\n");
  PutText(file, colour ? "  false 3 colorimage\n" : "  image\n");
  PutText(file, "} bind def\n\n\n");
}

void PutColorMap(AtomicFile& file, bool colour, int entries, const uint8_t* red,
                 const uint8_t* green, const uint8_t* blue) {
  PutText(file, "% define the colormap\n");
  PutFormat(file, "/cmap %d string def\n\n\n", entries * (colour ? 3 : 1));
  PutText(file, "% load up the colormap\ncurrentfile cmap readhexstring\n");
  for (int i = 0; i < entries; ++i) {
    if (colour)
      PutFormat(file, "%02x%02x%02x ", red[i], green[i], blue[i]);
    else
      PutFormat(file, "%02x ", MapGrey(red[i], green[i], blue[i]));
    if (i % 10 == 9 || i + 1 == entries) PutText(file, "\n");
  }
  PutText(file, "pop pop   % lose return values from readhexstring\n\n\n");
}

}  // namespace

namespace {

void MarkUsed(const uint8_t* pixels, size_t pixelCount, bool used[256]) {
  std::fill(used, used + 256, false);
  for (size_t i = 0; i < pixelCount; ++i) used[pixels[i]] = true;
}

EpsKind KindOf(const bool used[256], const uint8_t* red, const uint8_t* green,
               const uint8_t* blue, int32_t colorCount) {
  if (colorCount < 3) return EpsKind::kTwoColour;
  for (int i = 0; i < 256; ++i)
    if (used[i] && (red[i] != green[i] || green[i] != blue[i])) return EpsKind::kColour;
  return EpsKind::kGrey;
}

}  // namespace

EpsKind DecideEpsKind(const uint8_t* pixels, size_t pixelCount, const uint8_t* red,
                      const uint8_t* green, const uint8_t* blue, int32_t colorCount) {
  bool used[256];
  MarkUsed(pixels, pixelCount, used);
  return KindOf(used, red, green, blue, colorCount);
}

size_t RleRow(const uint8_t* row, int32_t width, uint8_t* out) {
  size_t n = 0;
  uint8_t pending[128];
  int count = 0;
  bool literal = false;
  auto flush = [&] {
    if (count == 0) return;
    if (literal) {
      out[n++] = static_cast<uint8_t>(0x80 | (count - 1));
      std::memcpy(out + n, pending, static_cast<size_t>(count));
      n += static_cast<size_t>(count);
    } else {
      out[n++] = static_cast<uint8_t>(count - 1);
      out[n++] = pending[0];
    }
    count = 0;
    literal = false;
  };
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t v = row[x];
    if (count == 0) {
      pending[count++] = v;
    } else if (!literal) {
      if (v == pending[count - 1]) {
        pending[count++] = v;
      } else if (count == 1) {
        literal = true;
        pending[count++] = v;
      } else {
        flush();
        pending[count++] = v;
      }
    } else if (v != pending[count - 1]) {
      pending[count++] = v;
    } else {
      flush();
      pending[count++] = v;
    }
    if (count == 128) flush();
  }
  flush();
  return n;
}

EpsGeometry ComputeEpsGeometry(const EpsOptions& o) {
  EpsGeometry g;
  g.sw = Round(72 * o.imageWidth);
  g.sh = Round(72 * o.imageHeight);
  g.llx = Round(72 * o.left);
  g.lly = Round(72 * (11 - o.imageHeight - o.base));
  if (!o.landscape) {
    g.boxX1 = g.llx;
    g.boxY1 = g.lly;
    g.boxX2 = g.llx + g.sw;
    g.boxY2 = g.lly + g.sh;
  } else {
    // The turned system maps (x, y) to (792 - y, x) on the page.
    g.boxX1 = kPageHeightPoints - (g.lly + g.sh);
    g.boxY1 = g.llx;
    g.boxX2 = kPageHeightPoints - g.lly;
    g.boxY2 = g.llx + g.sw;
  }
  return g;
}

bool epsPreview(AtomicFile& file, const uint8_t* pixels, EpsKind kind, int32_t width,
                int32_t height, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                int32_t colorCount, bool landscape) {
  Block copy;
  int32_t w = 0, h = 0;
  if (!OrientedCopy(pixels, width, height, landscape, copy, w, h)) {
    ViewerAlert("Unable to malloc in epsPreview");
    return false;
  }
  bool black[256];
  if (kind == EpsKind::kTwoColour) {
    bool white[256];
    WhiteEntries(red, green, blue, colorCount, white);
    for (int i = 0; i < 256; ++i) black[i] = !white[i];
  } else {
    uint8_t r[256], g[256], b[256];
    std::memcpy(r, red, 256);
    std::memcpy(g, green, 256);
    std::memcpy(b, blue, 256);
    int32_t count = colorCount;
    if (BWDither(copy.data(), w, h, r, g, b, &count) != 0) return false;
    for (int i = 0; i < 256; ++i) black[i] = i == 0;
  }
  // One line per 36 bytes of a row (72 hex characters), at least one per row.
  const int64_t linesPerRow = ((static_cast<int64_t>(w) + 7) / 8 + 35) / 36;
  PutFormat(file, "%%%%BeginPreview: %d %d %d %lld\n", w, h, 1,
            static_cast<long long>(linesPerRow * h));
  PutBitRows(file, copy.data(), w, w, h, black, "% ");
  PutText(file, "%%EndPreview\n");
  return true;
}

int writePS(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
            const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
            const EpsOptions& options) {
  AtomicFile file(1 << 20);
  if (!pixels || !PictureSizeOk(width, height)) {
    ViewerAlert("No picture to write as EPS");
    return kWriteFailed;
  }
  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open EPS file.", file);
    return kWriteOpenFailed;
  }
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  bool used[256];
  MarkUsed(pixels, w * h, used);
  const EpsKind kind = KindOf(used, red, green, blue, colorCount);
  const EpsGeometry geometry = ComputeEpsGeometry(options);

  // The title as typed, without control characters that would end the comment line.
  std::string title = path;
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';

  PutText(file, "%!PS-Adobe-2.0 EPSF-2.0\n");
  PutText(file, "%%Title: ");
  file.PutText(title);
  PutText(file, "\n");
  PutText(file, "%%Creator: Pixavue -  based on work by Orrin Valdec\n");
  PutFormat(file, "%%%%BoundingBox: %d %d %d %d\n", geometry.boxX1, geometry.boxY1,
            geometry.boxX2, geometry.boxY2);
  PutText(file, "%%Pages: 1\n%%DocumentFonts:\n%%EndComments\n");
  if (options.preview)
    epsPreview(file, pixels, kind, width, height, red, green, blue, colorCount, options.landscape);
  PutText(file,
          "%%EndProlog\n\n%%Page: 1 1\n\n% remember original state\n/origstate save def\n\n"
          "% build a temporary dictionary\n20 dict begin\n\n");

  const bool compress = options.compress && kind != EpsKind::kTwoColour;
  const size_t rowBytes = kind == EpsKind::kTwoColour ? (w + 7) / 8
                          : kind == EpsKind::kGrey    ? w
                                                      : 3 * w;
  if (!compress) {
    PutText(file, "% define string to hold a scanline's worth of data\n");
    PutFormat(file, "/pix %zu string def\n\n", rowBytes);
  }
  if (options.landscape) {
    PutText(file, "% print in landscape mode\n");
    PutFormat(file, "90 rotate 0 %d translate\n\n", -kPageHeightPoints);
  }
  PutText(file, "% lower left corner\n");
  PutFormat(file, "%d %d translate\n\n", geometry.llx, geometry.lly);
  PutText(file, "% size of image (on paper, in 1/72inch coords)\n");
  PutFormat(file, "%d %d scale\n\n", geometry.sw, geometry.sh);

  const HexTable& hex = Hex();
  uint64_t rleTotal = 0;
  if (kind == EpsKind::kTwoColour) {
    PutText(file, "% dimensions of data\n");
    PutFormat(file, "%d %d %d\n\n", width, height, 1);
    PutText(file, "% mapping matrix\n");
    PutFormat(file, "[%d 0 0 %d 0 %d]\n\n", width, -height, height);
    PutText(file, "{currentfile pix readhexstring pop}\nimage\n");
    bool white[256];
    WhiteEntries(red, green, blue, colorCount, white);
    // Rows from the top: the buffer's last row first.
    PutBitRows(file, pixels + (h - 1) * w, -static_cast<ptrdiff_t>(w), width, height, white, "");
  } else {
    const bool colour = kind == EpsKind::kColour;
    if (colour) PutText(file, kColorImageFallback);
    if (compress) {
      // Every index a pixel holds has its entry, even one beyond the colour count.
      int entries = std::clamp(colorCount, 1, 256);
      for (int i = 0; i < 256; ++i)
        if (used[i]) entries = std::max(entries, i + 1);
      PutColorMap(file, colour, entries, red, green, blue);
      PutRleProcedure(file, colour);
    }
    PutFormat(file, "%d %d %d\t\t\t%% dimensions of data\n", width, height, 8);
    PutFormat(file, "[%d 0 0 %d 0 %d]\t\t%% mapping matrix\n", width, -height, height);
    if (compress)
      PutText(file, "rlecmapimage\n");
    else
      PutText(file, colour ? "{currentfile pix readhexstring pop}\nfalse 3 colorimage\n"
                           : "{currentfile pix readhexstring pop}\nimage\n");

    // Each row begins with a line break; after each item (a pixel, or a run-length byte) a line
    // break follows once more than 70 characters stand on the line: after every 12 pixels of
    // colour (6 characters each), after every 36 items of 2 characters.
    std::vector<uint8_t> rle(compress ? 2 * w : 0);
    std::vector<char> text(2 * (compress ? 2 * w : w) * (colour && !compress ? 3 : 1) + 4 * w + 8);
    uint8_t colourItems[256][8];
    uint8_t greyItems[256][2];
    for (int i = 0; i < 256; ++i) {
      std::memcpy(colourItems[i], hex.digits[red[i]], 2);
      std::memcpy(colourItems[i] + 2, hex.digits[green[i]], 2);
      std::memcpy(colourItems[i] + 4, hex.digits[blue[i]], 2);
      const uint8_t grey = compress ? static_cast<uint8_t>(i) : DataGrey(red[i], green[i], blue[i]);
      std::memcpy(greyItems[i], hex.digits[grey], 2);
    }
    for (size_t y = 0; y < h && !file.Failed(); ++y) {
      const uint8_t* row = pixels + (h - 1 - y) * w;
      size_t length;
      if (compress) {
        const size_t count = RleRow(row, width, rle.data());
        rleTotal += count;
        length = HexRow<2>(rle.data(), count, greyItems, text.data());
      } else if (colour) {
        length = HexRow<6>(row, w, colourItems, text.data());
      } else {
        length = HexRow<2>(row, w, greyItems, text.data());
      }
      file.Write(text.data(), length);
    }
    if (compress) {
      const double uncompressed = static_cast<double>(w) * h * (colour ? 3 : 1);
      PutText(file, "\n\n%\n");
      PutFormat(file, "%% Compression made this file %.2lf%% %s\n", 100.0 * rleTotal / uncompressed,
                "of the uncompressed size.");
      PutText(file, "%\n");
    }
  }
  PutText(file,
          "\n\nshowpage\n\n% stop using temporary dictionary\nend\n\n"
          "% restore original state\norigstate restore\n\n%%Trailer\n");
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write EPS file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
