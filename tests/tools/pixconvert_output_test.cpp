// pixconvert's output files, byte for byte: every format word on photo-like, flat and grey
// pictures from 1 x 1 to 2000 x 1500 (read from PPM, PGM and JPEG files), and the colour choices
// on a few of them. Speed work on allocation, reading, the GIF encoder and the save path must
// leave every file exactly as it was; the table below holds the FNV-1a hash of each file.
//
// The hashes were produced by the program as it was before that work (commit 4a164cc, built
// with -DCMAKE_BUILD_TYPE=Release), by running this test with
//   PIXAVUE_PIXCONVERT=<that build>/pixconvert PIXAVUE_PRINT_OUTPUT_HASHES=1
// which converts the same generated inputs with the named program and prints the table.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace pixavue {
namespace {

// Small deterministic generator (xorshift32): the inputs are the same on every machine.
struct Random {
  // The whole generator state. It must start non-zero, because xorshift maps zero to zero forever;
  // the seeds used below are 3, 7 and 11.
  uint32_t state;
  uint32_t Next() {
    // Three xorshift steps (13, 17, 5) update state in place, and the new state is also the
    // returned number.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// Saturates to a byte: -7 gives 0, 300 gives 255.
uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A photo-like picture in integers only: gradients, two discs, a band of stripes and noise.
std::vector<uint8_t> PhotoRgb(int w, int h, uint32_t seed) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  Random rnd{seed};
  // The +1 keeps r2 at least 1 for pictures narrower than 4, where w/4 is 0, so the divisions by
  // r2 below never divide by zero and the disc still holds its centre pixel.
  const int cx = w / 3, cy = h / 2, r2 = (w / 4) * (w / 4) + 1;
  // The second disc sits two thirds across and a third down, with radius h/5; its +1 likewise
  // keeps the centre pixel inside on tiny pictures.
  const int dx = 2 * w / 3, dy = h / 3, d2 = (h / 5) * (h / 5) + 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Integer gradients: for w = 61, x = 30 gives r = 30 x 255 / 61 = 125.
      int r = x * 255 / w, g = y * 255 / h, b = (x + y) * 255 / (w + h);
      const int e2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (e2 < r2) {
        // Inside the first disc, red falls and blue rises with distance from the centre.
        r = 230 - e2 * 120 / r2;
        g = g / 2 + 40;
        b = 60 + e2 * 100 / r2;
      }
      if ((x - dx) * (x - dx) + (y - dy) * (y - dy) < d2) {
        r /= 3;
        g = 200 - g / 4;
        b = 255 - b / 2;
      }
      // Blue stripes five pixels wide in the bottom quarter, on columns where x/5 is even.
      if (y > h * 3 / 4 && (x / 5) % 2 == 0) b += 50;
      // Noise runs from -12 to 12. There is exactly one Next per pixel in row order, so the noise
      // depends on seed, width and height. For a 1 x 1 picture both discs contain (0,0), giving r
      // = 230 / 3 = 76, g = 200 - 40 / 4 = 190, b = 255 - 60 / 2 = 225 before noise.
      const int noise = static_cast<int>(rnd.Next() % 25) - 12;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = Clamp(r + noise);
      p[1] = Clamp(g + noise / 2);
      // Blue takes the noise with the opposite sign and green takes half of it; all three are
      // clamped.
      p[2] = Clamp(b - noise);
    }
  }
  return rgb;
}

