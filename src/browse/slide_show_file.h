// Slide-show files (".sls"): a header line, the number of pictures, one full path per line, and
// an options line; the list that several dropped files become ("pixvudrg....tmp") has the same
// form without the options line.
//
//   Pixavue SlideShow File
//   2
//   /pics/one.gif
//   /pics/two with blanks.jpg
//   0 1 0 0 0 504 300 0          (loop timed randomize fixedWindow lowPriority sizingMode
//                                 seconds systemColors; no line end)
//
// Names are written as they are, one per line, and read back a line per name, so names with
// blanks survive (the header and the count are read as white-space-separated words).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace pixavue {

constexpr const char* kSlideShowFileHeader = "Pixavue SlideShow File";
constexpr size_t kSlideShowSizeLimit = 64u << 20;  // bytes of a slide-show file read
constexpr size_t kSlideShowNameLimit = 4095;       // characters of one name kept

struct SlideShowFile {
  std::vector<std::string> names;
  bool hasOptions = false;  // all eight values of the options line converted
  SlideShowOptions options;
};

// The file's text: the options line only when `options` is given (a drop list has none). Names
// holding a line feed cannot be written as a line and are left out.
std::string SlideShowText(const std::vector<std::string>& names, const SlideShowOptions* options);
// Writes a slide-show file (replacing the file whole). False when it cannot be written.
bool WriteSlideShowFile(const std::string& path, const std::vector<std::string>& names,
                        const SlideShowOptions* options);

// Reads the text of a slide-show file: the three header words (not checked), the count, then up
// to that many names (a line each; empty lines skipped, blanks around a name and a carriage
// return dropped), then the options line. False when the header or the count is missing.
bool ParseSlideShowText(std::string_view text, SlideShowFile& out);
// The same for a file; false when it cannot be read either.
bool ReadSlideShowFile(const std::string& path, SlideShowFile& out);

// Writes the drop list for several files: a new file "pixvudrgXXXXXX.tmp" in the temporary
// folder, created exclusively (never a file or link someone else put there). Its path, or empty
// when it could not be written.
std::string WriteDropSlideShow(const std::vector<std::string>& files);
// True for a path WriteDropSlideShow made (it is removed once it has been read).
bool IsDropSlideShow(const std::string& path);

// The time text of the slide-show options ("Time (sec):"): leading blanks, a sign and digits as
// a decimal integer; no digits give 0; at most 9 characters are looked at.
int32_t ParseSeconds(std::string_view text);

}  // namespace pixavue
