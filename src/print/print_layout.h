// Where the picture goes on the printed page: four margins and the printed size, in inches.
//
// The layout always fills the page: left + image width + right = page width and
// top + image height + base = page height ("base" is the bottom margin). When one value is
// typed in, the fixed choice of its direction decides which of the other two follows.
#pragma once

#include <cstdint>
#include <string>

namespace pixavue {

struct PrintLayout {
  double pageWidth = 0, pageHeight = 0;
  double left = 0, right = 0, top = 0, base = 0;
  double imageWidth = 0, imageHeight = 0;
};

// What stays put when a value of a direction is typed in. The numbers are the positions of the
// radio buttons, kept for the whole run.
enum HorizontalFixed : int { kFixLeft = 0, kFixRight = 1, kFixWidth = 2 };
enum VerticalFixed : int { kFixTop = 0, kFixBase = 1, kFixHeight = 2 };

// The fields of the printing dialog.
enum class LayoutField { kLeft, kRight, kWidth, kTop, kBase, kHeight };

// The letter page of EPS output, in inches (turned in landscape).
constexpr double kEpsPageWidth = 8.5;
constexpr double kEpsPageHeight = 11.0;

// The start layout of a picture of pixelWidth x pixelHeight on a page: printed at 144 pixels an
// inch across, in the picture's own proportions, centred.
PrintLayout StartLayout(double pageWidth, double pageHeight, int32_t pixelWidth,
                        int32_t pixelHeight);

// Centres the picture in both directions, keeping its printed size ("Center Image").
void CenterImage(PrintLayout& layout);

// A new page size (a printer was chosen, or EPS mode switched): stored turned when landscape is
// on and the picture centred again, when it differs from the current one. True if it changed.
bool SetPageSize(PrintLayout& layout, double width, double height, bool landscape);

// "LandScape": swaps the page's width and height and centres the picture again.
void TurnPage(PrintLayout& layout);

// Applies a value typed into a field. The field of the fixed quantity ignores typing; otherwise
// the value is taken and the free quantity of its direction follows. Refused, changing nothing:
// a negative margin, and any value that would leave a printed width or height of 0 or less.
// True when the layout changed.
bool ApplyField(PrintLayout& layout, LayoutField field, double value, int hFixed, int vFixed);

// "Restore True Aspect Ratio": keepWidth (Yes) sets the height from the width, otherwise (No)
// the width from the height; the margin that is not fixed takes up the difference.
void RestoreAspect(PrintLayout& layout, bool keepWidth, int32_t pixelWidth, int32_t pixelHeight,
                   int hFixed, int vFixed);

// How much the printed proportions differ from the picture's, in per cent:
// trunc(100 - 100 x (image width / image height) / (pixel width / pixel height)). 0 when the
// layout or the picture has no size.
int Distortion(const PrintLayout& layout, int32_t pixelWidth, int32_t pixelHeight);

// Landscape printing draws the picture turned on a portrait page: the margins turn a quarter
// (new top = left, new left = base, new base = right, new right = top) and so do the sizes.
PrintLayout QuarterTurn(const PrintLayout& layout);

// The rectangle the picture is stretched into, in 1/1440 inch with the origin at the page's lower
// left: from (trunc(1440 x left), trunc(1440 x base)) to
// (trunc(pageWidth1440 - 1440 x right), trunc(pageHeight1440 - 1440 x top)).
struct TwipRect {
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const TwipRect&) const = default;
};
TwipRect TargetRect(const PrintLayout& layout, double pageWidth1440, double pageHeight1440);

// The page size line: "%5.2f'' x %5.2f''"; a field: "%6.3f" (always with a full stop).
std::string PageSizeText(const PrintLayout& layout);
std::string FieldText(double value);
// A typed number: the decimal number at the start of the text (blanks before it allowed), 0 when
// there is none.
double ParseFieldText(const std::string& text);

}  // namespace pixavue
