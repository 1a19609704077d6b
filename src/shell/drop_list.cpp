/*
 * Turns the URI list of a desktop drop into local paths. The drop-list and slide-show functions
 * pass straight through to the slide-show file and file-kind helpers.
 */
#include "shell/drop_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browse/slide_show_file.h"
#include "core/file_kind.h"
#include "core/memory.h"

namespace pixavue {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' needs two characters after it, both hex digits; otherwise it is kept as is. E.g. "a%20b"
// gives "a b", while "a%zz" is unchanged.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace

std::vector<std::string> LocalFilesFromUriList(const std::string& uriList) {
  std::vector<std::string> files;
  size_t start = 0;
  while (start < uriList.size()) {
    size_t end = uriList.find('\n', start);
    if (end == std::string::npos) end = uriList.size();
    std::string line = uriList.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // A URI such as "file:/tmp/x", with no "//", also gives its path.
    if (!StartsWithNoCase(line, "file:")) return {};
    std::string rest = line.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
      // file://host/path: only this machine's files.
      size_t slash = rest.find('/', 2);
      if (slash == std::string::npos) return {};
      std::string host = rest.substr(2, slash - 2);
      if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) return {};
      rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return {};
    std::string path = PercentDecode(rest);
    // A %00 escape would put an embedded NUL in the path, which no file name can hold, so the
    // whole list is refused.
    if (path.find('\0') != std::string::npos) return {};
    files.push_back(std::move(path));
  }
  return files;
}

std::string WriteDropList(const std::vector<std::string>& files) { return WriteDropSlideShow(files); }

std::vector<std::string> ReadSlideShowNames(const std::string& path) {
  // The first bytes tell a slide-show file, as the load command tells it.
  SlideShowFile file;
  // The kind check runs first, so a file of another kind is never parsed as a slide show.
  if (ClassifyFile(path) != FileKind::kSlideShow || !ReadSlideShowFile(path, file)) return {};
  return file.names;
}

bool IsDropListFile(const std::string& path) { return IsDropSlideShow(path); }

}  // namespace pixavue
