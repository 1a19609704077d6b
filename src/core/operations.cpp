/*
 * Holds the operations list and its one listener under a single mutex; AddOperation and
 * ClearOperationList change the list and then call the listener.
 */
#include "core/operations.h"

#include <mutex>

namespace pixavue {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_lines;
std::function<void()> g_listener;

void Notify() {
  // The listener is copied out and called after the lock is released, so it may call OperationList
  // without deadlocking.
  std::function<void()> listener;
  {
    std::lock_guard lock(g_mutex);
    listener = g_listener;
  }
  if (listener) listener();
}
}  // namespace

void AddOperation(const std::string& line) {
  {
    std::lock_guard lock(g_mutex);
    g_lines.push_back(line);
  }
  Notify();
}

void ClearOperationList() {
  {
    std::lock_guard lock(g_mutex);
    g_lines.clear();
  }
  Notify();
}

std::vector<std::string> OperationList() {
  std::lock_guard lock(g_mutex);
  return g_lines;
}

void SetOperationListener(std::function<void()> listener) {
  std::lock_guard lock(g_mutex);
  g_listener = std::move(listener);
}

}  // namespace pixavue
