/*
 * Computes and edits where a printed picture sits on the page, in inches, and converts the layout
 * to the dialog's texts and to the 1/1440-inch target rectangle. StartLayout, SetPageSize and
 * TurnPage all end in CenterImage, so each leaves margins and size summing to the page; ApplyField
 * and RestoreAspect keep that sum by deriving the free quantity from the page size. QuarterTurn
 * and TargetRect serve the print job; the text helpers serve the dialog's fields.
 */
#include "print/print_layout.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace pixavue {

PrintLayout StartLayout(double pageWidth, double pageHeight, int32_t pixelWidth,
                        int32_t pixelHeight) {
  PrintLayout layout;
  layout.pageWidth = pageWidth;
  layout.pageHeight = pageHeight;
  if (pixelWidth > 0 && pixelHeight > 0) {
    // At 144 pixels an inch a 720 x 480 picture prints 5 x 3.333 inches; on an 8.5 x 11 page
    // CenterImage then gives left = right = 1.75 and top = base = 3.833. A picture without pixels
    // keeps width and height 0.
    layout.imageWidth = pixelWidth / 144.0;
    layout.imageHeight = layout.imageWidth * pixelHeight / pixelWidth;
  }
  CenterImage(layout);
  return layout;
}

void CenterImage(PrintLayout& layout) {
  // Both margins of a direction get half of the space the picture leaves, so the sum rule holds
  // exactly for any page.
  layout.left = layout.right = (layout.pageWidth - layout.imageWidth) / 2;
  layout.top = layout.base = (layout.pageHeight - layout.imageHeight) / 2;
}

bool SetPageSize(PrintLayout& layout, double width, double height, bool landscape) {
  if (landscape) std::swap(width, height);
  // Exact comparison: the same size, already turned, changes nothing and keeps any margins the
  // user typed.
  if (width == layout.pageWidth && height == layout.pageHeight) return false;
  layout.pageWidth = width;
  layout.pageHeight = height;
  CenterImage(layout);
  return true;
}

void TurnPage(PrintLayout& layout) {
  std::swap(layout.pageWidth, layout.pageHeight);
  CenterImage(layout);
}

bool ApplyField(PrintLayout& layout, LayoutField field, double value, int hFixed, int vFixed) {
  // Works on a copy so that a refused value leaves `layout` untouched.
  PrintLayout next = layout;
  const double pw = layout.pageWidth, ph = layout.pageHeight;
  switch (field) {
    case LayoutField::kLeft:
      if (hFixed == kFixLeft) return false;
      next.left = value;
      // Example on an 8.5-inch page with width 5 and right 1.75: with width fixed, left 1 gives
      // right 8.5 - 1 - 5 = 2.5; with right fixed, left 1 gives width 8.5 - 1.75 - 1 = 5.75.
      if (hFixed == kFixWidth) next.right = pw - value - next.imageWidth;
      else next.imageWidth = pw - next.right - value;
      break;
    case LayoutField::kRight:
      if (hFixed == kFixRight) return false;
      next.right = value;
      if (hFixed == kFixWidth) next.left = pw - value - next.imageWidth;
      else next.imageWidth = pw - value - next.left;
      break;
    case LayoutField::kWidth:
      if (hFixed == kFixWidth) return false;
      next.imageWidth = value;
      if (hFixed == kFixRight) next.left = pw - next.right - value;
      else next.right = pw - value - next.left;
      break;
    case LayoutField::kTop:
      if (vFixed == kFixTop) return false;
      next.top = value;
      if (vFixed == kFixHeight) next.base = ph - value - next.imageHeight;
      else next.imageHeight = ph - value - next.base;
      break;
    case LayoutField::kBase:
      if (vFixed == kFixBase) return false;
      next.base = value;
      if (vFixed == kFixHeight) next.top = ph - value - next.imageHeight;
      else next.imageHeight = ph - next.top - value;
      break;
    case LayoutField::kHeight:
      if (vFixed == kFixHeight) return false;
      next.imageHeight = value;
      if (vFixed == kFixBase) next.top = ph - next.base - value;
      else next.base = ph - next.top - value;
      break;
  }
  // A typed width or height is not sign-checked here; it falls under the size test below, whose
  // negated form !(x > 0) also refuses a NaN.
  const bool margin = field != LayoutField::kWidth && field != LayoutField::kHeight;
  // A negative margin typed in, or a picture left without width or height, is refused (the
  // distortion would divide by the height).
  if ((margin && value < 0) || !(next.imageWidth > 0) || !(next.imageHeight > 0)) return false;
  layout = next;
  return true;
}

