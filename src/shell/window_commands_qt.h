// The handlers of the commands that need windows: the rows of the command table whose handler
// is OnWindow. The main window runs them (MainWindow::RunWindowCommand).
#pragma once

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

// Every window command, one per OnWindow row.
const std::vector<WindowCommand>& WindowCommands();
const WindowCommand* FindWindowCommand(int id);

}  // namespace pixavue
