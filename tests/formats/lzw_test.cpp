// The GIF LZW encoder: its output must stay byte for byte that of the hash encoder it replaced
// (tests/formats/gif_lzw_reference.h), including where the hash's rule for the string (0, 0)
// makes the output differ from plain LZW. Compared on a table of made pictures (every code size,
// photo-like, flat, noisy, 1 pixel to 3 million) and on every GIF of the test pictures.
#include "formats/lzw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/gif_reader.h"
#include "formats/gif_lzw_reference.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

// The encoder's output; the child-table encoder, used from 2^18 pixels on, must give the same
// bytes at every size.
Bytes Encode(const Bytes& pixels, const uint8_t map[256], int minCodeSize) {
  Bytes file, childTable;
  EXPECT_TRUE(EncodeGifLzw(pixels.data(), pixels.size(), map, minCodeSize, test::AppendBytes, &file));
  EXPECT_TRUE(EncodeGifLzwChildTable(pixels.data(), pixels.size(), map, minCodeSize, test::AppendBytes,
                                     &childTable));
  EXPECT_TRUE(childTable == file);
  return file;
}

struct Made {
  const char* kind;
  int minCodeSize;
  size_t size;
};

// Index values below 2^minCodeSize; `kind` chooses the texture.
Bytes MakePixels(const Made& m, unsigned seed) {
  const int colors = 1 << m.minCodeSize;
  const std::string kind = m.kind;
  std::mt19937 rng(seed);
  Bytes v(m.size);
  const size_t width = 997;  // not a power of two: rows drift against the code table
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t x = i % width, y = i / width;
    int value = 0;
    if (kind == "photo") {
      value = static_cast<int>((x * 3 + y * 2) / 7 + rng() % 4);
    } else if (kind == "noise") {
      value = static_cast<int>(rng());
    } else if (kind == "zeros") {  // mostly index 0 with specks: (0, 0) is added after every clear
      value = rng() % 9 == 0 ? static_cast<int>(rng()) : 0;
    } else if (kind == "lowzeros") {  // few colours, index 0 common
      value = static_cast<int>(rng() % 3 == 0 ? 0 : rng() % 5);
    } else if (kind == "runs") {
      value = static_cast<int>((x / 13 + y / 7) % 11 == 0 ? 0 : (x / 5) ^ (y / 3));
    } else {  // "flat"
      value = static_cast<int>(x / 200 + y / 150);
    }
    v[i] = static_cast<uint8_t>(value & (colors - 1));
  }
  return v;
}

TEST(GifLzwTest, SameBytesAsTheHashEncoderOnMadePictures) {
  uint8_t identity[256], reversed[256];
  for (int i = 0; i < 256; ++i) {
    identity[i] = static_cast<uint8_t>(i);
    reversed[i] = static_cast<uint8_t>(255 - i);
  }
  std::vector<Made> table;
  for (const char* kind : {"photo", "noise", "zeros", "lowzeros", "runs", "flat"})
    for (int bits = 2; bits <= 8; ++bits)
      for (size_t size : {size_t{1}, size_t{2}, size_t{5000}, size_t{300000}})
        table.push_back({kind, bits, size});
  for (const char* kind : {"photo", "zeros", "lowzeros"}) table.push_back({kind, 8, 3000000});

  int differFromPlainLzw = 0;
  for (const Made& m : table) {
    for (unsigned seed : {1u, 2u}) {
      const Bytes pixels = MakePixels(m, seed);
      // The map sends pixel values to indices: with `reversed` the most common value is no longer 0.
      for (const uint8_t* map : {identity, reversed}) {
        if (map == reversed && m.minCodeSize != 8) continue;
        SCOPED_TRACE(std::string(m.kind) + " bits " + std::to_string(m.minCodeSize) + " size " +
                     std::to_string(m.size) + " seed " + std::to_string(seed) +
                     (map == reversed ? " reversed" : ""));
        const Bytes expected = test::EncodeGifLzwReference(pixels.data(), pixels.size(), map, m.minCodeSize);
        const Bytes got = Encode(pixels, map, m.minCodeSize);
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_TRUE(got == expected) << "first difference at byte "
                                     << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
        if (expected != test::EncodeGifLzwReference(pixels.data(), pixels.size(), map, m.minCodeSize, false))
          ++differFromPlainLzw;
      }
    }
  }
  // The table must reach the (0, 0) rule often, or it would not show that it is kept.
  EXPECT_GE(differFromPlainLzw, 20);
}

TEST(GifLzwTest, SameBytesAsTheHashEncoderOnEveryTestGif) {
  g_warnings = false;
  Settings options;
  options.showLoadProgress = 0;
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  int pictures = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::TestDataPath(""))) {
    if (entry.path().extension() != ".gif") continue;
    int32_t w = 0, h = 0, colors = 0;
    uint8_t r[256], g[256], b[256];
    PictureInfo info = {};
    Block pixels = LoadGIF(entry.path().c_str(), &w, &h, r, g, b, &colors, &info, options);
    if (!pixels) continue;
    SCOPED_TRACE(entry.path().string());
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    const Bytes picture(pixels.data(), pixels.data() + count);
    int bits = 2;
    while ((1 << bits) < colors) ++bits;
    Bytes masked = picture;
    for (auto& p : masked) p = static_cast<uint8_t>(p & ((1 << bits) - 1));
    for (int minCodeSize : {bits, 8}) {
      const Bytes& in = minCodeSize == 8 ? picture : masked;
      EXPECT_TRUE(Encode(in, identity, minCodeSize) ==
                  test::EncodeGifLzwReference(in.data(), in.size(), identity, minCodeSize));
    }
    ++pictures;
  }
  EXPECT_GE(pictures, 10);
}

TEST(GifLzwTest, StopsWhenTheWriterRefuses) {
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  const Bytes pixels = MakePixels({"noise", 8, 100000}, 3);
  int calls = 0;
  auto refuseSecond = [](void* context, const uint8_t*, size_t) { return ++*static_cast<int*>(context) < 2; };
  EXPECT_FALSE(EncodeGifLzw(pixels.data(), pixels.size(), identity, 8, refuseSecond, &calls));
  EXPECT_EQ(calls, 2);  // nothing more is offered after the refusal
  calls = 0;
  EXPECT_FALSE(EncodeGifLzwChildTable(pixels.data(), pixels.size(), identity, 8, refuseSecond, &calls));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace pixavue