// A flat picture: blocks of seven colours, a few thin lines, large areas of one colour.
std::vector<uint8_t> FlatRgb(int w, int h) {
  static const uint8_t kColours[7][3] = {{0, 0, 0},     {255, 255, 255}, {200, 30, 30}, {30, 160, 60},
                                         {20, 40, 200}, {250, 220, 0},   {128, 128, 128}};
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  // Block size is a fifth of the width and a quarter of the height, plus 1, so the divisors stay
  // non-zero below 5 x 4.
  const int bw = w / 5 + 1, bh = h / 4 + 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Each row of blocks shifts the colour by three: in 64 x 48 (blocks 13 x 13), pixel (20,15)
      // gets (1 + 3) % 7 = 4, the blue entry.
      int c = (x / bw + (y / bh) * 3) % 7;
      // White lines on columns 3, 100, ... and rows 7, 96, ...; a picture smaller than 4 x 8 has
      // none.
      if (x % 97 == 3 || y % 89 == 7) c = 1;
      // Applied last, so the bottom-right quarter is black even where lines cross it. A 1 x 1
      // picture is black through block index 0 instead.
      if (x > w / 2 && y > h / 2) c = 0;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      for (int k = 0; k < 3; ++k) p[k] = kColours[c][k];
    }
  }
  return rgb;
}

bool WritePnm(const std::string& path, int w, int h, const std::vector<uint8_t>& samples,
              bool grey) {
  std::ofstream out(path, std::ios::binary);
  // P5 for one grey sample per pixel, P6 for RGB. samples must hold w x h or w x h x 3 bytes, and
  // maxval is always 255.
  out << (grey ? "P5\n" : "P6\n") << w << " " << h << "\n255\n";
  out.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(samples.size()));
  return static_cast<bool>(out);
}

