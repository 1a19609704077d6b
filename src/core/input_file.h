// Opening a file to read a picture (or a script, a slide-show list) from it.
#pragma once

#include <string>

namespace pixavue {

// Opens `path` for reading without ever blocking. Only regular files are opened: a folder, a
// device, a FIFO or a socket is refused without being opened (a FIFO without a writer would
// block for ever, and opening some devices has effects of its own). Returns the descriptor, or
// -1 with errno set; then `what`, when given, names what the path is ("a folder", "a FIFO
// (named pipe)", ...) when it exists but is no regular file, and is null otherwise.
int OpenInputFile(const char* path, const char** what = nullptr);

// What a file's type is, for messages: "a folder", "a character device", ...
const char* FileKindText(unsigned mode);

// "%s is a folder, not a picture file" and the like.
std::string NotAPictureFileText(const std::string& path, const char* what);

}  // namespace pixavue
