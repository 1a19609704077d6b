// Feeds arbitrary bytes to the metafile player. It draws on a canvas that checks what it is
// handed (finite coordinates near the picture, colours in range, rows inside the picture) and
// gives back the colours it was asked to draw, so that inputs with many colours also reach the
// colour reduction. The Qt-free core only: no QPainter here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formats/metafile_reader.h"
#include "platform/canvas.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

using namespace pixavue;

class CheckingCanvas final : public Canvas {
 public:
  CheckingCanvas(int32_t width, int32_t height) : width_(width), height_(height) {
    if (width < 1 || height < 1 || width > 32768 || height > 32768) std::abort();
  }
  void Clear(uint32_t rgb) override { Color(rgb); }
  void StrokePolyline(const CanvasPoint* points, size_t count, uint32_t rgb) override {
    if (count == 0) std::abort();
    Points(points, count);
    Color(rgb);
  }
  void FillPolygons(const CanvasPoint* points, const size_t* sizes, size_t figures, FillRule,
                    uint32_t rgb) override {
    if (figures == 0) std::abort();
    size_t total = 0;
    for (size_t i = 0; i < figures; ++i) total += sizes[i];
    Points(points, total);
    Color(rgb);
  }
  void ReadRow(int32_t y, uint32_t* out) override {
    if (y < 0 || y >= height_) std::abort();
    for (int32_t x = 0; x < width_; ++x)
      out[x] = colors_[(static_cast<size_t>(x) + static_cast<size_t>(y)) % colors_.size()];
  }

 private:
  void Points(const CanvasPoint* p, size_t n) {
    const double slackX = width_ + 16.0, slackY = height_ + 16.0;
    for (size_t i = 0; i < n; ++i) {
      if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) std::abort();
      // Markers reach two pixels beyond the clamped range.
      if (p[i].x < -slackX - 2 || p[i].x > width_ + slackX + 2) std::abort();
      if (p[i].y < -slackY - 2 || p[i].y > height_ + slackY + 2) std::abort();
    }
  }
  void Color(uint32_t rgb) {
    if (rgb > 0xFFFFFF) std::abort();
    if (colors_.size() < 1024 && std::find(colors_.begin(), colors_.end(), rgb) == colors_.end())
      colors_.push_back(rgb);
  }

  int32_t width_, height_;
  std::vector<uint32_t> colors_;
};

std::unique_ptr<Canvas> MakeCheckingCanvas(int32_t width, int32_t height) {
  return std::make_unique<CheckingCanvas>(width, height);
}

// Headless and silent; titles are not recorded, so a long run does not collect them.
class QuietPlatform final : public HeadlessPlatform {
 public:
  void SetStatusTitle(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietPlatform platform;
  static const bool once = [] {
    platform.SetEcho(false);
    SetPlatform(&platform);
    SetCanvasFactory(MakeCheckingCanvas);
    SetDrawingArea(256, 256);
    SetMetafileStepBudget(2'000'000);
    return true;
  }();
  (void)once;
  SetPixelLimit(16 << 20);
  g_warnings = false;
  ByteSource src;
  src.OpenMemory(data, size);
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  LoadMetaFileFromSource(src, "fuzz.met", &width, &height, red, green, blue, &info, Settings{});
  return 0;
}
