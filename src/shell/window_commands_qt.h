// The handlers of the commands that need windows: the rows of the command table whose handler
// is OnWindow. The main window runs them (MainWindow::RunWindowCommand).
#pragma once

#include <QWidget>

#include <vector>

#include "core/command_ids.h"
#include "core/operations.h"

namespace pixavue {

class MainWindow;
struct CommandSpec;

struct WindowCommand {
  CommandId id;
  CommandOutcome (*run)(MainWindow& window, const CommandSpec& command);
};

// Hides a visible window for the duration and shows it again afterwards.
class WindowShelter {
 public:
  explicit WindowShelter(QWidget* window) : window_(window), wasVisible_(window->isVisible()) {
    if (wasVisible_) window_->hide();
  }
  ~WindowShelter() {
    if (wasVisible_) window_->show();
  }
  WindowShelter(const WindowShelter&) = delete;
  WindowShelter& operator=(const WindowShelter&) = delete;

 private:
  QWidget* window_;
  bool wasVisible_;
};

// Every window command, one per OnWindow row.
const std::vector<WindowCommand>& WindowCommands();
const WindowCommand* FindWindowCommand(int id);

}  // namespace pixavue
