// What a file that the user opens is, told from its first bytes: a picture, a slide-show list,
// a script, a REXX macro, or an X11 bitmap that begins with a C comment.
//
// Opening a picture must never run code: only the places where the user chose to run a file
// (the command line, the Open File dialog, a single drop) act on kScript and kRexx; everything
// else (browsing, slide shows, paste-into, thumbnails, the tools) takes them for pictures it
// cannot read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixavue {

enum class FileKind {
  kPicture,    // anything else: the format tests of the loader decide
  kSlideShow,  // begins "Pixavue" (a slide-show file or a drop list)
  kScript,     // begins "PixScript"
  kRexx,       // begins "/*" and is no X11 bitmap
  kX11Bitmap,  // begins "/*", and after the comment(s) comes a "#define" line
};

// How much of a file the classification looks at: a comment in front of an X11 bitmap that is
// longer than this makes the file a REXX macro.
constexpr size_t kClassifyBytes = 65536;

// The kind of a file whose first `size` bytes are `data` (the comparisons stop at a zero byte,
// so a file that begins with one is a picture).
FileKind ClassifyFileStart(const uint8_t* data, size_t size);
// The kind of the file at `path`; kPicture when it cannot be read.
FileKind ClassifyFile(const std::string& path);

// True for the kinds that run code when they are opened.
inline bool RunsCode(FileKind kind) { return kind == FileKind::kScript || kind == FileKind::kRexx; }

}  // namespace pixavue
