// The GIF LZW encoder against its first version (support/lzw_reference.h): the same bytes for
// random, photo-like, flat and zero-heavy pictures from 1 x 1 to 2000 x 1500, at every code size,
// through table resets, and where the hash loses the string of key 0.
#include "formats/lzw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/lzw_reference.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

bool Collect(void* context, const uint8_t* bytes, size_t size) {
  static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
  return true;
}

struct Random {
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

enum class Kind { kRandom, kPhoto, kFlat, kZeroHeavy, kStripes };

// Pixel values below 2^bits.
Bytes MakePicture(Kind kind, int w, int h, int bits, uint32_t seed) {
  Bytes px(static_cast<size_t>(w) * h);
  Random rnd{seed};
  const int levels = 1 << bits;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int v = 0;
      switch (kind) {
        case Kind::kRandom:
          v = static_cast<int>(rnd.Next() % levels);
          break;
        case Kind::kPhoto: {
          const int smooth = (x * 3 + y * 2) * levels / (3 * w + 2 * h);
          v = smooth + static_cast<int>(rnd.Next() % 3) - 1;
          break;
        }
        case Kind::kFlat:
          v = (x / 97 + y / 61) % 3 == 0 ? 0 : (levels - 1) & 5;
          break;
        case Kind::kZeroHeavy:
          v = rnd.Next() % 2 ? 0 : static_cast<int>(rnd.Next() % levels);
          break;
        case Kind::kStripes:
          v = (x + y * 7) % levels;
          break;
      }
      px[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::clamp(v, 0, levels - 1));
    }
  }
  return px;
}

struct Encoded {
  Bytes fast, reference;
  int64_t keyZeroLost = 0;
};

Encoded EncodeBoth(const Bytes& px, const uint8_t map[256], int minCodeSize) {
  Encoded e;
  EXPECT_TRUE(EncodeGifLzw(px.data(), px.size(), map, minCodeSize, Collect, &e.fast));
  EXPECT_TRUE(test::ReferenceEncodeGifLzw(px.data(), px.size(), map, minCodeSize, Collect,
                                          &e.reference, &e.keyZeroLost));
  return e;
}

const uint8_t* Identity() {
  static uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  return map;
}

TEST(LzwEncoderTest, SameBytesAsTheHashEncoderOnATableOfPictures) {
  struct Case {
    Kind kind;
    int w, h;
    int bits;  // pixel values below 2^bits; the minimum code size is at least 2
  };
  std::vector<Case> cases;
  for (int bits = 1; bits <= 8; ++bits) {
    for (Kind kind : {Kind::kRandom, Kind::kPhoto, Kind::kZeroHeavy, Kind::kStripes})
      cases.push_back({kind, 640, 480, bits});
    cases.push_back({Kind::kRandom, 1, 1, bits});
    cases.push_back({Kind::kZeroHeavy, 2, 1, bits});
    cases.push_back({Kind::kPhoto, 17, 13, bits});
  }
  for (Kind kind : {Kind::kRandom, Kind::kPhoto, Kind::kFlat, Kind::kZeroHeavy})
    cases.push_back({kind, 2000, 1500, 8});
  cases.push_back({Kind::kZeroHeavy, 2000, 1500, 4});
  cases.push_back({Kind::kRandom, 2000, 1500, 1});

  int64_t keyZeroLost = 0;
  int withTheQuirk = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ", " << c.w << " x "
                                    << c.h << ", " << c.bits << " bits");
    const Bytes px = MakePicture(c.kind, c.w, c.h, c.bits, 12345u + c.w + c.bits);
    const Encoded e = EncodeBoth(px, Identity(), std::max(c.bits, 2));
    ASSERT_EQ(e.fast.size(), e.reference.size());
    ASSERT_TRUE(e.fast == e.reference);
    keyZeroLost += e.keyZeroLost;
    withTheQuirk += e.keyZeroLost > 0;
  }
  // The table holds pictures where the hash stores over the string of key 0.
  EXPECT_GT(withTheQuirk, 5);
  EXPECT_GT(keyZeroLost, 100);
}

// Many small pictures of random sizes, value ranges and maps (a merge map sends several values
// to one code, as the GIF writer's does).
TEST(LzwEncoderTest, SameBytesOnRandomSmallPicturesAndMaps) {
  Random rnd{777};
  int64_t keyZeroLost = 0;
  for (int round = 0; round < 300; ++round) {
    const int bits = 1 + static_cast<int>(rnd.Next() % 8);
    const int w = 1 + static_cast<int>(rnd.Next() % 160), h = 1 + static_cast<int>(rnd.Next() % 120);
    const Kind kind = static_cast<Kind>(rnd.Next() % 5);
    const Bytes px = MakePicture(kind, w, h, 8, rnd.Next());
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(rnd.Next() % 3 == 0 ? 0 : rnd.Next() % (1u << bits));
    SCOPED_TRACE(testing::Message() << "round " << round);
    const Encoded e = EncodeBoth(px, map, std::max(bits, 2));
    ASSERT_TRUE(e.fast == e.reference);
    keyZeroLost += e.keyZeroLost;
  }
  EXPECT_GT(keyZeroLost, 0);
}

// A writer that stops makes both encoders stop (no further calls); the fast one reports it.
TEST(LzwEncoderTest, StopsWhenTheWriterStops) {
  const Bytes px = MakePicture(Kind::kRandom, 300, 200, 8, 5);
  struct Sink {
    int calls = 0;
  } sink;
  auto stopAtThird = [](void* context, const uint8_t*, size_t) {
    return ++static_cast<Sink*>(context)->calls < 3;
  };
  bool noMemory = true;
  EXPECT_FALSE(EncodeGifLzw(px.data(), px.size(), Identity(), 8, stopAtThird, &sink, &noMemory));
  EXPECT_FALSE(noMemory);
  EXPECT_EQ(sink.calls, 3);
}

}  // namespace
}  // namespace pixavue