void RestoreAspect(PrintLayout& layout, bool keepWidth, int32_t pixelWidth, int32_t pixelHeight,
                   int hFixed, int vFixed) {
  // Without pixels there is no ratio to restore, so the layout stays as it is.
  if (pixelWidth <= 0 || pixelHeight <= 0) return;
  if (keepWidth) {
    // 720 x 480 with width 6 gives height 4. With top fixed the base takes up the change; with
    // base or height fixed the top does.
    layout.imageHeight = static_cast<double>(pixelHeight) / pixelWidth * layout.imageWidth;
    if (vFixed == kFixTop) layout.base = layout.pageHeight - layout.imageHeight - layout.top;
    else layout.top = layout.pageHeight - layout.imageHeight - layout.base;
  } else {
    layout.imageWidth = static_cast<double>(pixelWidth) / pixelHeight * layout.imageHeight;
    // With left fixed the right margin takes up the change; with right or width fixed the left one
    // does.
    if (hFixed == kFixLeft) layout.right = layout.pageWidth - layout.imageWidth - layout.left;
    else layout.left = layout.pageWidth - layout.imageWidth - layout.right;
  }
}

int Distortion(const PrintLayout& layout, int32_t pixelWidth, int32_t pixelHeight) {
  if (!(layout.imageHeight > 0) || !(layout.imageWidth > 0) || pixelWidth <= 0 || pixelHeight <= 0)
    return 0;
  const double printed = layout.imageWidth / layout.imageHeight;
  const double own = static_cast<double>(pixelWidth) / pixelHeight;
  // Example: a 720 x 480 picture printed 6 x 3.333 has ratio 1.8 against its own 1.5, so 100 - 120
  // = -20; the cast truncates toward zero.
  return static_cast<int>(100.0 - 100.0 * printed / own);
}

PrintLayout QuarterTurn(const PrintLayout& layout) {
  // Each margin moves one place round the page and the sizes swap; four turns give back the same
  // layout.
  PrintLayout turned = layout;
  turned.top = layout.left;
  turned.left = layout.base;
  turned.base = layout.right;
  turned.right = layout.top;
  turned.pageWidth = layout.pageHeight;
  turned.pageHeight = layout.pageWidth;
  turned.imageWidth = layout.imageHeight;
  turned.imageHeight = layout.imageWidth;
  return turned;
}

TwipRect TargetRect(const PrintLayout& layout, double pageWidth1440, double pageHeight1440) {
  TwipRect r;
  // y comes from base and top because the origin is the lower left. With left = right = 1.75 on an
  // 8.5-inch page (12240 twips) x runs from 2520 to 9720.
  r.x1 = static_cast<int64_t>(1440 * layout.left);
  r.y1 = static_cast<int64_t>(1440 * layout.base);
  r.x2 = static_cast<int64_t>(pageWidth1440 - 1440 * layout.right);
  r.y2 = static_cast<int64_t>(pageHeight1440 - 1440 * layout.top);
  return r;
}

namespace {

// printf's "%W.Pf", whatever the process's locale (the dialog's texts always use a full stop).
std::string Fixed(double value, int width, int decimals) {
  char digits[64];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                                    decimals);
  // A value to_chars cannot write into the buffer becomes "0", still padded below.
  std::string text = error == std::errc() ? std::string(digits, end) : std::string("0");
  // Blanks go on the left up to the width, as printf pads: PageSizeText writes 8.5 as " 8.50" and
  // FieldText writes 1.75 as " 1.750"; longer text is never cut.
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string PageSizeText(const PrintLayout& layout) {
  return Fixed(layout.pageWidth, 5, 2) + "'' x " + Fixed(layout.pageHeight, 5, 2) + "''";
}

std::string FieldText(double value) { return Fixed(value, 6, 3); }

double ParseFieldText(const std::string& text) {
  std::string_view s = text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // from_chars takes a leading minus but not a plus, hence the plus is stripped here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0;
  // Only the number at the start is read, so "2.5in" gives 2.5; no number, or one out of range, is
  // an error and gives 0.
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)end;
  // from_chars can read "inf" and "nan"; isfinite turns those into 0 as well.
  return error == std::errc() && std::isfinite(value) ? value : 0;
}

}  // namespace pixavue
