/*
 * Turns a list of picture paths into slide-show text and back, and makes the temporary drop list.
 * SlideShowText builds the text; WriteSlideShowFile commits it through AtomicFile, and
 * WriteDropSlideShow writes it without options into a new temporary file. ReadSlideShowFile reads
 * at most kSlideShowSizeLimit bytes and hands them to ParseSlideShowText. ParseSlideShowText walks
 * the text with Cursor: words for the header, a number for the count, whole lines for the names,
 * then numbers for the options.
 */
#include "browse/slide_show_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/memory.h"

namespace pixavue {

namespace {

// IsDropSlideShow accepts only paths with exactly six characters between this prefix and suffix,
// directly in the temporary folder.
constexpr const char* kDropPrefix = "pixvudrg";
constexpr const char* kDropSuffix = ".tmp";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads text as a sequence of white-space-separated items and of lines.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  // Used for the three header words, whose text is never compared; false once only blanks remain.
  bool Word() {
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
    return pos_ > start;
  }
  // A decimal integer as " %d" reads it.
  bool Number(int64_t& value) {
    SkipBlanks();
    size_t i = pos_;
    bool negative = false;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) negative = text_[i++] == '-';
    if (i >= text_.size() || text_[i] < '0' || text_[i] > '9') return false;
    // The value is capped at 2^40, so a long digit run cannot overflow: "99999999999999" reads as
    // 1099511627776. A sign with no digit after it fails and leaves pos_ where it was.
    int64_t v = 0;
    for (; i < text_.size() && text_[i] >= '0' && text_[i] <= '9'; ++i)
      v = std::min<int64_t>(v * 10 + (text_[i] - '0'), int64_t{1} << 40);
    pos_ = i;
    value = negative ? -v : v;
    return true;
  }
  // After the count this drops whatever else is on that line, so the names start on the next line.
  void SkipLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size()) ++pos_;
  }
  // The next line that is not empty, without the blanks around it. False at the end.
  bool Line(std::string_view& out) {
    for (;;) {
      if (pos_ >= text_.size()) return false;
      size_t end = text_.find('\n', pos_);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(pos_, end - pos_);
      // A last line without a line feed leaves pos_ at the end, so the following call returns
      // false.
      pos_ = end < text_.size() ? end + 1 : end;
      size_t a = 0, b = line.size();
      while (a < b && IsBlank(line[a])) ++a;
      while (b > a && IsBlank(line[b - 1])) --b;
      // Lines holding only blanks are skipped and do not count as names.
      if (a == b) continue;
      out = line.substr(a, b - a);
      return true;
    }
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::string SlideShowText(const std::vector<std::string>& names, const SlideShowOptions* options) {
  std::vector<const std::string*> kept;
  for (const std::string& name : names)
    if (!name.empty() && name.find('\n') == std::string::npos) kept.push_back(&name);
  // The count is that of the kept names, so it matches the lines a reader will find.
  std::string text = std::string(kSlideShowFileHeader) + "\n" + std::to_string(kept.size()) + "\n";
  for (const std::string* name : kept) text += *name + "\n";
  if (options) {
    char line[160];
    std::snprintf(line, sizeof line, "%u %u %u %u %u %d %d %u",
                  static_cast<unsigned>(options->loop), static_cast<unsigned>(options->timed),
                  static_cast<unsigned>(options->randomize),
                  static_cast<unsigned>(options->fixedWindow),
                  static_cast<unsigned>(options->lowPriority), options->sizingMode,
                  options->seconds, static_cast<unsigned>(options->systemColors));
    text += line;
  }
  return text;
}

bool WriteSlideShowFile(const std::string& path, const std::vector<std::string>& names,
                        const SlideShowOptions* options) {
  AtomicFile file(8192);
  if (!file.Open(path)) return false;
  file.PutText(SlideShowText(names, options));
  return file.Commit();
}

bool ParseSlideShowText(std::string_view text, SlideShowFile& out) {
  out = SlideShowFile{};
  Cursor cursor(text);
  for (int i = 0; i < 3; ++i)
    if (!cursor.Word()) return false;
  int64_t count = 0;
  if (!cursor.Number(count)) return false;
  cursor.SkipLine();
  std::string_view line;
  // Over-long names are read but dropped, so fewer names than the count can come back: a count of
  // 3 with one 5000-character line gives 2 names.
  for (int64_t i = 0; i < count && cursor.Line(line); ++i)
    if (line.size() <= kSlideShowNameLimit) out.names.emplace_back(line);

  int64_t v[8];
  // A missing or out-of-range value ends parsing with success but with hasOptions false and the
  // default options.
  for (int64_t& value : v) {
    if (!cursor.Number(value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<uint32_t>::max())
      return true;  // no (whole) options line: the options in force stay
  }
  // Values from the int32 minimum to the uint32 maximum wrap to 32 bits: 4294967295 becomes -1.
  auto word = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
  SlideShowOptions& o = out.options;
  o.loop = word(v[0]);
  o.timed = word(v[1]);
  o.randomize = word(v[2]);
  o.fixedWindow = word(v[3]);
  o.lowPriority = word(v[4]);
  o.sizingMode = word(v[5]);
  o.seconds = word(v[6]);
  o.systemColors = word(v[7]);
  out.hasOptions = true;
  return true;
}

bool ReadSlideShowFile(const std::string& path, SlideShowFile& out) {
  out = SlideShowFile{};
  int fd = OpenInputFile(path.c_str());
  if (fd < 0) return false;
  std::string text;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t r = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than taken as an error.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ok = false;
    if (r <= 0) break;
    // The text never grows past the limit; reading stops there and the rest of the file is
    // ignored.
    text.append(buffer, static_cast<size_t>(std::min<size_t>(static_cast<size_t>(r), kSlideShowSizeLimit - text.size())));
    if (text.size() >= kSlideShowSizeLimit) break;
  }
  close(fd);
  // A read error gives false even when some text was already read.
  return ok && ParseSlideShowText(text, out);
}

std::string WriteDropSlideShow(const std::vector<std::string>& files) {
  const std::string path = MakeTempName(kDropPrefix, kDropSuffix);
  if (path.empty()) return {};
  // The file was just made exclusively for this run: writing into it cannot go anywhere else.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::remove(path.c_str());
    return {};
  }
  const std::string text = SlideShowText(files, nullptr);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose is checked as well, since buffered data may fail to reach the file only when it is
  // closed; a failed file is removed so no partial list is left.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(path.c_str());
    return {};
  }
  return path;
}

bool IsDropSlideShow(const std::string& path) {
  std::string dir = TempDirectory();
  // A trailing slash is trimmed so the prefix is built with exactly one slash either way.
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  const std::string prefix = dir + "/" + kDropPrefix;
  const std::string suffix = kDropSuffix;
  return path.size() == prefix.size() + 6 + suffix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int32_t ParseSeconds(std::string_view text) {
  // Only the first 9 characters count: "  12345678901" reads as 1234567, and 9 digits always fit
  // in an int32.
  text = text.substr(0, 9);
  Cursor cursor(text);
  int64_t value = 0;
  return cursor.Number(value) ? static_cast<int32_t>(value) : 0;
}

}  // namespace pixavue
