#include "shell/commands.h"

#include "platform/platform.h"
#include "shell/batch.h"
#include "shell/loader.h"

namespace pixavue {

int DispatchCommand(int commandId) {
  switch (commandId) {
    case kCmdLoad:
      return LoadCommand();
    case kCmdBatchConvert:
      StartBatchConversion();
      return 0;
    case kCmdQuit:
      CurrentPlatform().RequestClose(0);
      return 0;
    default:
      return 0;  // ids without an action yet get the default handling, which does nothing
  }
}

}  // namespace pixavue
