/*
 * Checks the in-place mirror and quarter-turn routines on small pictures whose bytes count up from
 * zero, so each expected vector shows where every source pixel ended up. Rows are stored bottom
 * row first. FlipPicture's last argument 1 swaps whole rows and 0 reverses each row.
 * RotatePicture's last argument 0 turns clockwise and 1 counter-clockwise, and it swaps the width
 * and height passed by reference. Round trips (two flips, a turn and its reverse, four turns)
 * cover odd and even sizes.
 */
#include "transform/flip_rotate.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/test_support.h"

namespace pixavue {
namespace {

// Gets w * h bytes through CheckSwapperSpace, which must report 0, and fills them 0, 1, 2, … in
// row-major order. The largest picture here is 4 x 5 = 20 pixels, so the uint8_t values never
// wrap.
Block Counting(int32_t w, int32_t h) {
  Block b;
  EXPECT_EQ(CheckSwapperSpace(b, static_cast<size_t>(w) * h), 0);
  std::iota(b.data(), b.data() + b.size(), uint8_t{0});
  return b;
}

// Copies a block into a vector so that whole pictures compare with EXPECT_EQ and print their bytes
// on failure.
std::vector<uint8_t> Bytes(const Block& b) { return {b.data(), b.data() + b.size()}; }

TEST(FlipPicture, VerticalAndHorizontalMirrors) {
  Block b = Counting(3, 2);  // rows {0,1,2} (bottom) and {3,4,5}
  FlipPicture(b.data(), 3, 2, 1);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{3, 4, 5, 0, 1, 2}));
  FlipPicture(b.data(), 3, 2, 0);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{5, 4, 3, 2, 1, 0}));
}

TEST(FlipPicture, TwiceGivesTheStartForOddAndEvenSizes) {
  // Covers 1 x 1, a single column and a single row. With odd sizes such as 7 or 5, the middle row
  // or column maps onto itself.
  for (auto [w, h] : {std::pair{1, 1}, {1, 7}, {7, 1}, {4, 5}, {5, 4}}) {
    Block b = Counting(w, h);
    auto start = Bytes(b);
    for (int vertical : {0, 1}) {
      FlipPicture(b.data(), w, h, vertical);
      FlipPicture(b.data(), w, h, vertical);
      EXPECT_EQ(Bytes(b), start) << w << "x" << h << " vertical " << vertical;
    }
  }
  Block row = Counting(5, 1);
  FlipPicture(row.data(), 5, 1, 1);  // one row: nothing to swap
  EXPECT_EQ(Bytes(row), Bytes(Counting(5, 1)));
}

TEST(RotatePicture, QuarterTurnsMoveEveryPixelWhereExpected) {
  // 3 x 2, bottom row first:  row 1: 3 4 5
  //                           row 0: 0 1 2
  Block b = Counting(3, 2);
  int32_t w = 3, h = 2;
  // Trace for the new 2 x 3 picture: pixel 2 at (2, 0) goes to (0, 0) and pixel 5 at (2, 1) goes
  // to (1, 0), so the new bottom row is 2, 5.
  ASSERT_EQ(RotatePicture(b, w, h, 0), 0);  // clockwise: (x, y) -> (y, 2 - x)
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{2, 5, 1, 4, 0, 3}));
  ASSERT_EQ(RotatePicture(b, w, h, 1), 0);  // and back
  EXPECT_EQ(Bytes(b), Bytes(Counting(3, 2)));
  // Trace: pixel 3 at (0, 1) goes to (0, 0) and pixel 0 at (0, 0) goes to (1, 0), so the new
  // bottom row is 3, 0.
  ASSERT_EQ(RotatePicture(b, w, h, 1), 0);  // counter-clockwise: (x, y) -> (1 - y, x)
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{3, 0, 4, 1, 5, 2}));
}

TEST(RotatePicture, FourTurnsGiveTheStart) {
  Block b = Counting(5, 3);
  int32_t w = 5, h = 3;
  // Each clockwise turn swaps the sides, 5 x 3 to 3 x 5 and back, so after four turns both sizes
  // and bytes must match the start.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(RotatePicture(b, w, h, 0), 0);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(Bytes(b), Bytes(Counting(5, 3)));
}

}  // namespace
}  // namespace pixavue
