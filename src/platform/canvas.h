// The drawing surface for vector pictures (OS/2 metafiles), behind the platform seam.
//
// The metafile player works out all geometry itself (current position, arcs, areas, the view)
// and hands the canvas finished shapes in device pixels; the canvas only rasterises them and
// gives the pixels back. The program installs a QPainter canvas (canvas_qt.h). The tools without
// a window (pixconvert, pixdump) do not link Qt at all: they load the same canvas from a small
// shared library the first time a metafile is read, so that they start like single-purpose
// tools. The core has no canvas of its own: without one, metafiles are reported unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pixavue {

// A point in device pixels: origin at the top-left corner of the picture, y growing downwards;
// the centre of pixel (i, j) is (i + 0.5, j + 0.5).
struct CanvasPoint {
  double x = 0;
  double y = 0;
};

enum class FillRule { Alternate, Winding };

// An RGB surface of a fixed size. Colours are 0xRRGGBB. Drawing is not anti-aliased, so the
// pixels hold exactly the colours drawn. Shapes may reach outside the surface (they are clipped).
class Canvas {
 public:
  virtual ~Canvas() = default;

  // Fills the whole surface.
  virtual void Clear(uint32_t rgb) = 0;
  // A one-pixel line through the points in order (one point: that pixel).
  virtual void StrokePolyline(const CanvasPoint* points, size_t count, uint32_t rgb) = 0;
  // Fills the figures together (each implicitly closed) with the given rule: figure k has
  // figureSizes[k] points, following each other in `points`.
  virtual void FillPolygons(const CanvasPoint* points, const size_t* figureSizes,
                            size_t figureCount, FillRule rule, uint32_t rgb) = 0;
  // Copies row y (0 is the top row) as 0xRRGGBB values into out[0 .. width - 1].
  virtual void ReadRow(int32_t y, uint32_t* out) = 0;
};

// Makes a canvas of width x height pixels, or nullptr when memory runs out.
using CanvasFactory = std::unique_ptr<Canvas> (*)(int32_t width, int32_t height);

// Installs the factory (nullptr: none, the state a core without Qt starts in).
void SetCanvasFactory(CanvasFactory factory);
// True when a factory is installed, or when the canvas library could be loaded now (see below).
bool HasCanvasFactory();

// ---- The canvas library, loaded on first use ----------------------------------------------
// The QPainter canvas built as a shared library of its own. Its entry points (C linkage):
//   int pixavue_canvas_version(void)   -> kCanvasLibraryVersion
//   pixavue::Canvas* pixavue_canvas_create(int32_t width, int32_t height)   (nullptr: no memory)
constexpr const char* kCanvasLibraryName = "libpixavue-canvas.so";
constexpr int kCanvasLibraryVersion = 1;
// From now on, when no factory is installed, the first HasCanvasFactory or CreateCanvas looks
// for the library beside the executable, then in the installation's library folder (lib/pixavue
// beside bin/), and installs its factory. It is looked for once; CanvasLibraryError tells why it
// is missing.
void LoadCanvasLibraryOnDemand();
// Why the canvas library could not be loaded; empty when it was, or when it was never needed.
std::string CanvasLibraryError();
// A new canvas from the installed factory; nullptr when none is installed or memory ran out.
std::unique_ptr<Canvas> CreateCanvas(int32_t width, int32_t height);

// The largest picture a vector drawing is fitted into: the screen less the main window's frame
// (two sizing borders across, the title bar and two borders down). The program sets it from
// its screen; without one it is 1024 x 768.
struct DrawingArea {
  int32_t width = 1024;
  int32_t height = 768;
};
void SetDrawingArea(int32_t width, int32_t height);  // sides < 1 restore the default
DrawingArea CurrentDrawingArea();

}  // namespace pixavue
