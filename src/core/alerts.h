// The two alerts every part of the program uses, and small message-box helpers.
#pragma once

#include <string>

#include "platform/platform.h"

namespace pixavue {

// Error alarm, then the formatted text (at most 512 characters) in a box titled "Viewer" with
// an OK button and the error icon. Does not end anything; any thread may call it. Returns the
// number of characters formatted.
int ViewerAlert(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows `text` in a box titled "Fatal Error" and asks the main window to close with exit code 1.
// The caller stops its work (returns its failure result) right after.
void FatalAlert(const std::string& text);

// A format or operation error box: `title` ("GIF Error", ...), error icon, OK button.
void ErrorBox(const std::string& title, const std::string& text);

// A Yes/No question with the question icon; returns true for Yes. `defaultYes` is the answer
// given where no question can be asked.
bool AskYesNo(const std::string& title, const std::string& text, bool defaultYes = false,
              MsgIcon icon = MsgIcon::Question);

// ---- Messages of readers and other work that follow the warnings switch ----------------
// Reader error box (error icon, OK) titled `title`, shown only while the warnings switch is on.
void ReaderError(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Viewer alert, shown only while the warnings switch is on.
void ReaderAlert(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A condition the program treats as fatal. It follows the warnings switch like every other
// reader message: with warnings on, `text` in the "Fatal Error" box, then the main window is
// asked to close (exit code 1); with warnings off nothing is shown and nothing ends. Either
// way the reader then returns no picture.
void ReaderFatal(const char* text);

// Sets the main window's title line.
void SetStatusTitle(const std::string& text);
void SetStatusTitleF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The title shown with a picture: "Pixavue V1.22a - name" (name after the last '/').
std::string PictureTitle(const std::string& loadName);
// The part of a path after its last '/', or the whole path.
std::string BaseName(const std::string& path);

}  // namespace pixavue
