// The picture on screen at once: while a large JPEG loads, the viewer shows a quick preview
// (formats/jpeg_reader.h: DecodeJpegPreview), decoded on a thread of its own beside the real
// decode, until the load ends. The preview is only ever drawn: it never becomes the picture, so
// commands, saves and the title know nothing of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "formats/jpeg_reader.h"

namespace pixavue {

// Receives a finished preview (on the preview thread) with the number of its load. A viewer
// installs one; without one, loads make no preview. nullptr removes it.
using PreviewSink = std::function<void(std::shared_ptr<const JpegPreview>, uint64_t load)>;
void SetPreviewSink(PreviewSink sink);

// True while the load numbered `load` still runs: a preview that reaches the window later
// (the real picture is there, or the load was cancelled) is dropped.
bool PreviewStillWanted(uint64_t load);

// Makes the preview of one JPEG load while the reader runs: started on construction when a
// sink is installed (fitted into the drawing area, CurrentDrawingArea), stopped and waited for
// on destruction, after which no preview of this load is wanted any more.
class LoadPreview {
 public:
  explicit LoadPreview(const std::string& path);
  ~LoadPreview();
  LoadPreview(const LoadPreview&) = delete;
  LoadPreview& operator=(const LoadPreview&) = delete;
  // True when a preview is being made (a viewer is there to show it).
  bool Started() const { return thread_.joinable(); }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pixavue
