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

// Called after every change, on the thread that made it (the information window marshals it
// to its own thread). nullptr removes the listener.
void SetOperationListener(std::function<void()> listener);

}  // namespace pixavue
