#include "shell/load_preview.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "core/picture.h"
#include "platform/canvas.h"
#include "settings/settings.h"

namespace pixavue {

namespace {
std::mutex g_sinkMutex;
PreviewSink g_sink;
std::atomic<uint64_t> g_loads{0};   // numbers the previews
std::atomic<uint64_t> g_wanted{0};  // the load whose preview is still wanted (0: none)
}  // namespace

void SetPreviewSink(PreviewSink sink) {
  std::lock_guard lock(g_sinkMutex);
  g_sink = std::move(sink);
}

bool PreviewStillWanted(uint64_t load) { return load != 0 && g_wanted.load() == load; }

LoadPreview::LoadPreview(const std::string& path) {
  PreviewSink sink;
  {
    std::lock_guard lock(g_sinkMutex);
    sink = g_sink;
  }
  if (!sink || InBatchMode()) return;  // nothing is shown in batch mode
  const uint64_t load = ++g_loads;
  g_wanted = load;
  const DrawingArea area = CurrentDrawingArea();
  const bool upright = SettingsSnapshot()->ignoreExifOrientation == 0;
  thread_ = std::thread([this, path, sink = std::move(sink), load, area, upright] {
    // Below the real decode: where processors are scarce, the preview gives way to the picture.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    auto preview = std::make_shared<JpegPreview>();
    if (DecodeJpegPreview(path.c_str(), area.width, area.height, upright, stop_, *preview) &&
        !stop_.load())
      sink(std::move(preview), load);
  });
}

LoadPreview::~LoadPreview() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  g_wanted = 0;
}

}  // namespace pixavue
