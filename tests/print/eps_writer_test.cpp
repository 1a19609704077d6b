/*
 * Writes small palette pictures with writePS into a scratch folder and checks the EPS text it
 * produces: CR LF line ends, the fixed header and trailer, hex data rows, the compressed form with
 * its colour map, and the preview. RleRow is checked on its own against hand-written codes. Where
 * the gs tool is installed, files are rendered at 72 dpi on a letter page and compared pixel by
 * pixel with the palette-expanded picture, cropped, and turned for landscape; the bounding box gs
 * measures is compared with ComputeEpsGeometry. The last test checks the codes and messages for an
 * unopenable path and a full device.
 */
#include "print/eps_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/writer.h"
#include "support/decode_tool.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// A small picture, bottom row first, with its palette.
struct TestPicture {
  // colorCount is passed to writePS as the number of palette entries in use; pixels holds width *
  // height indices.
  int32_t width = 0, height = 0, colorCount = 0;
  std::vector<uint8_t> pixels;
  // Unused palette entries stay black.
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
};

// Diagonal bands of `colours` palette entries over a width x height picture.
TestPicture Bands(int32_t width, int32_t height, int colours, bool grey) {
  TestPicture p;
  p.width = width;
  p.height = height;
  p.colorCount = colours;
  for (int i = 0; i < colours; ++i) {
    // Spreads the entries over 0..255; with 5 colours, entry 2 gets v = 2 * 255 / 4 = 127. A
    // single colour gets 128.
    const int v = colours > 1 ? i * 255 / (colours - 1) : 128;
    p.red[i] = static_cast<uint8_t>(v);
    // In colour mode green runs opposite to red and blue wraps at 256, so neighbouring entries
    // differ in every channel.
    p.green[i] = static_cast<uint8_t>(grey ? v : 255 - v);
    p.blue[i] = static_cast<uint8_t>(grey ? v : (v * 7) & 255);
  }
  // Pixel (x, y) takes index (x / 3 + y / 2) % colours, giving bands 3 pixels wide that step one
  // index every 2 rows.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      p.pixels.push_back(static_cast<uint8_t>(((x / 3 + y / 2) % colours)));
  return p;
}

