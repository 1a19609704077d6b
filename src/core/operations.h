// The operations list of the Image Information window: one line per operation done to the
// current picture since it was loaded ("Flipped vertically", "Saved Image", ...).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pixavue {

// Appends a line; any thread may call it.
void AddOperation(const std::string& line);
// Empties the list (every load command does).
void ClearOperationList();
// A copy of the lines, oldest first.
std::vector<std::string> OperationList();

// What a command leaves to the dispatcher once it has run: its line in the operations list and
// the display update.
enum class DisplayUpdate {
  kNone,
  kRelayout,         // LayoutAndShow: the picture's size or pixels changed
  kRecolour,         // display palette := BuildDisplayPalette (Build), then RebuildDisplay
  kRecolourAfresh,   // the same with the palette built afresh (ResetAndBuild)
  kRepaletteLayout,  // display palette := BuildDisplayPalette (Build), then LayoutAndShow
};

struct CommandOutcome {
  // The line for the operations list; empty when nothing is logged (the command failed or had
  // nothing to act on).
  std::string log;
  // The message box the command showed instead of running (already shown; empty when none),
  // e.g. "Cropping Error" / "Need to set a cropping rectangle", or "Viewer" and a memory text.
  std::string errorTitle;
  std::string errorText;
  DisplayUpdate update = DisplayUpdate::kNone;
};

// Called after every change, on the thread that made it (the information window marshals it
// to its own thread). nullptr removes the listener.
void SetOperationListener(std::function<void()> listener);

}  // namespace pixavue
