#include "core/alerts.h"

#include <cstdarg>
#include <cstdio>

#include "core/picture.h"

namespace pixavue {

int ViewerAlert(const char* format, ...) {
  char text[513];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Platform& platform = CurrentPlatform();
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
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PictureTitle(const std::string& loadName) {
  return std::string(kProgramTitle) + " - " + BaseName(loadName);
}

}  // namespace pixavue
