/*
 * Shows messages through the current platform by filling a MessageRequest with title, text,
 * buttons and icon and passing it to ShowMessage. Printf-style variants first format into fixed
 * buffers, cutting longer text. The reader variants read the warnings switch first and return
 * silently while it is off; otherwise they reuse ViewerAlert, ErrorBox or FatalAlert.
 */
#include "core/alerts.h"

#include <cstdarg>
#include <cstdio>

#include "core/picture.h"

namespace pixavue {

int ViewerAlert(const char* format, ...) {
  char text[513];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the untruncated length, so n can exceed 512 when the text was cut.
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Platform& platform = CurrentPlatform();
  // The alarm sounds before the box appears.
  platform.ErrorAlarm();
  MessageRequest request;
  request.title = "Viewer";
  request.text = text;
  request.buttons = MsgButtons::Ok;
  request.icon = MsgIcon::Error;
  platform.ShowMessage(request);
  return n;
}

void FatalAlert(const std::string& text) {
  MessageRequest request;
  request.title = "Fatal Error";
  request.text = text;
  request.buttons = MsgButtons::Ok;
  request.icon = MsgIcon::Error;
  Platform& platform = CurrentPlatform();
  platform.ShowMessage(request);
  // The close is requested only after ShowMessage has returned.
  platform.RequestClose(1);
}

void ErrorBox(const std::string& title, const std::string& text) {
  MessageRequest request;
  request.title = title;
  request.text = text;
  request.buttons = MsgButtons::Ok;
  request.icon = MsgIcon::Error;
  CurrentPlatform().ShowMessage(request);
}

bool AskYesNo(const std::string& title, const std::string& text, bool defaultYes, MsgIcon icon) {
  MessageRequest request;
  request.title = title;
  request.text = text;
  request.buttons = MsgButtons::YesNo;
  request.icon = icon;
  request.defaultAnswer = defaultYes ? kAnswerYes : kAnswerNo;
  // Any result other than kAnswerYes counts as No.
  return CurrentPlatform().ShowMessage(request) == kAnswerYes;
}

void SetStatusTitle(const std::string& text) { CurrentPlatform().SetStatusTitle(text); }

void SetStatusTitleF(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  CurrentPlatform().SetStatusTitle(text);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  // For example "a/b/c.gif" gives "c.gif", and "a/b/" gives "".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PictureTitle(const std::string& loadName) {
  return std::string(kProgramTitle) + " - " + BaseName(loadName);
}

namespace {
// The message text of a reader box (at most 512 characters).
std::string FormatMessage(const char* format, va_list args) {
  char text[513];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}
}  // namespace

void ReaderError(const char* title, const char* format, ...) {
  // A relaxed load is enough because only the switch's own value is read.
  if (!g_warnings.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatMessage(format, args);
  va_end(args);
  ErrorBox(title, text);
}

void ReaderAlert(const char* format, ...) {
  if (!g_warnings.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatMessage(format, args);
  va_end(args);
  // Passed through "%s" so that a '%' in the already formatted text is printed as it stands
  // instead of being read as a directive.
  ViewerAlert("%s", text.c_str());
}

void ReaderFatal(const char* text) {
  if (g_warnings.load(std::memory_order_relaxed)) FatalAlert(text);
}

}  // namespace pixavue
