/*
 * Runs the resize, crop, auto-crop, zoom and colour-reduction commands on the shared g_picture,
 * reading g_selection and keeping the unzoomed picture in g_zoom. Each new buffer (resized,
 * cropped or backed up) is built outside the picture mutex, and only the swap into g_picture takes
 * the lock. Zoom in stores its backup only after its crop has succeeded, and zoom out or
 * DropZoomBackup must run before g_zoom can take another one. Each command returns an empty
 * outcome when there is no picture, error title and text when it failed, or a log line with the
 * display update to run.
 */
#include "transform/picture_commands.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "color/order_palette.h"
#include "core/alerts.h"
#include "core/menu_states.h"
#include "core/picture.h"
#include "platform/platform.h"
#include "transform/crop.h"
#include "transform/resize.h"

namespace pixavue {

namespace {

constexpr const char* kViewerTitle = "Viewer";
constexpr const char* kCropMemoryText = "Not enough memory for autocropping";

// A successful geometry command: its line for the operations list, plus a relayout because the
// picture's size may have changed.
CommandOutcome Logged(std::string text) {
  CommandOutcome outcome;
  outcome.log = std::move(text);
  outcome.update = DisplayUpdate::kRelayout;
  return outcome;
}

// Carries only the error title and text; no log line is set, so nothing is added to the operations
// list.
CommandOutcome Failed(const char* title, const char* text) {
  CommandOutcome outcome;
  outcome.errorTitle = title;
  outcome.errorText = text;
  return outcome;
}

// A picture needs pixels and both sides positive; without one, every command below returns an
// empty outcome.
bool HavePicture() { return g_picture.pixels && g_picture.width > 0 && g_picture.height > 0; }

// kUnchanged also logs, so resizing to the current size still adds its line. Any other status
// becomes the same text that ResizeFailureText gives the user.
CommandOutcome Resized(ResizeStatus status, std::string log, int32_t width, int32_t height) {
  if (status == ResizeStatus::kResized || status == ResizeStatus::kUnchanged)
    return Logged(std::move(log));
  CommandOutcome outcome;
  outcome.errorTitle = kViewerTitle;
  outcome.errorText = ResizeFailureText(status, width, height);
  return outcome;
}

// Replaces the picture by the result of cutting it.
CropStatus ApplyCuts(const CropCuts& cuts) {
  // CropCopy works outside the lock. Any status other than kCropped returns before the picture is
  // touched.
  CropStatus status;
  Block cropped = CropCopy(g_picture.pixels.data(), g_picture.width, g_picture.height, cuts,
                           &status);
  if (status != CropStatus::kCropped) return status;
  std::lock_guard lock(PictureMutex());
  g_picture.pixels = std::move(cropped);
  // Each side shrinks by the cuts on it: a 100-wide picture cut 10 on the left and 5 on the right
  // becomes 85 wide.
  g_picture.width -= cuts.left + cuts.right;
  g_picture.height -= cuts.bottom + cuts.top;
  SetText(g_picture.info.resolution, "%d x %d", g_picture.width, g_picture.height);
  return status;
}

CommandOutcome AutoCropWith(int mode, std::string log, const ViewGeometry& view) {
  if (!HavePicture()) return {};
  // The ordered rectangle is written back, so later commands see the selection in order.
  g_selection = OrderedSelection(g_selection);
  const CropCuts cuts = AutoCropCuts(g_picture.pixels.data(), g_picture.width, g_picture.height,
                                     mode, g_selection, view);
  // Only kNoMemory is an error. Any other status, including a crop that removed nothing, still
  // logs.
  if (ApplyCuts(cuts) == CropStatus::kNoMemory) return Failed(kViewerTitle, kCropMemoryText);
  return Logged(std::move(log));
}

}  // namespace

CommandOutcome ResizeCommand(FixedResize resize, const ViewGeometry& view) {
  if (!HavePicture()) return {};
  const PictureSize size = ResizeCommandSize(resize, g_picture.width, g_picture.height,
                                             view.displayWidth, view.displayHeight);
  return Resized(ResizeCurrentPicture(size.width, size.height), ResizeLogText(resize),
                 size.width, size.height);
}

CommandOutcome CustomResizeCommand(int32_t width, int32_t height) {
  if (!HavePicture()) return {};
  char log[64];
  std::snprintf(log, sizeof log, "Image resized to %d x %d", width, height);
  return Resized(ResizeCurrentPicture(width, height), log, width, height);
}

CommandOutcome CropCommand(const ViewGeometry& view) {
  // An empty selection is reported twice: in an error box now, and in the returned outcome. This
  // check comes before the picture check.
  if (g_selection.empty()) {
    ErrorBox("Cropping Error", "Need to set a cropping rectangle");
    return Failed("Cropping Error", "Need to set a cropping rectangle");
  }
  if (!HavePicture()) return {};
  g_selection = OrderedSelection(g_selection);
  const CropCuts cuts = SelectionCuts(g_selection, view, g_picture.width, g_picture.height);
  if (ApplyCuts(cuts) == CropStatus::kNoMemory) return Failed(kViewerTitle, kCropMemoryText);
  return Logged("Cropped Image");
}

CommandOutcome AutoCropCommand(int mode, const ViewGeometry& view) {
  switch (mode) {
    case kAutoCropRegular: return AutoCropWith(mode, "Regular Auto-cropping", view);
    case kAutoCropStrict: return AutoCropWith(mode, "Strict Auto-cropping", view);
    case kAutoCropAverage: return AutoCropWith(mode, "Average Auto-cropping", view);
    case kAutoCropLoose: return AutoCropWith(mode, "Loose Auto-cropping", view);
    default: return {};
  }
}

// The custom value takes the place of the mode in AutoCropWith. Unlike AutoCropCommand, it skips
// the switch over the four named modes.
CommandOutcome CustomAutoCropCommand(int32_t value, const ViewGeometry& view) {
  char log[40];
  std::snprintf(log, sizeof log, "Custom cropping, %d", value);
  return AutoCropWith(value, log, view);
}

CommandOutcome ZoomInCommand(const ViewGeometry& view) {
  if (g_selection.empty()) {
    ErrorBox("Zoom Error", "Need to set a zoom rectangle");
    return Failed("Zoom Error", "Need to set a zoom rectangle");
  }
  if (!HavePicture()) return {};
  // Only the first zoom keeps a backup. Later zooms crop the already zoomed picture, while g_zoom
  // keeps the original.
  const bool first = !g_zoom.zoomed;
  Block backup;
  const size_t size = static_cast<size_t>(g_picture.width) * static_cast<size_t>(g_picture.height);
  if (first) {
    // The backup is allocated before any cropping, so running out of memory here leaves the
    // picture untouched.
    if (CheckSwapperSpace(backup, size, BlockFill::kUninitialized) != 0) {
      ViewerAlert("%s", kCropMemoryText);
      return Failed(kViewerTitle, kCropMemoryText);
    }
    std::memcpy(backup.data(), g_picture.pixels.data(), size);
  }
  // The size is taken before ApplyCuts shrinks it, so g_zoom records the unzoomed size.
  const int32_t width = g_picture.width, height = g_picture.height;
  g_selection = OrderedSelection(g_selection);
  const CropCuts cuts = SelectionCuts(g_selection, view, width, height);
  // If the crop fails, the local backup is freed on return and g_zoom stays not zoomed.
  if (ApplyCuts(cuts) == CropStatus::kNoMemory) return Failed(kViewerTitle, kCropMemoryText);
  if (first) {
    {
      std::lock_guard lock(PictureMutex());
      g_zoom.pixels = std::move(backup);
      g_zoom.width = width;
      g_zoom.height = height;
      g_zoom.zoomed = true;
    }
    CurrentPlatform().SetMenuState(kMenuZoomedIn);
  }
  return Logged("Zoomed In");
}

CommandOutcome ZoomOutCommand() {
  // With no zoom in effect there is nothing to restore, so the outcome is empty and the menus are
  // left alone.
  if (!g_zoom.zoomed) return {};
  {
    std::lock_guard lock(PictureMutex());
    g_picture.pixels = std::move(g_zoom.pixels);
    g_picture.width = g_zoom.width;
    g_picture.height = g_zoom.height;
    // g_zoom.pixels has just been moved from, so the sizes are cleared to match the empty backup.
    g_zoom.width = g_zoom.height = 0;
    g_zoom.zoomed = false;
    SetText(g_picture.info.resolution, "%d x %d", g_picture.width, g_picture.height);
  }
  CurrentPlatform().SetMenuState(kMenuZoomedOut);
  return Logged("Zoomed Out");
}

void DropZoomBackup() {
  // Without a zoom, the menu state is left alone.
  if (!g_zoom.zoomed) return;
  {
    std::lock_guard lock(PictureMutex());
    g_zoom.pixels.Reset();
    g_zoom.width = g_zoom.height = 0;
    g_zoom.zoomed = false;
  }
  CurrentPlatform().SetMenuState(kMenuZoomedOut);
}

CommandOutcome ReduceColorsCommand(int32_t colors) {
  if (!HavePicture()) return {};
  {
    std::lock_guard lock(PictureMutex());
    // The backup uses the same palette. Its count is a local copy that is thrown away, so only the
    // second call sets g_picture.colorCount. Both calls run under one lock.
    if (g_zoom.zoomed && g_zoom.pixels) {
      int32_t count = g_picture.colorCount;
      ReduceColors(g_zoom.pixels.data(), g_picture.red, g_picture.green, g_picture.blue,
                   g_zoom.width, g_zoom.height, &count, colors);
    }
    // If the current picture could not be reduced, the outcome is empty: nothing is logged and the
    // display is not updated.
    if (ReduceColors(g_picture.pixels.data(), g_picture.red, g_picture.green, g_picture.blue,
                     g_picture.width, g_picture.height, &g_picture.colorCount, colors) != 0)
      return {};
  }
  char log[40];
  std::snprintf(log, sizeof log, "Reduced colors to: %d", colors);
  CommandOutcome outcome;
  outcome.log = log;
  // Only the colours changed, not the size, so a recolour is asked for instead of a relayout.
  outcome.update = DisplayUpdate::kRecolour;
  return outcome;
}

}  // namespace pixavue
