#include "core/file_kind.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/input_file.h"

namespace pixavue {

namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  return size >= n && std::memcmp(data, text, n) == 0;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// X11 bitmaps as the X distribution ships them carry a C comment (a copyright or a name) in
// front of their "#define" lines. Skips every comment and the white space around them and
// looks for "#define" at the start of what follows.
bool IsCommentedX11(const uint8_t* data, size_t size) {
  size_t i = 0;
  bool sawComment = false;
  for (;;) {
    while (i < size && IsBlank(data[i])) ++i;
    if (i + 1 < size && data[i] == '/' && data[i + 1] == '*') {
      i += 2;
      bool closed = false;
      for (; i + 1 < size; ++i) {
        if (data[i] == '*' && data[i + 1] == '/') {
          i += 2;
          closed = true;
          break;
        }
      }
      if (!closed) return false;
      sawComment = true;
      continue;
    }
    break;
  }
  return sawComment && StartsWith(data + i, size - i, "#define");
}

}  // namespace

FileKind ClassifyFileStart(const uint8_t* data, size_t size) {
  if (StartsWith(data, size, "Pixavue")) return FileKind::kSlideShow;
  if (StartsWith(data, size, "PixScript")) return FileKind::kScript;
  if (StartsWith(data, size, "/*"))
    return IsCommentedX11(data, size) ? FileKind::kX11Bitmap : FileKind::kRexx;
  return FileKind::kPicture;
}

FileKind ClassifyFile(const std::string& path) {
  int fd = OpenInputFile(path.c_str());
  if (fd < 0) return FileKind::kPicture;
  std::vector<uint8_t> head(kClassifyBytes);
  size_t got = 0;
  while (got < head.size()) {
    ssize_t r = read(fd, head.data() + got, head.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
    // Most files are told apart by their first bytes: read on only for a comment.
    if (got >= 16 && !(head[0] == '/' && head[1] == '*')) break;
  }
  close(fd);
  return ClassifyFileStart(head.data(), got);
}

}  // namespace pixavue
