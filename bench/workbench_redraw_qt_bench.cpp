// "Test" of the Color Control Center on a 256-colour picture, measured through the program's
// own path: DispatchCommand opens the workbench on a MainWindow whose client is 1920 x 1080,
// and each iteration changes the hue offset, presses "Test" (the palette change, the display
// palette, MainWindow::RebuildDisplay with its scaling and colour expansion) and paints the
// client. One frame at 60 Hz is 16.7 ms. Two pictures: one drawn at its own size, filling the
// client, and a 17.9-megapixel photo scaled into it.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSpinBox>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/picture.h"
#include "core/memory.h"
#include "platform/control_ids_qt.h"
#include "platform/platform_qt.h"
#include "shell/command_table.h"
#include "shell/main_window_qt.h"

namespace pixavue {
namespace {

constexpr int kClientWidth = 1920, kClientHeight = 1080;

struct Gui {
  Gui() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "workbench_redraw_qt_bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    platform.SetMessageHook([](const MessageRequest& r) { return r.defaultAnswer; });
    SetPlatform(&platform);
    window = std::make_unique<MainWindow>(&platform);
    window->show();
    window->resize(kClientWidth, kClientHeight);
    QApplication::processEvents();
  }
  std::unique_ptr<QApplication> app;
  QtPlatform platform;
  std::unique_ptr<MainWindow> window;
};

Gui& TheGui() {
  static Gui gui;
  return gui;
}

// A photo-like picture in 256 colours: gradients with a little noise.
void SetPicture(int32_t width, int32_t height) {
  std::lock_guard lock(PictureMutex());
  Picture& pic = g_picture;
  pic.pixels.Reset();
  if (CheckSwapperSpace(pic.pixels, static_cast<size_t>(width) * height) != 0) return;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
      pic.pixels[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>((x / 24 + y / 16 + (h >> 29)) & 255);
    }
  pic.width = width;
  pic.height = height;
  pic.colorCount = 256;
  for (int i = 0; i < 256; ++i) {
    pic.red[i] = static_cast<uint8_t>(i);
    pic.green[i] = static_cast<uint8_t>((i * 5) & 255);
    pic.blue[i] = static_cast<uint8_t>(255 - i);
  }
}

void BM_TestRedraw(benchmark::State& state) {
  Gui& gui = TheGui();
  MainWindow& window = *gui.window;
  SetPicture(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  window.RebuildDisplay();
  if (window.client()->size() != QSize(kClientWidth, kClientHeight)) {
    state.SkipWithError("the platform did not give the window a 1920 x 1080 client");
    return;
  }
  bool ran = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    auto* hsv = FindControl<QAbstractButton>(dialog, 1420);
    auto* hue = FindControl<QSpinBox>(dialog, 1408);
    auto* test = FindControl<QAbstractButton>(dialog, 1416);
    auto* forget = FindControl<QAbstractButton>(dialog, 2);
    hsv->click();
    int offset = 0;
    for (auto _ : state) {
      offset = offset >= 350 ? -350 : offset + 10;
      hue->setValue(offset);
      test->click();
      window.client()->repaint();
    }
    ran = true;
    forget->click();
  });
  DispatchCommand(kCmdColorControlCenter, &window);
  if (!ran) {
    state.SkipWithError("the workbench did not open");
    return;
  }
  state.counters["display_w"] = window.displaySize().width();
  state.counters["display_h"] = window.displaySize().height();
}
// 1920 x 1080 at its own size; a 5184 x 3456 photo scaled into the client.
BENCHMARK(BM_TestRedraw)->Args({1920, 1080})->Args({5184, 3456})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
