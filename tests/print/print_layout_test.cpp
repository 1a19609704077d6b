/*
 * Checks the print layout functions without any dialog: a PrintLayout holds the page size and, in
 * inches, a left margin, image width and right margin across the page and a top margin, image
 * height and base margin down it. Each test builds a layout, either with StartLayout or by setting
 * the page and image sizes and calling CenterImage, then applies one change: a typed field under
 * the fixed choices, an aspect fix, a page turn or a page change. ExpectLayout then checks all six
 * quantities, and also that each row still adds up to its page side.
 */
#include "print/print_layout.h"

#include <gtest/gtest.h>

namespace pixavue {
namespace {

// The tolerance for the page sums is much tighter than the 1e-6 used for the expected values,
// because those are written out to only nine decimals.
constexpr double kEps = 1e-9;

// Compares within 1e-6 so that rounded constants like 2.027777778 match. `what` names the case in
// any failure message.
void ExpectLayout(const PrintLayout& got, double left, double right, double width, double top,
                  double base, double height, const char* what) {
  EXPECT_NEAR(got.left, left, 1e-6) << what;
  EXPECT_NEAR(got.right, right, 1e-6) << what;
  EXPECT_NEAR(got.imageWidth, width, 1e-6) << what;
  EXPECT_NEAR(got.top, top, 1e-6) << what;
  EXPECT_NEAR(got.base, base, 1e-6) << what;
  EXPECT_NEAR(got.imageHeight, height, 1e-6) << what;
  // The layout always fills the page.
  EXPECT_NEAR(got.left + got.imageWidth + got.right, got.pageWidth, kEps) << what;
  EXPECT_NEAR(got.top + got.imageHeight + got.base, got.pageHeight, kEps) << what;
}

// At 144 pixels an inch, 640 x 480 pixels print 640/144 = 4.444 by 480/144 = 3.333 inches. Centred
// on 8.5 x 11 inches, the left margin is (8.5 - 4.444) / 2 = 2.028 and the top margin is (11 -
// 3.333) / 2 = 3.833.
TEST(PrintLayoutTest, StartsAt144PixelsAnInchCentred) {
  PrintLayout l = StartLayout(8.5, 11, 640, 480);
  ExpectLayout(l, 2.027777778, 2.027777778, 4.444444444, 3.833333333, 3.833333333, 3.333333333,
               "640 x 480");
  // Field texts are six characters wide with three decimals, so a single-digit value gets a
  // leading space.
  EXPECT_EQ(FieldText(l.imageWidth), " 4.444");
  EXPECT_EQ(FieldText(l.imageHeight), " 3.333");
  // Page sides are written five wide with two decimals, so 8.5 becomes " 8.50".
  EXPECT_EQ(PageSizeText(l), " 8.50'' x 11.00''");
  EXPECT_EQ(Distortion(l, 640, 480), 0);
}

// In these cases leading spaces and a plus sign are accepted and trailing letters are ignored.
// Anything unparsable, empty or out of range reads as 0.
TEST(PrintLayoutTest, TypedNumbersAndTexts) {
  const std::pair<const char*, double> cases[] = {
      {"4.5", 4.5}, {" 3", 3}, {"+2.25", 2.25}, {"-1", -1}, {"2.5in", 2.5}, {"abc", 0}, {"", 0},
      {"1e999", 0}};
  // Uses the text as the message so a failing case names itself.
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(ParseFieldText(text), value) << text;
  EXPECT_EQ(FieldText(-0.75), "-0.750");
  EXPECT_EQ(FieldText(12.3456), "12.346");
}

// In each case one field is typed while one quantity per direction is fixed. The typed field takes
// the value and the remaining free quantity absorbs the difference, so the row still fills the
// page. For example, left 1 with the width fixed gives right = 8.5 - 1 - 4 = 3.5. Typing into the
// fixed quantity returns false.
TEST(PrintLayoutTest, TypedValuesMoveTheFreeQuantity) {
  struct Case {
    const char* what;
    LayoutField field;
    double value;
    int hFixed, vFixed;
    bool changed;
    double left, right, width, top, base, height;
  };
  // Start: 4 x 3 inches on 8.5 x 11, margins 2.25 and 4.
  const Case cases[] = {
      {"left, width fixed: right follows", LayoutField::kLeft, 1, kFixWidth, kFixTop, true, 1,
       3.5, 4, 4, 4, 3},
      {"left, right fixed: width follows", LayoutField::kLeft, 1, kFixRight, kFixTop, true, 1,
       2.25, 5.25, 4, 4, 3},
      {"left ignored while fixed", LayoutField::kLeft, 1, kFixLeft, kFixTop, false, 2.25, 2.25,
       4, 4, 4, 3},
      {"right, width fixed: left follows", LayoutField::kRight, 0.5, kFixWidth, kFixTop, true, 4,
       0.5, 4, 4, 4, 3},
      {"right, left fixed: width follows", LayoutField::kRight, 0.5, kFixLeft, kFixTop, true,
       2.25, 0.5, 5.75, 4, 4, 3},
      {"right ignored while fixed", LayoutField::kRight, 0.5, kFixRight, kFixTop, false, 2.25,
       2.25, 4, 4, 4, 3},
      {"width, left fixed: right follows", LayoutField::kWidth, 5, kFixLeft, kFixTop, true, 2.25,
       1.25, 5, 4, 4, 3},
      {"width, right fixed: left follows", LayoutField::kWidth, 5, kFixRight, kFixTop, true,
       1.25, 2.25, 5, 4, 4, 3},
      {"width ignored while fixed", LayoutField::kWidth, 5, kFixWidth, kFixTop, false, 2.25, 2.25,
       4, 4, 4, 3},
      {"top, height fixed: base follows", LayoutField::kTop, 1, kFixLeft, kFixHeight, true, 2.25,
       2.25, 4, 1, 7, 3},
      {"top, base fixed: height follows", LayoutField::kTop, 1, kFixLeft, kFixBase, true, 2.25,
       2.25, 4, 1, 4, 6},
      {"base, top fixed: height follows", LayoutField::kBase, 2, kFixLeft, kFixTop, true, 2.25,
       2.25, 4, 4, 2, 5},
      {"base, height fixed: top follows", LayoutField::kBase, 2, kFixLeft, kFixHeight, true, 2.25,
       2.25, 4, 6, 2, 3},
      {"height, top fixed: base follows", LayoutField::kHeight, 2, kFixLeft, kFixTop, true, 2.25,
       2.25, 4, 4, 5, 2},
      {"height, base fixed: top follows", LayoutField::kHeight, 2, kFixLeft, kFixBase, true,
       2.25, 2.25, 4, 5, 4, 2},
      {"height ignored while fixed", LayoutField::kHeight, 2, kFixLeft, kFixHeight, false, 2.25,
       2.25, 4, 4, 4, 3},
      // Refused: the values that would leave no picture, and negative margins.
      {"width 0", LayoutField::kWidth, 0, kFixLeft, kFixTop, false, 2.25, 2.25, 4, 4, 4, 3},
      {"height below 0", LayoutField::kHeight, -1, kFixLeft, kFixTop, false, 2.25, 2.25, 4, 4, 4,
       3},
      {"negative margin", LayoutField::kLeft, -0.5, kFixWidth, kFixTop, false, 2.25, 2.25, 4, 4,
       4, 3},
      {"margin eating the width", LayoutField::kRight, 6.25, kFixLeft, kFixTop, false, 2.25,
       2.25, 4, 4, 4, 3},
      {"margin eating the height", LayoutField::kBase, 7.5, kFixLeft, kFixTop, false, 2.25, 2.25,
       4, 4, 4, 3},
      // A free margin may go below 0: the picture then reaches past the page.
      {"wide picture, left fixed", LayoutField::kWidth, 7, kFixLeft, kFixTop, true, 2.25, -0.75,
       7, 4, 4, 3},
  };
  // Every case starts from the same centred 4 x 3 layout, so a refused or failed case cannot carry
  // over into the next one.
  for (const Case& c : cases) {
    PrintLayout l;
    l.pageWidth = 8.5;
    l.pageHeight = 11;
    l.imageWidth = 4;
    l.imageHeight = 3;
    CenterImage(l);
    // A refusal must return false and leave the start layout untouched. For example, right 6.25
    // with the left fixed would leave a width of 8.5 - 2.25 - 6.25 = 0, and base 7.5 would leave a
    // height of 11 - 4 - 7.5 = -0.5.
    EXPECT_EQ(ApplyField(l, c.field, c.value, c.hFixed, c.vFixed), c.changed) << c.what;
    ExpectLayout(l, c.left, c.right, c.width, c.top, c.base, c.height, c.what);
  }
}

// The expected distortions fit 100 x (1 - printed width/height divided by pixel width/height). For
// 4 x 4 inches against 200 x 100 pixels that is 100 x (1 - 1/2) = 50. For 3 x 2 inches it is 100 x
// (1 - 1.5/2) = 25.
TEST(PrintLayoutTest, AspectRatioAndDistortion) {
  PrintLayout l;
  l.pageWidth = 8.5;
  l.pageHeight = 11;
  l.imageWidth = 4;
  l.imageHeight = 4;
  CenterImage(l);
  // A 2:1 picture printed 4 inches wide gets 2 inches of height; the base moves (top fixed).
  EXPECT_EQ(Distortion(l, 200, 100), 50);
  // Centring 4 x 4 inches on 11 puts the top at 3.5. Keeping the 4-inch width gives a height of 4
  // x 100 / 200 = 2, so the base becomes 11 - 3.5 - 2 = 5.5.
  RestoreAspect(l, true, 200, 100, kFixLeft, kFixTop);
  ExpectLayout(l, 2.25, 2.25, 4, 3.5, 5.5, 2, "keep width, top fixed");
  EXPECT_EQ(Distortion(l, 200, 100), 0);
  // Keeping the height: 2 inches high -> 4 wide, with the right margin fixed the left follows.
  l.imageWidth = 3;
  l.left = 2.25;
  l.right = 3.25;
  // Keeping the 2-inch height gives a width of 2 x 200 / 100 = 4. With the right margin at 3.25,
  // the left becomes 8.5 - 3.25 - 4 = 1.25.
  RestoreAspect(l, false, 200, 100, kFixRight, kFixTop);
  ExpectLayout(l, 1.25, 3.25, 4, 3.5, 5.5, 2, "keep height, right fixed");
  // The picture already has a 2:1 ratio, so keeping the width changes nothing whichever margin is
  // fixed.
  RestoreAspect(l, true, 200, 100, kFixLeft, kFixBase);
  ExpectLayout(l, 1.25, 3.25, 4, 3.5, 5.5, 2, "keep width, base fixed");
  // Printed too narrow: a positive number; too wide: negative.
  l.imageWidth = 3;
  EXPECT_EQ(Distortion(l, 200, 100), 25);
  l.imageWidth = 5;
  EXPECT_EQ(Distortion(l, 200, 100), -25);
  // A zero height yields 0 instead of a division by zero.
  l.imageHeight = 0;
  EXPECT_EQ(Distortion(l, 200, 100), 0);
}

// The left margin is moved off centre first to show that TurnPage centres again rather than
// keeping it.
TEST(PrintLayoutTest, LandscapeAndPageChanges) {
  PrintLayout l = StartLayout(8.5, 11, 640, 480);
  l.left = 1;
  l.right = 8.5 - 1 - l.imageWidth;
  // On the 11 x 8.5 page the unchanged 4.444 x 3.333 picture gets left = (11 - 4.444) / 2 = 3.278
  // and top = (8.5 - 3.333) / 2 = 2.583.
  TurnPage(l);
  ExpectLayout(l, 3.277777778, 3.277777778, 4.444444444, 2.583333333, 2.583333333, 3.333333333,
               "turned");
  EXPECT_EQ(PageSizeText(l), "11.00'' x  8.50''");

  // The EPS page while landscape is on: 11 x 8.5, unchanged; a printer's A4 page turned.
  EXPECT_FALSE(SetPageSize(l, kEpsPageWidth, kEpsPageHeight, true));
  // With landscape on, a portrait A4 size is stored turned as 11.69 x 8.27. The call reports a
  // change, and the picture is centred at (11.69 - 4.444) / 2 = 3.623.
  EXPECT_TRUE(SetPageSize(l, 8.27, 11.69, true));
  EXPECT_DOUBLE_EQ(l.pageWidth, 11.69);
  EXPECT_DOUBLE_EQ(l.pageHeight, 8.27);
  EXPECT_NEAR(l.left, (11.69 - l.imageWidth) / 2, kEps);

  // Printing turns the margins a quarter: new top = left, left = base, base = right,
  // right = top; the page and the picture turn with them.
  PrintLayout m;
  m.pageWidth = 11;
  m.pageHeight = 8.5;
  m.left = 1;
  m.right = 2;
  m.top = 3;
  m.base = 0.5;
  m.imageWidth = 8;
  m.imageHeight = 5;
  // The turned layout still fills its 8.5 x 11 page: 0.5 + 5 + 3 = 8.5 across and 1 + 8 + 2 = 11
  // down.
  PrintLayout t = QuarterTurn(m);
  ExpectLayout(t, 0.5, 3, 5, 1, 2, 8, "quarter turn");
  // Its rectangle on a portrait page of 8.5 x 11 inches, in 1/1440 inch from the lower left.
  EXPECT_EQ(TargetRect(t, 8.5 * 1440, 11 * 1440), (TwipRect{720, 2880, 7920, 14400}));
}

}  // namespace
}  // namespace pixavue