// A 24-bit JPEG written directly with libjpeg (integer DCT, quality 90).
bool WriteJpeg(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // The slow integer DCT is set explicitly after jpeg_set_defaults, so the input file does not
  // depend on the library's default method.
  cinfo.dct_method = JDCT_ISLOW;
  // Quality 90 with baseline forced. jpeg_start_compress with TRUE writes a complete set of
  // tables.
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // next_scanline counts the rows already written, so each pass hands libjpeg the next row of
    // rgb.
    JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(cinfo.next_scanline) * w * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Success also depends on fclose, so a write failure that only shows on flushing is reported.
  return std::fclose(f) == 0;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  // Standard 64-bit FNV-1a: each byte is xored in, then the hash is multiplied by the FNV prime.
  // Empty input, such as a missing output file, returns the offset basis unchanged.
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Eighteen format words, each passed to pixconvert as its third argument after the input and
// output paths.
constexpr const char* kWords[] = {
    "gif",       "jpeg",      "os2",           "os2_rle",  "windoze",   "windoze_rle",
    "tiff_none", "tiff_lzw",  "tiff_packbits", "tiff_fax3", "tiff_fax4", "x11",
    "sun",       "targa",     "targa_rle",     "pbm_ascii", "pbm_raw",   "pcx"};

struct Conversion {
  std::string input;   // file name in the scratch folder
  std::string word;
  std::string extra;   // further options
  // The lookup key for kExpected, such as "photo_61x47.ppm gif" or, with options, "photo_61x47.ppm
  // gif --colors gray". The single spaces must match the table exactly.
  std::string Key() const { return input + " " + word + (extra.empty() ? "" : " " + extra); }
};

// FNV-1a of every output, by "input word [options]".
const std::map<std::string, uint64_t> kExpected = {
    {"photo_1x1.ppm gif", 0x7efee38fe8df5deaull},
    {"photo_1x1.ppm jpeg", 0x736ffd29505bb80cull},
    {"photo_1x1.ppm os2", 0xc356e7c71f41ddc9ull},
    {"photo_1x1.ppm os2_rle", 0xc356e7c71f41ddc9ull},
    {"photo_1x1.ppm windoze", 0x3454840dcd30cf18ull},
    {"photo_1x1.ppm windoze_rle", 0x3454840dcd30cf18ull},
    {"photo_1x1.ppm tiff_none", 0xaf17ec7fb0b62fbbull},
    {"photo_1x1.ppm tiff_lzw", 0x0e96a806cc27d6b2ull},
    {"photo_1x1.ppm tiff_packbits", 0xa36957ada895f92eull},
    {"photo_1x1.ppm tiff_fax3", 0x36665f275be13280ull},
    {"photo_1x1.ppm tiff_fax4", 0x08dcc20c02448b51ull},
    {"photo_1x1.ppm x11", 0x4accf1c3ae60d0caull},
    {"photo_1x1.ppm sun", 0x353262adb94edc41ull},
    {"photo_1x1.ppm targa", 0xe28c21bf1899fcd6ull},
    {"photo_1x1.ppm targa_rle", 0x8f554fe5d7fd19b8ull},
    {"photo_1x1.ppm pbm_ascii", 0x5c8ffe07e94cf33eull},
    {"photo_1x1.ppm pbm_raw", 0x4e8ebb8062223a8dull},
    {"photo_1x1.ppm pcx", 0xa3de865e44278153ull},
    {"photo_3x2.ppm gif", 0x1e99574488b393c7ull},
    {"photo_3x2.ppm jpeg", 0x187fb0437f27ae1dull},
    {"photo_3x2.ppm os2", 0x184d4500169ac389ull},
    {"photo_3x2.ppm os2_rle", 0x6fc219a4aadce830ull},
    {"photo_3x2.ppm windoze", 0x9c1f6d343a5a867full},
    {"photo_3x2.ppm windoze_rle", 0x5e1bd3b5f8de4eeeull},
    {"photo_3x2.ppm tiff_none", 0xfb3867986598c8b9ull},
    {"photo_3x2.ppm tiff_lzw", 0x9b07af76ecd8f531ull},
    {"photo_3x2.ppm tiff_packbits", 0x020385eced382f97ull},
    {"photo_3x2.ppm tiff_fax3", 0x85a08e8af2eb3ed4ull},
    {"photo_3x2.ppm tiff_fax4", 0xa99f0a2cf8501535ull},
    {"photo_3x2.ppm x11", 0x8b1a93bb3cc29bc1ull},
    {"photo_3x2.ppm sun", 0x8717678339ef6e4bull},
    {"photo_3x2.ppm targa", 0x9e622a75866d360aull},
    {"photo_3x2.ppm targa_rle", 0x8827772129c7a4b6ull},
    {"photo_3x2.ppm pbm_ascii", 0x95520d6a1c19d257ull},
    {"photo_3x2.ppm pbm_raw", 0x1b8357ca55fb7b29ull},
    {"photo_3x2.ppm pcx", 0xe22ab2c55bc34464ull},
    {"photo_61x47.ppm gif", 0x8693b753fe8af0b6ull},
    {"photo_61x47.ppm jpeg", 0x34f647027c7dc440ull},
    {"photo_61x47.ppm os2", 0x48829329881a18fdull},
    {"photo_61x47.ppm os2_rle", 0xde6c7ac52bdbd826ull},
    {"photo_61x47.ppm windoze", 0xc81320abd92b84d8ull},
    {"photo_61x47.ppm windoze_rle", 0x22b451a102da0f2aull},
    {"photo_61x47.ppm tiff_none", 0x83ca6d612e5e1a3cull},
    {"photo_61x47.ppm tiff_lzw", 0x4288a96c20c8cebfull},
    {"photo_61x47.ppm tiff_packbits", 0x70deadbf6604236dull},
    {"photo_61x47.ppm tiff_fax3", 0xdda3966a055d6061ull},
    {"photo_61x47.ppm tiff_fax4", 0x656ace76078d699full},
    {"photo_61x47.ppm x11", 0x5663c47c1c12f8b6ull},
    {"photo_61x47.ppm sun", 0x618ba05209737231ull},
    {"photo_61x47.ppm targa", 0x64f189221f4bcef5ull},
    {"photo_61x47.ppm targa_rle", 0x287fc06efd923761ull},
    {"photo_61x47.ppm pbm_ascii", 0x532fd43b5e62c44eull},
    {"photo_61x47.ppm pbm_raw", 0x788dad7039cd2022ull},
    {"photo_61x47.ppm pcx", 0x20ca2e3df44536e4ull},
    {"photo_2000x1500.ppm gif", 0x104ce7a40a7eee4aull},
    {"photo_2000x1500.ppm jpeg", 0x2267682c478b3e5dull},
    {"photo_2000x1500.ppm os2", 0xcb137762fde66851ull},
    {"photo_2000x1500.ppm os2_rle", 0x9653a1bc1f4bc867ull},
    {"photo_2000x1500.ppm windoze", 0x0613db3607cc855cull},
    {"photo_2000x1500.ppm windoze_rle", 0x89b114b427dffe01ull},
    {"photo_2000x1500.ppm tiff_none", 0xe0c672742b388331ull},
    {"photo_2000x1500.ppm tiff_lzw", 0x42cec7a021863a0eull},
    {"photo_2000x1500.ppm tiff_packbits", 0x6c3e081c6a33fd70ull},
    {"photo_2000x1500.ppm tiff_fax3", 0xd52d02efa4765938ull},
    {"photo_2000x1500.ppm tiff_fax4", 0x7ff464e0ebf4426aull},
    {"photo_2000x1500.ppm x11", 0xd3fc36bf932fbc48ull},
    {"photo_2000x1500.ppm sun", 0x5e873ff3e6d7a1beull},
    {"photo_2000x1500.ppm targa", 0x1ac42210cea92f0bull},
    {"photo_2000x1500.ppm targa_rle", 0xc336b40c17c7d234ull},
    {"photo_2000x1500.ppm pbm_ascii", 0x129fe8d82d435217ull},
    {"photo_2000x1500.ppm pbm_raw", 0xed06c8549ae906b8ull},
    {"photo_2000x1500.ppm pcx", 0xf0cc9775908c10d8ull},
    {"flat_1x1.ppm gif", 0x7b30522d931ec827ull},
    {"flat_1x1.ppm jpeg", 0x14ef0f402264490aull},
    {"flat_1x1.ppm os2", 0x51181cdad57def4cull},
    {"flat_1x1.ppm os2_rle", 0x51181cdad57def4cull},
    {"flat_1x1.ppm windoze", 0xb283599b61f61195ull},
    {"flat_1x1.ppm windoze_rle", 0xb283599b61f61195ull},
    {"flat_1x1.ppm tiff_none", 0x76147b5553609f04ull},
    {"flat_1x1.ppm tiff_lzw", 0xd688338bb097622bull},
    {"flat_1x1.ppm tiff_packbits", 0x74c4ca8b4682cf23ull},
    {"flat_1x1.ppm tiff_fax3", 0xde4d63c02eb2fe3bull},
    {"flat_1x1.ppm tiff_fax4", 0x07eb84a4c7408376ull},
    {"flat_1x1.ppm x11", 0xdfa17dcff8a7b2eeull},
    {"flat_1x1.ppm sun", 0x353262adb94edc41ull},
    {"flat_1x1.ppm targa", 0xc369de6ec3f3d9baull},
    {"flat_1x1.ppm targa_rle", 0x811c5ea9f8db02b6ull},
    {"flat_1x1.ppm pbm_ascii", 0xdfaabe620e56c2b4ull},
    {"flat_1x1.ppm pbm_raw", 0x5e098c818ca4e516ull},
    {"flat_1x1.ppm pcx", 0x94e3880362781108ull},
    {"flat_64x48.ppm gif", 0x8ac4a45fc5b74fe8ull},
    {"flat_64x48.ppm jpeg", 0xadf4e4659904046cull},
    {"flat_64x48.ppm os2", 0x18f051ade93f668cull},
    {"flat_64x48.ppm os2_rle", 0x2f10efbf2f44c741ull},
    {"flat_64x48.ppm windoze", 0x19f1988255ba69f7ull},
    {"flat_64x48.ppm windoze_rle", 0xc9aab7da2052edceull},
    {"flat_64x48.ppm tiff_none", 0xe5a560585d45fdfcull},
    {"flat_64x48.ppm tiff_lzw", 0xb043a10c71871b72ull},
    {"flat_64x48.ppm tiff_packbits", 0xf61ba0ced7f5a3c5ull},
    {"flat_64x48.ppm tiff_fax3", 0x1befed6e265ebc94ull},
    {"flat_64x48.ppm tiff_fax4", 0x2e96e478a7339c5eull},
    {"flat_64x48.ppm x11", 0x2306d1e8b543e6ccull},
    {"flat_64x48.ppm sun", 0x1a3867e93ae035d2ull},
    {"flat_64x48.ppm targa", 0x539c5d57a0572737ull},
    {"flat_64x48.ppm targa_rle", 0x124b0c706e3a827dull},
    {"flat_64x48.ppm pbm_ascii", 0xcf6f20cff171b473ull},
    {"flat_64x48.ppm pbm_raw", 0xd51959a44174e470ull},
    {"flat_64x48.ppm pcx", 0x6c99848562411204ull},
    {"flat_2000x1500.ppm gif", 0x1d7235bd4cbf4cffull},
    {"flat_2000x1500.ppm jpeg", 0x04282a20ade3bd01ull},
    {"flat_2000x1500.ppm os2", 0x8a6b335311eb9cffull},
    {"flat_2000x1500.ppm os2_rle", 0x38ce8c0e73f329bbull},
    {"flat_2000x1500.ppm windoze", 0x109a822b4162a8dcull},
    {"flat_2000x1500.ppm windoze_rle", 0x4dd73de470ec660cull},
    {"flat_2000x1500.ppm tiff_none", 0xe6184e843d9d544dull},
    {"flat_2000x1500.ppm tiff_lzw", 0x2231dfa14ae45607ull},
    {"flat_2000x1500.ppm tiff_packbits", 0xbffaba0f14ba8df9ull},
    {"flat_2000x1500.ppm tiff_fax3", 0xa4d487d033ead201ull},
    {"flat_2000x1500.ppm tiff_fax4", 0xe1f5962583713c89ull},
    {"flat_2000x1500.ppm x11", 0x9fe92e680f3d6aa7ull},
    {"flat_2000x1500.ppm sun", 0xa71b5b325ef20a2full},
    {"flat_2000x1500.ppm targa", 0x97cc9ca4e2016d89ull},
    {"flat_2000x1500.ppm targa_rle", 0x3566c98736daf144ull},
    {"flat_2000x1500.ppm pbm_ascii", 0x8c8ba0c30ef1e8e1ull},
    {"flat_2000x1500.ppm pbm_raw", 0x143cb9c087d02c06ull},
    {"flat_2000x1500.ppm pcx", 0xa7658f4abaf753a8ull},
    {"grey_257x130.pgm gif", 0xd1ff3175a4f3b32dull},
    {"grey_257x130.pgm jpeg", 0xdd88c113b4045872ull},
    {"grey_257x130.pgm os2", 0x56679707f6a20e98ull},
    {"grey_257x130.pgm os2_rle", 0xbc0bb28b714d8d02ull},
    {"grey_257x130.pgm windoze", 0x02d7c7c77bb9e0dbull},
    {"grey_257x130.pgm windoze_rle", 0x887ba8366044b105ull},
    {"grey_257x130.pgm tiff_none", 0xab6f2fba6afa5db3ull},
    {"grey_257x130.pgm tiff_lzw", 0x9f6321f09ed65f25ull},
    {"grey_257x130.pgm tiff_packbits", 0xee0325298380bd17ull},
    {"grey_257x130.pgm tiff_fax3", 0x51c15ee8f8a5a897ull},
    {"grey_257x130.pgm tiff_fax4", 0x8a918a2ff9a49eefull},
    {"grey_257x130.pgm x11", 0x91d59f788a292b9dull},
    {"grey_257x130.pgm sun", 0x437d066b40d881a4ull},
    {"grey_257x130.pgm targa", 0x95961baa464ad8d8ull},
    {"grey_257x130.pgm targa_rle", 0x70dabf44b64deedcull},
    {"grey_257x130.pgm pbm_ascii", 0xa06677dd21475e0dull},
    {"grey_257x130.pgm pbm_raw", 0xc37dcbfbf4a3bbc6ull},
    {"grey_257x130.pgm pcx", 0xbb0f08a7ec67c6d6ull},
    {"photo_333x251.jpg gif", 0xaf5e3e1f1e37ae96ull},
    {"photo_333x251.jpg jpeg", 0xa6f1a03333dd8088ull},
    {"photo_333x251.jpg os2", 0x55c15d2ef778dc6eull},
    {"photo_333x251.jpg os2_rle", 0x4d528d788614b4cbull},
    {"photo_333x251.jpg windoze", 0x46c256a8e9550ef1ull},
    {"photo_333x251.jpg windoze_rle", 0x08a1e222915940dcull},
    {"photo_333x251.jpg tiff_none", 0xdd2f354fe7c37fbcull},
    {"photo_333x251.jpg tiff_lzw", 0x5c193c1e8cc0e4a2ull},
    {"photo_333x251.jpg tiff_packbits", 0x9e94da359893b020ull},
    {"photo_333x251.jpg tiff_fax3", 0xc0bd5e2555b4748eull},
    {"photo_333x251.jpg tiff_fax4", 0x82e5a589483388a0ull},
    {"photo_333x251.jpg x11", 0x2ae348227b2854c2ull},
    {"photo_333x251.jpg sun", 0x2e6dc893090cfe85ull},
    {"photo_333x251.jpg targa", 0xcaf465e26a9eb8aeull},
    {"photo_333x251.jpg targa_rle", 0x4b40a29d7e7462aeull},
    {"photo_333x251.jpg pbm_ascii", 0xb2c65c4a6db85dcfull},
    {"photo_333x251.jpg pbm_raw", 0xb4849de9e38c29f7ull},
    {"photo_333x251.jpg pcx", 0xe9fd857040f30d7cull},
    {"photo_2000x1500.jpg gif", 0xa52a3db7578b73a9ull},
    {"photo_2000x1500.jpg jpeg", 0xa6fb0013ca5610eeull},
    {"photo_2000x1500.jpg os2", 0x001801267b4af120ull},
    {"photo_2000x1500.jpg os2_rle", 0x206285daddba7d7dull},
    {"photo_2000x1500.jpg windoze", 0x4ddcf554ac322d54ull},
    {"photo_2000x1500.jpg windoze_rle", 0x1ff37f1f172508bdull},
    {"photo_2000x1500.jpg tiff_none", 0x5125d25fd8a56d33ull},
    {"photo_2000x1500.jpg tiff_lzw", 0xa3611117b20dae5dull},
    {"photo_2000x1500.jpg tiff_packbits", 0xfedb9d32719ad528ull},
    {"photo_2000x1500.jpg tiff_fax3", 0xe46ff24e44254746ull},
    {"photo_2000x1500.jpg tiff_fax4", 0x83f647460e1a18c5ull},
    {"photo_2000x1500.jpg x11", 0x78e4420efb9ab595ull},
    {"photo_2000x1500.jpg sun", 0xc52ed7551f228bf6ull},
    {"photo_2000x1500.jpg targa", 0x6ff50e3d3d7f1f95ull},
    {"photo_2000x1500.jpg targa_rle", 0x17bc304144382278ull},
    {"photo_2000x1500.jpg pbm_ascii", 0x17fd29c3f9e77b9full},
    {"photo_2000x1500.jpg pbm_raw", 0x4ef50790d6a93fe6ull},
    {"photo_2000x1500.jpg pcx", 0x0e7374177408a236ull},
    {"photo_61x47.ppm gif --colors gray", 0xb3563e62148d3b4full},
    {"photo_61x47.ppm gif --colors bw", 0x5873af397316fa6aull},
    {"photo_61x47.ppm pcx --colors gray", 0x089871174b1489f5ull},
    {"photo_61x47.ppm pcx --colors bw", 0xdca25e56335b661eull},
    {"photo_61x47.ppm targa_rle --colors gray", 0x089bc65f74d00ed1ull},
    {"photo_61x47.ppm targa_rle --colors bw", 0x9cf5edfe111f2f06ull},
    {"photo_61x47.ppm tiff_lzw --colors gray", 0x8a4805a11ab34963ull},
    {"photo_61x47.ppm tiff_lzw --colors bw", 0xc6e4c984496cfccfull},
    {"photo_2000x1500.jpg gif --colors gray", 0x3c3940618b3125d3ull},
    {"photo_2000x1500.jpg gif --colors bw", 0x3da3f117241878a6ull},
    {"photo_2000x1500.jpg pcx --colors gray", 0x34cd9068a2f9167bull},
    {"photo_2000x1500.jpg pcx --colors bw", 0xc4b7ddb74757d6e9ull},
    {"photo_2000x1500.jpg targa_rle --colors gray", 0xd484c7b771b0cfc9ull},
    {"photo_2000x1500.jpg targa_rle --colors bw", 0x18fc7b689d9e2414ull},
    {"photo_2000x1500.jpg tiff_lzw --colors gray", 0x5d30f95c2e36e834ull},
    {"photo_2000x1500.jpg tiff_lzw --colors bw", 0xe116e25b0b2fcdecull},
    {"flat_64x48.ppm gif --colors gray", 0x560c2ac4097a2e90ull},
    {"flat_64x48.ppm gif --colors bw", 0x5665e42e1ef1e22dull},
    {"flat_64x48.ppm pcx --colors gray", 0x23ea4e0e3fd0159cull},
    {"flat_64x48.ppm pcx --colors bw", 0xaf4653007c5bf6bdull},
    {"flat_64x48.ppm targa_rle --colors gray", 0x394d208a0017aae6ull},
    {"flat_64x48.ppm targa_rle --colors bw", 0x9b928f3b13b862b3ull},
    {"flat_64x48.ppm tiff_lzw --colors gray", 0x56623d815dfa76caull},
    {"flat_64x48.ppm tiff_lzw --colors bw", 0xc8f87d18e2270cd3ull},
    {"photo_333x251.jpg jpeg --quality 40", 0x97913de009e8eb24ull},
};

// Writes every input, converts each job with pixconvert on four threads and hashes each output. It
// then either prints the hash table or compares every hash and exit status with kExpected.
TEST(PixconvertOutputTest, EveryFileKeepsItsBytes) {
  test::ScratchDir dir;
  const std::string config = dir.File("config");
  // A fresh, empty settings folder; every run below starts with PIXAVUEINI pointing at it.
  ASSERT_EQ(std::system(("mkdir -p " + config).c_str()), 0);

  // The pictures.
  struct Input {
    std::string name;
    int w, h;
    char kind;  // 'p' photo, 'f' flat, 'g' grey (photo's green), 'j' photo as JPEG
  };
  // Ten inputs; the 2000 x 1500 ones give the largest output files.
  const Input kInputs[] = {
      {"photo_1x1.ppm", 1, 1, 'p'},       {"photo_3x2.ppm", 3, 2, 'p'},
      {"photo_61x47.ppm", 61, 47, 'p'},   {"photo_2000x1500.ppm", 2000, 1500, 'p'},
      {"flat_1x1.ppm", 1, 1, 'f'},        {"flat_64x48.ppm", 64, 48, 'f'},
      {"flat_2000x1500.ppm", 2000, 1500, 'f'}, {"grey_257x130.pgm", 257, 130, 'g'},
      {"photo_333x251.jpg", 333, 251, 'j'}, {"photo_2000x1500.jpg", 2000, 1500, 'j'},
  };
  // All inputs are written before any conversion starts, and a failed write stops the test before
  // pixconvert runs.
  for (const Input& in : kInputs) {
    const std::string path = dir.File(in.name);
    if (in.kind == 'f') {
      ASSERT_TRUE(WritePnm(path, in.w, in.h, FlatRgb(in.w, in.h), false));
    } else if (in.kind == 'g') {
      // The grey picture is the green channel of a photo made with seed 7. The photo PPMs use seed
      // 3 and the JPEGs seed 11, so their noise differs.
      std::vector<uint8_t> rgb = PhotoRgb(in.w, in.h, 7), grey(rgb.size() / 3);
      for (size_t i = 0; i < grey.size(); ++i) grey[i] = rgb[i * 3 + 1];
      ASSERT_TRUE(WritePnm(path, in.w, in.h, grey, true));
    } else if (in.kind == 'j') {
      ASSERT_TRUE(WriteJpeg(path, in.w, in.h, PhotoRgb(in.w, in.h, 11)));
    } else {
      ASSERT_TRUE(WritePnm(path, in.w, in.h, PhotoRgb(in.w, in.h, 3), false));
    }
  }

  std::vector<Conversion> jobs;
  for (const Input& in : kInputs)
    for (const char* word : kWords) jobs.push_back({in.name, word, ""});
  // Then 3 inputs x 4 words x 2 colour choices = 24, plus one JPEG quality run: 205 jobs in all,
  // which the size check below compares with kExpected.
  for (const char* input : {"photo_61x47.ppm", "photo_2000x1500.jpg", "flat_64x48.ppm"})
    for (const char* word : {"gif", "pcx", "targa_rle", "tiff_lzw"})
      for (const char* colors : {"--colors gray", "--colors bw"}) jobs.push_back({input, word, colors});
  jobs.push_back({"photo_333x251.jpg", "jpeg", "--quality 40"});

  const char* program = std::getenv("PIXAVUE_PIXCONVERT");
  // PIXAVUE_PIXCONVERT, when set and non-empty, names another program to convert the same inputs;
  // otherwise the one in the build folder is used.
  const std::string pixconvert =
      program && *program ? program : std::string(PIXAVUE_BINARY_DIR) + "/pixconvert";
  std::vector<uint64_t> hashes(jobs.size());
  std::vector<int> status(jobs.size(), -1);
  // Shared job counter: next++ returns the old value atomically, so each index goes to exactly one
  // thread.
  std::atomic<size_t> next{0};
  auto work = [&] {
    // i is assigned in the condition before any use; a thread stops once the counter passes the
    // last job.
    for (size_t i; (i = next++) < jobs.size();) {
      // Outputs are named by job index, so threads never write the same file.
      const std::string out = dir.File("out" + std::to_string(i));
      const std::string cmd = "PIXAVUEINI=" + config + " " + pixconvert + " " +
                              dir.File(jobs[i].input) + " " + out + " " + jobs[i].word + " " +
                              jobs[i].extra + " 2>" + out + ".err";
      const int s = std::system(cmd.c_str());
      // Anything other than a normal exit, such as a run ended by a signal, is recorded as -1.
      status[i] = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
      // Each thread writes only slot i of hashes and status, so no lock is needed. The joins below
      // make the values visible to the checks.
      hashes[i] = Fnv1a(test::ReadFileBytes(out));
      // Removed right after hashing, so the large outputs do not pile up in the scratch folder.
      std::remove(out.c_str());
    }
  };
  std::vector<std::thread> threads;
  // Four workers share the 205 jobs.
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();

  // Print mode emits each job as a table line, in job order, and returns without checking, so the
  // test passes whatever the program wrote.
  if (const char* print = std::getenv("PIXAVUE_PRINT_OUTPUT_HASHES"); print && *print == '1') {
    for (size_t i = 0; i < jobs.size(); ++i)
      std::printf("    {\"%s\", 0x%016llxull},\n", jobs[i].Key().c_str(),
                  static_cast<unsigned long long>(hashes[i]));
    return;
  }
  // Equal counts, together with every job finding its key below, mean no table entry goes
  // unchecked.
  ASSERT_EQ(kExpected.size(), jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    // Every failure below is labelled with the job's key.
    SCOPED_TRACE(jobs[i].Key());
    EXPECT_EQ(status[i], 0);
    auto it = kExpected.find(jobs[i].Key());
    // A job without a table entry stops the test, since its hash has nothing to compare with.
    ASSERT_NE(it, kExpected.end());
    EXPECT_EQ(hashes[i], it->second);
  }
}

}  // namespace
}  // namespace pixavue
