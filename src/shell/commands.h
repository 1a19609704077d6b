// Command ids carried by menu items, keys, posted commands and script commands, and the
// dispatcher that runs them on the main thread.
#pragma once

namespace pixavue {

enum CommandId : int {
  kCmdLoad = 20,
  kCmdQuit = 109,
  kCmdBatchConvert = 990,
  kCmdSaveWindowPositions = 1002,
  kCmdPlaySlideShowFile = 1003,
};

// Runs one command on the main thread. Returns 0 for every handled id.
int DispatchCommand(int commandId);

}  // namespace pixavue
