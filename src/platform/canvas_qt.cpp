#include "platform/canvas_qt.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include "platform/canvas.h"

namespace pixavue {

namespace {

// Draws into a 32-bit QImage without anti-aliasing. QPainter on a QImage needs no
// QGuiApplication as long as no text is drawn, and works on any thread.
class QtCanvas final : public Canvas {
 public:
  QtCanvas(int32_t width, int32_t height) : image_(width, height, QImage::Format_RGB32) {}
  ~QtCanvas() override { Finish(); }

  bool Valid() const { return !image_.isNull(); }

  void Clear(uint32_t rgb) override {
    Finish();
    image_.fill(0xFF000000u | rgb);  // the pixel value: much faster than filling with a QColor
  }

  void StrokePolyline(const CanvasPoint* points, size_t count, uint32_t rgb) override {
    if (count == 0) return;
    QPainter& p = Painter();
    if (rgb != penColor_) {
      p.setPen(QPen(QColor::fromRgb(rgb), 0));  // cosmetic: one pixel whatever the transform
      penColor_ = rgb;
    }
    bool single = true;
    for (size_t i = 1; i < count && single; ++i)
      single = points[i].x == points[0].x && points[i].y == points[0].y;
    if (single) {
      p.drawPoint(QPointF(points[0].x, points[0].y));
      return;
    }
    polygon_.resize(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i)
      polygon_[static_cast<qsizetype>(i)] = {points[i].x, points[i].y};
    p.drawPolyline(polygon_);
  }

  void FillPolygons(const CanvasPoint* points, const size_t* figureSizes, size_t figureCount,
                    FillRule rule, uint32_t rgb) override {
    QPainterPath path;
    path.setFillRule(rule == FillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (size_t f = 0; f < figureCount; ++f) {
      const size_t n = figureSizes[f];
      if (n == 0) continue;
      polygon_.resize(static_cast<qsizetype>(n));
      for (size_t i = 0; i < n; ++i)
        polygon_[static_cast<qsizetype>(i)] = {points[i].x, points[i].y};
      path.addPolygon(polygon_);
      path.closeSubpath();
      points += n;
    }
    Painter().fillPath(path, QColor::fromRgb(rgb));
  }

  void ReadRow(int32_t y, uint32_t* out) override {
    Finish();
    const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    for (int32_t x = 0, w = image_.width(); x < w; ++x) out[x] = line[x] & 0xFFFFFFu;
  }

 private:
  QPainter& Painter() {
    if (!painter_.isActive()) {
      painter_.begin(&image_);
      painter_.setRenderHint(QPainter::Antialiasing, false);
      painter_.setBrush(Qt::NoBrush);
      penColor_ = kNoPen;
    }
    return painter_;
  }
  void Finish() {
    if (painter_.isActive()) painter_.end();
  }

  static constexpr uint32_t kNoPen = 0xFFFFFFFFu;  // no colour set since the painter began

  QImage image_;
  QPainter painter_;
  uint32_t penColor_ = kNoPen;
  QPolygonF polygon_;
};

std::unique_ptr<Canvas> MakeQtCanvas(int32_t width, int32_t height) {
  auto canvas = std::make_unique<QtCanvas>(width, height);
  if (!canvas->Valid()) return nullptr;
  return canvas;
}

}  // namespace

#ifndef PIXAVUE_CANVAS_MODULE
void InstallQtCanvas() { SetCanvasFactory(MakeQtCanvas); }
#endif

}  // namespace pixavue

#ifdef PIXAVUE_CANVAS_MODULE
// Entry points of the canvas library (libpixavue-canvas.so), which the tools load when they first
// read a metafile.
extern "C" __attribute__((visibility("default"))) int pixavue_canvas_version() {
  return pixavue::kCanvasLibraryVersion;
}
extern "C" __attribute__((visibility("default"))) pixavue::Canvas* pixavue_canvas_create(
    int32_t width, int32_t height) {
  return pixavue::MakeQtCanvas(width, height).release();
}
#endif
