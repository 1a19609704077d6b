#include "platform/canvas.h"

#include <atomic>

namespace pixavue {

namespace {
std::atomic<CanvasFactory> g_factory{nullptr};
std::atomic<int32_t> g_areaWidth{DrawingArea{}.width};
std::atomic<int32_t> g_areaHeight{DrawingArea{}.height};
}  // namespace

void SetCanvasFactory(CanvasFactory factory) { g_factory.store(factory); }

bool HasCanvasFactory() { return g_factory.load() != nullptr; }

std::unique_ptr<Canvas> CreateCanvas(int32_t width, int32_t height) {
  CanvasFactory factory = g_factory.load();
  if (!factory || width < 1 || height < 1) return nullptr;
  return factory(width, height);
}

void SetDrawingArea(int32_t width, int32_t height) {
  if (width < 1 || height < 1) {
    width = DrawingArea{}.width;
    height = DrawingArea{}.height;
  }
  g_areaWidth.store(width);
  g_areaHeight.store(height);
}

DrawingArea CurrentDrawingArea() {
  DrawingArea area;
  area.width = g_areaWidth.load();
  area.height = g_areaHeight.load();
  return area;
}

}  // namespace pixavue