std::string ReadText(const std::string& path) {
  auto bytes = test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The file's lines (CR LF ends checked by the caller).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Text after the last CR LF is not returned, so a file that does not end its last line would
  // lose that line here.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Runs a command line through the shell and returns what it wrote to both outputs.
std::string RunShell(const std::string& command) {
  std::string output;
  // Standard error is merged in because the gs bbox device reports its box there.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

class EpsWriterTest : public test::PixavueTest {
 protected:
  // A write that does not return kWriteOk fails the test but still returns the path, so later
  // reads report the actual difference.
  std::string Write(const TestPicture& p, const EpsOptions& o, const std::string& name = "out.eps") {
    std::string path = dir_.File(name);
    EXPECT_EQ(writePS(path, p.pixels.data(), p.width, p.height, p.red, p.green, p.blue,
                      p.colorCount, o),
              kWriteOk);
    return path;
  }
  // Renders a letter page at 72 dpi (one pixel per PostScript unit).
  bool Render(const std::string& path, test::RgbImage& page) {
    std::string error;
    // Letter is 612 x 792 points, so at 72 dpi the page is 612 x 792 pixels with its top row
    // first.
    bool ok = test::DecodeWithTool(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=letter -dFIXEDMEDIA -sDEVICE=ppmraw -r72 "
        "-sOutputFile=- " + path,
        page, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  test::ScratchDir dir_;
};

// One pixel per point, one inch from the left and one inch below the top of the page.
EpsOptions OneToOne(const TestPicture& p) {
  EpsOptions o;
  // EpsOptions sizes and margins are in inches; 72 pixels give one inch, so each pixel covers one
  // point.
  o.imageWidth = p.width / 72.0;
  o.imageHeight = p.height / 72.0;
  o.left = 1;
  o.base = 1;
  return o;
}

// Copies a w x h window starting at column x0, row y0; the caller must keep it inside the page.
test::RgbImage Crop(const test::RgbImage& page, int x0, int y0, int w, int h) {
  test::RgbImage out;
  out.width = w;
  out.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        out.rgb.push_back(page.rgb[(static_cast<size_t>(y0 + y) * page.width + x0 + x) * 3 + c]);
  return out;
}

// The picture turned a quarter counter-clockwise (as a landscape page lies in the printer).
test::RgbImage TurnCounterClockwise(const test::RgbImage& in) {
  test::RgbImage out;
  out.width = in.height;
  out.height = in.width;
  out.rgb.resize(in.rgb.size());
  // Output row r, column c comes from input row c, column width - 1 - r; for a 2 x 1 input, output
  // row 0 takes the right-hand pixel.
  for (int r = 0; r < out.height; ++r)
    for (int c = 0; c < out.width; ++c)
      for (int k = 0; k < 3; ++k)
        out.rgb[(static_cast<size_t>(r) * out.width + c) * 3 + k] =
            in.rgb[(static_cast<size_t>(c) * in.width + (in.width - 1 - r)) * 3 + k];
  return out;
}

// From the expected codes, a byte 0x00..0x7F repeats the next index that count plus one times, and
// 0x80..0xFF is followed by that count minus 127 literal indices; both cap a piece at 128.
TEST(RleRowTest, EncodesRunsAndLiterals) {
  struct Case {
    const char* what;
    std::vector<uint8_t> row;
    std::vector<uint8_t> code;
  };
  std::vector<Case> cases = {
      {"one index", {9}, {0x00, 9}},
      {"literal then run", {1, 2, 3, 3, 3}, {0x82, 1, 2, 3, 0x01, 3}},
      {"128 equal", std::vector<uint8_t>(128, 5), {0x7f, 5}},
      {"129 equal", std::vector<uint8_t>(129, 5), {0x7f, 5, 0x00, 5}},
      {"run then literal", {4, 4, 4, 1, 2}, {0x02, 4, 0x81, 1, 2}},
      {"pairs", {7, 7, 8, 8}, {0x01, 7, 0x01, 8}},
  };
  // 130 different indices: one literal of 128, then one of 2.
  Case distinct{"130 distinct", {}, {0xff}};
  // 0xff opens a literal of 128, so indices 128 and 129 need a second literal, 0x81.
  for (int i = 0; i < 130; ++i) distinct.row.push_back(static_cast<uint8_t>(i));
  for (int i = 0; i < 128; ++i) distinct.code.push_back(static_cast<uint8_t>(i));
  distinct.code.insert(distinct.code.end(), {0x81, 128, 129});
  cases.push_back(distinct);
  for (const Case& c : cases) {
    // The buffer is filled with 0xEE and cut to the returned length, so bytes the encoder did not
    // claim to write are not compared.
    std::vector<uint8_t> out(2 * c.row.size() + 1, 0xEE);
    size_t n = RleRow(c.row.data(), static_cast<int32_t>(c.row.size()), out.data());
    out.resize(n);
    EXPECT_EQ(out, c.code) << c.what;
  }
  // The worst case stays within 2 x width bytes.
  std::vector<uint8_t> worst;
  // Gives 1, 2, 2, 3, 5, 6, 6, 7, ...: singles and pairs alternate, so pairs that are too short to
  // pay as runs break up the literals.
  for (int i = 0; i < 300; ++i) worst.push_back(static_cast<uint8_t>((i / 2) % 2 ? i : i + 1));
  std::vector<uint8_t> out(2 * worst.size());
  EXPECT_LE(RleRow(worst.data(), 300, out.data()), 600u);
}

TEST_F(EpsWriterTest, HeaderLinesAndLineEnds) {
  TestPicture p = Bands(20, 10, 5, false);
  EpsOptions o = OneToOne(p);
  std::string path = Write(p, o);
  std::string text = ReadText(path);
  // Every line ends with CR LF.
  for (size_t i = 0; i < text.size(); ++i) {
    // A bare line feed at offset 0 also fails, because i > 0 is checked first.
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
    }
  }
  auto lines = Lines(text);
  ASSERT_GT(lines.size(), 20u);
  // The box is 72 710 92 720: one inch from the left, the top at 792 - 72 = 720, and 20 x 10
  // points for 20 x 10 pixels. pix holds one row, 20 pixels of 3 bytes.
  const std::vector<std::string> header = {
      "%!PS-Adobe-2.0 EPSF-2.0",
      "%%Title: " + path,
      "%%Creator: Pixavue -  based on work by Orrin Valdec",
      "%%BoundingBox: 72 710 92 720",
      "%%Pages: 1",
      "%%DocumentFonts:",
      "%%EndComments",
      "%%EndProlog",
      "",
      "%%Page: 1 1",
      "",
      "% remember original state",
      "/origstate save def",
      "",
      "% build a temporary dictionary",
      "20 dict begin",
      "",
      "% define string to hold a scanline's worth of data",
      "/pix 60 string def",
      "",
      "% lower left corner",
      "72 710 translate",
      "",
      "% size of image (on paper, in 1/72inch coords)",
      "20 10 scale",
      "",
      "% define 'colorimage' if it isn't defined",
  };
  for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(lines[i], header[i]) << "line " << i;
  // Data is 8 bits per component, and the matrix with -10 reads rows top row first.
  EXPECT_NE(text.find("\r\n20 10 8\t\t\t% dimensions of data\r\n[20 0 0 -10 0 10]\t\t% mapping "
                      "matrix\r\n{currentfile pix readhexstring pop}\r\nfalse 3 colorimage\r\n"),
            std::string::npos);
  // The trailer is compared at the very end of the file, so nothing may follow %%Trailer.
  const std::string trailer =
      "\r\n\r\nshowpage\r\n\r\n% stop using temporary dictionary\r\nend\r\n\r\n"
      "% restore original state\r\norigstate restore\r\n\r\n%%Trailer\r\n";
  ASSERT_GE(text.size(), trailer.size());
  EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);
}

TEST_F(EpsWriterTest, DataRowsBreakAfterSeventyCharacters) {
  // A colour row of 12 pixels is exactly 72 characters and ends its line; the next row starts
  // with its own line feed. A 1-pixel-wide two-colour picture has one byte per row, bit 7 set
  // for the white pixel.
  TestPicture colour = Bands(12, 2, 4, false);
  std::string text = ReadText(Write(colour, OneToOne(colour)));
  // 20 is the length of the searched text, so start points just past its line end.
  size_t start = text.find("false 3 colorimage\r\n") + 20;
  auto row = [&](int y) {
    std::string s;
    for (int x = 0; x < 12; ++x) {
      // Rows in the file run top first, while pixels are stored bottom row first.
      uint8_t i = colour.pixels[static_cast<size_t>(colour.height - 1 - y) * 12 + x];
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02x%02x%02x", colour.red[i], colour.green[i], colour.blue[i]);
      s += hex;
    }
    return s;
  };
  // The first row opens with the line end left from the colorimage line; each full 72-character
  // row ends its own line and the next row begins with another, which yields the doubled line
  // ends.
  const std::string rows = "\r\n" + row(0) + "\r\n\r\n" + row(1) + "\r\n\r\n\r\nshowpage";
  EXPECT_EQ(text.substr(start, rows.size()), rows);

  TestPicture bits;
  bits.width = 1;
  bits.height = 3;
  bits.colorCount = 2;
  bits.pixels = {0, 1, 0};  // bottom row first: black, white, black
  bits.red[1] = bits.green[1] = bits.blue[1] = 255;
  text = ReadText(Write(bits, OneToOne(bits)));
  // Two colours give 1 bit per pixel, one hex byte per row with the pixel in bit 7.
  EXPECT_NE(text.find("% dimensions of data\r\n1 3 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("{currentfile pix readhexstring pop}\r\nimage\r\n00\r\n80\r\n00\r\n"),
            std::string::npos);
  // The same picture with its palette the other way round prints the same.
  bits.pixels = {1, 0, 1};
  std::swap(bits.red[0], bits.red[1]);
  std::swap(bits.green[0], bits.green[1]);
  std::swap(bits.blue[0], bits.blue[1]);
  // With white now at index 0 the bytes stay the same, so the bits follow the colour and not the
  // index.
  text = ReadText(Write(bits, OneToOne(bits)));
  EXPECT_NE(text.find("image\r\n00\r\n80\r\n00\r\n"), std::string::npos);
}

TEST_F(EpsWriterTest, GreyPicturesDeclareTheirStringsAndColourMap) {
  // 256 grey entries make a one-byte-per-pixel image, so pix is 40 bytes for 40 pixels.
  TestPicture grey = Bands(40, 4, 256, true);
  EpsOptions o = OneToOne(grey);
  std::string plain = ReadText(Write(grey, o));
  EXPECT_NE(plain.find("/pix 40 string def\r\n"), std::string::npos);
  EXPECT_NE(plain.find("{currentfile pix readhexstring pop}\r\nimage\r\n"), std::string::npos);
  EXPECT_EQ(plain.find("colorimage"), std::string::npos);
  o.compress = true;
  std::string packed = ReadText(Write(grey, o));
  // Compressed output reads indices through a 256-byte cmap instead of a row string.
  EXPECT_NE(packed.find("/cmap 256 string def\r\n"), std::string::npos);
  EXPECT_EQ(packed.find("/pix "), std::string::npos);
  EXPECT_NE(packed.find("cmap buffer 0 get 1 getinterval"), std::string::npos);
  EXPECT_NE(packed.find("\r\n  image\r\n} bind def\r\n"), std::string::npos);
  // Ten colour-map entries a line; the 256th ends an incomplete line.
  EXPECT_NE(packed.find("currentfile cmap readhexstring\r\n00 01 02 03 04 05 06 07 08 09 \r\n"),
            std::string::npos);
  // 256 entries make 25 full lines of ten and a last line of six, ending with fc fd fe ff.
  EXPECT_NE(packed.find("fc fd fe ff \r\npop pop   % lose return values from readhexstring"),
            std::string::npos);
  EXPECT_NE(packed.find("% Compression made this file "), std::string::npos);
  EXPECT_NE(packed.find("% of the uncompressed size.\r\n%\r\n"), std::string::npos);
}

TEST_F(EpsWriterTest, PreviewCountsTheLinesItWrites) {
  // 288 pixels are 36 bytes, 72 hex characters: one line per row; 289 need two.
  for (int32_t width : {288, 289, 5}) {
    TestPicture p = Bands(width, 3, 6, false);
    EpsOptions o = OneToOne(p);
    o.preview = true;
    auto lines = Lines(ReadText(Write(p, o)));
    size_t begin = 0, end = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Matches lines that start with the prefix.
      if (lines[i].rfind("%%BeginPreview: ", 0) == 0) begin = i;
      if (lines[i] == "%%EndPreview") end = i;
    }
    ASSERT_LT(begin, end) << width;
    EXPECT_EQ(begin, 7u);  // right after %%EndComments
    // One bit per pixel: 289 pixels need 37 bytes, 74 hex characters, past the 72 that fit one
    // line, so each row takes two lines. 5 pixels need one byte.
    const int perRow = width > 288 ? 2 : 1;
    EXPECT_EQ(lines[begin], "%%BeginPreview: " + std::to_string(width) + " 3 1 " +
                                std::to_string(3 * perRow));
    // The last number on the BeginPreview line must equal the count of comment lines between the
    // markers.
    EXPECT_EQ(end - begin - 1, static_cast<size_t>(3 * perRow)) << width;
    for (size_t i = begin + 1; i < end; ++i) EXPECT_EQ(lines[i].substr(0, 2), "% ");
    EXPECT_EQ(lines[end + 1], "%%EndProlog");
  }
}

TEST_F(EpsWriterTest, PreviewIsBlackOnesAndTurnsWithTheLandscapePage) {
  // 2 x 1: black, white. EPSI wants 1 for black: portrait "80"; in landscape the picture lies
  // turned counter-clockwise, the white pixel on top.
  TestPicture p;
  p.width = 2;
  p.height = 1;
  p.colorCount = 2;
  p.pixels = {0, 1};
  p.red[1] = p.green[1] = p.blue[1] = 255;
  EpsOptions o = OneToOne(p);
  o.preview = true;
  std::string text = ReadText(Write(p, o));
  // Width, height, depth 1 and line count; black as 1 puts the first pixel in bit 7.
  EXPECT_NE(text.find("%%BeginPreview: 2 1 1 1\r\n% 80\r\n%%EndPreview\r\n"), std::string::npos);
  o.landscape = true;
  text = ReadText(Write(p, o));
  // In landscape the preview is 1 x 2, the white pixel's row (00) first, then black (80).
  EXPECT_NE(text.find("%%BeginPreview: 1 2 1 2\r\n% 00\r\n% 80\r\n%%EndPreview\r\n"),
            std::string::npos);
}

TEST_F(EpsWriterTest, EveryKindRendersAsThePicture) {
  PIXAVUE_REQUIRE_TOOL("gs");
  struct Case {
    const char* what;
    TestPicture picture;
  };
  // Each kind is rendered compressed or not, with preview or not, in portrait and landscape: 24
  // renders.
  const Case cases[] = {
      {"two colours", Bands(37, 23, 2, true)},
      {"grey", Bands(41, 19, 200, true)},
      {"colour", Bands(33, 21, 60, false)},
  };
  for (const Case& c : cases) {
    const TestPicture& p = c.picture;
    const test::RgbImage expected =
        test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
    for (bool compress : {false, true}) {
      for (bool preview : {false, true}) {
        for (bool landscape : {false, true}) {
          SCOPED_TRACE(std::string(c.what) + (compress ? " compressed" : "") +
                       (preview ? " with preview" : "") + (landscape ? " landscape" : ""));
          EpsOptions o = OneToOne(p);
          o.compress = compress;
          o.preview = preview;
          o.landscape = landscape;
          test::RgbImage page;
          if (!Render(Write(p, o), page)) continue;
          // Any other page size would make the crop offsets below wrong.
          ASSERT_EQ(page.width, 612);
          ASSERT_EQ(page.height, 792);
          // Portrait: one inch from the left and the top. Landscape: the picture turned
          // counter-clockwise, one inch from the page's left (its base margin) and bottom (its
          // left margin).
          test::RgbImage got = landscape ? Crop(page, 72, 792 - 72 - p.width, p.height, p.width)
                                         : Crop(page, 72, 72, p.width, p.height);
          // The landscape crop starts 792 - 72 - width rows down and is height wide and width
          // tall.
          const test::RgbImage want = landscape ? TurnCounterClockwise(expected) : expected;
          std::string where;
          EXPECT_EQ(test::CountDifferentPixels(got, want, &where), 0) << where;
        }
      }
    }
  }
}

TEST_F(EpsWriterTest, ColorImageDefinitionDrawsGreyWhereColorImageIsMissing) {
  PIXAVUE_REQUIRE_TOOL("gs");
  TestPicture p = Bands(30, 12, 40, false);
  for (bool compress : {false, true}) {
    EpsOptions o = OneToOne(p);
    o.compress = compress;
    std::string path = Write(p, o);
    // Make the test ask for an operator no interpreter has, so that the file's own definition
    // of colorimage is used.
    std::string text = ReadText(path);
    size_t at = text.find("/colorimage where");
    ASSERT_NE(at, std::string::npos);
    // 17 is the length of /colorimage where.
    text.replace(at, 17, "/nosuchoperator99 where");
    ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
    test::RgbImage page;
    if (!Render(path, page)) continue;
    test::RgbImage got = Crop(page, 72, 72, p.width, p.height);
    test::RgbImage want =
        test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
    for (size_t i = 0; i < want.rgb.size(); i += 3) {
      // Expected grey weighs red, green and blue 20, 32 and 12 out of 64, with integer rounding
      // down; pure red 255 gives 79.
      uint8_t g = static_cast<uint8_t>((20 * want.rgb[i] + 32 * want.rgb[i + 1] + 12 * want.rgb[i + 2]) / 64);
      want.rgb[i] = want.rgb[i + 1] = want.rgb[i + 2] = g;
    }
    std::string where;
    EXPECT_EQ(test::CountDifferentPixels(got, want, &where), 0) << compress << " " << where;
  }
}

TEST_F(EpsWriterTest, BoundingBoxEnclosesWhatIsDrawn) {
  PIXAVUE_REQUIRE_TOOL("gs");
  TestPicture p = Bands(64, 48, 16, false);
  for (bool landscape : {false, true}) {
    EpsOptions o;
    o.imageWidth = 4.444;
    o.imageHeight = 3.333;
    o.left = landscape ? 3.278 : 2.028;
    o.base = landscape ? 2.583 : 3.833;
    o.landscape = landscape;
    // ComputeEpsGeometry gives the box the header must carry; the margins and sizes are chosen so
    // that it is not a whole number of inches.
    const EpsGeometry g = ComputeEpsGeometry(o);
    std::string path = Write(p, o);
    std::string header = "%%BoundingBox: " + std::to_string(g.boxX1) + " " +
                         std::to_string(g.boxY1) + " " + std::to_string(g.boxX2) + " " +
                         std::to_string(g.boxY2) + "\r\n";
    EXPECT_NE(ReadText(path).find(header), std::string::npos) << landscape;
    EXPECT_EQ(ReadText(path).find("90 rotate 0 -792 translate") != std::string::npos, landscape);
    // The bbox device measures what is actually drawn and reports it on standard error, which
    // RunShell returns.
    std::string out = RunShell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + path);
    double x1, y1, x2, y2;
    size_t at = out.find("%%HiResBoundingBox:");
    ASSERT_NE(at, std::string::npos) << out;
    // %%%% in the format matches a literal %%.
    ASSERT_EQ(std::sscanf(out.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x1, &y1,
                          &x2, &y2),
              4);
    // Half a point allows for rounding between the drawn edges and the whole-number box in the
    // header.
    EXPECT_NEAR(x1, g.boxX1, 0.5) << landscape;
    EXPECT_NEAR(y1, g.boxY1, 0.5) << landscape;
    EXPECT_NEAR(x2, g.boxX2, 0.5) << landscape;
    EXPECT_NEAR(y2, g.boxY2, 0.5) << landscape;
  }
}

TEST_F(EpsWriterTest, FailuresAreReportedAndLeaveNoFile) {
  TestPicture p = Bands(8, 8, 4, false);
  std::string missing = dir_.File("no/such/folder/out.eps");
  EXPECT_EQ(writePS(missing, p.pixels.data(), p.width, p.height, p.red, p.green, p.blue,
                    p.colorCount, OneToOne(p)),
            kWriteOpenFailed);
  // Opening fails before anything is written, so no file must exist.
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Each failed write is expected to add one message under this title, naming the problem and the
  // path.
  auto texts = MessageTexts("Save File Error");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("Couldn't open EPS file."), std::string::npos);
  EXPECT_NE(texts[0].find(missing), std::string::npos);

  std::string full = test::DeviceForTest(dir_.path(), "full");
  // DeviceForTest returns an empty string when no full device can be set up here.
  if (full.empty()) GTEST_SKIP() << "no full device";
  EXPECT_EQ(writePS(full, p.pixels.data(), p.width, p.height, p.red, p.green, p.blue,
                    p.colorCount, OneToOne(p)),
            kWriteFailed);
  texts = MessageTexts("Save File Error");
  ASSERT_EQ(texts.size(), 2u);
  // The second message carries the text of the system error for a full device.
  EXPECT_NE(texts[1].find("No space left on device"), std::string::npos);
  // Nothing else was left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".pixavue-"), std::string::npos);
}

}  // namespace
}  // namespace pixavue
