/*
 * Shows a writer's failure box while warnings are on: the writer's own text, then the target path
 * and the system's reason, each only when not empty.
 */
#include "formats/writer.h"

#include <string>

#include "core/alerts.h"
#include "core/picture.h"

namespace pixavue {

void WriterError(const char* title, const char* text, const AtomicFile& file) {
  if (!g_warnings.load(std::memory_order_relaxed)) return;
  std::string message = text;
  if (!file.Target().empty()) message += "\n" + file.Target();
  std::string reason = file.Reason();
  if (!reason.empty()) message += "\n" + reason;
  ErrorBox(title, message);
}

}  // namespace pixavue
