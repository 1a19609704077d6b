/*
 * Turns a script file's text into items and reads the words of single command lines. ParseScript
 * checks the kind with ScriptKindOf, steps past the first word, then pulls trimmed, non-empty
 * lines through LineReader, gathering "open_start" and "begin" blocks into single items and
 * stopping after a line that holds "exit" or "stop". FindScriptWord scans the word table in order,
 * so the first matching entry wins. ScriptArgs consumes a line from left to right with a failure
 * flag that stays set once raised. ParsePrintWords turns print words into dialog steps, and
 * ScriptSelection maps picture pixels to client coordinates.
 */
#include "automation/script_parser.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace pixavue {

namespace {

// White space as the C library's isspace knows it in the "C" locale; a zero byte counts too,
// so that no name handed on to the system is cut short by one.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
}

// ASCII only and independent of the locale: bytes outside A-Z, including those above 127, pass
// through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// The first word of a text and the text after it.
std::string_view FirstWord(std::string_view text) {
  // The result is a view into `text`, empty when the text holds only blanks; for example "
  // grayscale now" gives "grayscale".
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t j = i;
  while (j < text.size() && !IsBlank(text[j])) ++j;
  return text.substr(i, j - i);
}

// Reads a file's text as lines: each line without its leading blanks and its trailing blanks
// (a carriage return included), empty lines skipped.
class LineReader {
 public:
  LineReader(std::string_view text, size_t start, int line) : text_(text), pos_(start), line_(line) {}

  // The next non-empty line; false at the end of the text. `number` is its line number.
  bool Next(std::string_view& out, int& number) {
    // Each pass consumes one physical line and advances the line count, so blank lines are skipped
    // but still counted.
    for (;;) {
      if (pos_ >= text_.size()) return false;
      size_t end = text_.find('\n', pos_);
      const bool lastLine = end == std::string_view::npos;
      if (lastLine) end = text_.size();
      std::string_view raw = text_.substr(pos_, end - pos_);
      number = line_;
      // A last line without a line feed leaves pos_ at the end, so the following call returns
      // false.
      pos_ = lastLine ? end : end + 1;
      ++line_;
      size_t a = 0, b = raw.size();
      while (a < b && IsBlank(raw[a])) ++a;
      while (b > a && IsBlank(raw[b - 1])) --b;
      if (a == b) continue;
      out = raw.substr(a, b - a);
      return true;
    }
  }
  // Puts the text after `consumed` characters of the line just read back, as the next line.
  void PushBack(std::string_view rest) {
    // An empty rest leaves the position alone, so reading carries on with the next physical line.
    if (rest.empty()) return;
    // `rest` is a view into text_: reading resumes at its first character, on the same line.
    pos_ = static_cast<size_t>(rest.data() - text_.data());
    // Next has already counted the line that `rest` came from; stepping back makes the pushed-back
    // text report that same line number.
    --line_;
  }

 private:
  std::string_view text_;
  size_t pos_;
  int line_;
};

// `format` must take the line first and the limit second, both as %d; snprintf cuts any message
// longer than the buffer.
std::string Format(const char* format, int line, size_t limit) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, line, static_cast<int>(limit));
  return buffer;
}

}  // namespace

ScriptKind ScriptKindOf(std::string_view text) {
  std::string_view word = FirstWord(text);
  // A prefix test: "PixScriptX" also counts as a script. substr on a shorter word yields the whole
  // word, so "Pix" does not match.
  if (word.substr(0, 9) == "PixScript") return ScriptKind::kPixScript;
  if (word.substr(0, 2) == "/*") return ScriptKind::kRexx;
  return ScriptKind::kNone;
}

std::string CommandWord(std::string_view line) { return std::string(FirstWord(line)); }

// Leading blanks are kept and only the first word is lowered: "  Open_File A.JPG" becomes "
// open_file A.JPG".
std::string LowerFirstWord(std::string_view line) {
  std::string out(line);
  size_t i = 0;
  while (i < out.size() && IsBlank(out[i])) ++i;
  for (; i < out.size() && !IsBlank(out[i]); ++i) out[i] = Lower(out[i]);
  return out;
}

bool EndsScript(std::string_view line) {
  // Matches a substring anywhere in the line, arguments included: "open_file exit.bmp" ends the
  // script too.
  return line.find("exit") != std::string_view::npos || line.find("stop") != std::string_view::npos;
}

bool ClosesProgram(std::string_view line) { return line.find("exit") != std::string_view::npos; }

ParsedScript ParseScript(std::string_view text) {
  ParsedScript script;
  script.kind = ScriptKindOf(text);
  // Text that is not a PixScript (a REXX macro or anything else) yields only its kind, with no
  // items.
  if (script.kind != ScriptKind::kPixScript) return script;

  // Lines start right after the first word ("PixScript grayscale" holds a command).
  size_t start = 0;
  int line = 1;
  // Newlines among the leading blanks are counted so that reported line numbers match the file,
  // and reading then starts right after the first word on its own line.
  while (start < text.size() && IsBlank(text[start])) {
    if (text[start] == '\n') ++line;
    ++start;
  }
  while (start < text.size() && !IsBlank(text[start])) ++start;
  LineReader reader(text, start, line);

  // Clearing the items means nothing of a refused script runs; only the error and its line are
  // left.
  auto refuse = [&](int at, std::string message) {
    script.items.clear();
    script.error = std::move(message);
    script.errorLine = at;
  };
  auto tooLong = [&](std::string_view l, int at) {
    // Measured after trimming: a line of 199 characters passes and one of 200 is refused.
    if (l.size() <= kScriptLineLimit) return false;
    refuse(at, Format("Line %d is longer than %d characters.", at, kScriptLineLimit));
    return true;
  };

  std::string_view raw;
  int number = 0;
  while (reader.Next(raw, number)) {
    if (tooLong(raw, number)) return script;
    std::string command = LowerFirstWord(raw);

    // The comparison is with the whole lowered line, so "open_start x" is not a block and becomes
    // a plain command.
    if (command == "open_start") {
      ScriptItem item{ScriptItem::Kind::kOpenBlock, number, {}, {}};
      bool finished = false;
      // Every word of the following lines is taken as a pattern until a word that contains
      // "open_finish" in any case. The text after that word is pushed back and read as the next
      // line, so "a.jpg open_finish grayscale" gives one pattern and then a "grayscale" command.
      // If the file ends first, the block keeps what it gathered.
      while (!finished && reader.Next(raw, number)) {
        if (tooLong(raw, number)) return script;
        std::string_view rest = raw;
        for (;;) {
          std::string_view word = FirstWord(rest);
          if (word.empty()) break;
          // `word` is a view into `rest`, so pointer arithmetic moves `rest` to just after the
          // word.
          rest = rest.substr(static_cast<size_t>(word.data() + word.size() - rest.data()));
          if (LowerText(word).find("open_finish") != std::string::npos) {
            finished = true;
            size_t i = 0;
            while (i < rest.size() && IsBlank(rest[i])) ++i;
            reader.PushBack(rest.substr(i));
            break;
          }
          item.words.emplace_back(word);
        }
      }
      script.items.push_back(std::move(item));
      continue;
    }

    if (command == "begin") {
      // Each line is stored with its first word lowered; a line that is exactly "end" closes the
      // block and is not stored.
      ScriptItem item{ScriptItem::Kind::kBeginBlock, number, {}, {}};
      const int beginLine = number;
      while (reader.Next(raw, number)) {
        if (tooLong(raw, number)) return script;
        std::string stored = LowerFirstWord(raw);
        if (stored == "end") break;
        // With 199 lines already held, a 200th refuses the whole script, naming the line where the
        // block began.
        if (item.words.size() == kScriptBlockLimit) {
          refuse(beginLine, Format("The block that begins on line %d holds more than %d lines.",
                                   beginLine, kScriptBlockLimit));
          return script;
        }
        item.words.push_back(std::move(stored));
      }
      script.items.push_back(std::move(item));
      continue;
    }

    if (command == "run_commands") {
      script.items.push_back({ScriptItem::Kind::kRunCommands, number, command, {}});
      continue;
    }

    // Tested on the lowered line, and the ending line is still added as an item before reading
    // stops.
    const bool ends = EndsScript(command);
    script.items.push_back({ScriptItem::Kind::kCommand, number, std::move(command), {}});
    if (ends) break;
  }
  return script;
}

// ---- Command words ---------------------------------------------------------------------------

namespace {

using W = ScriptWord;
// Order decides the match. Entries marked true match any word that contains them:
// "set_filename_extension" fails the two exact set_filename entries and then matches
// "set_filename_exten", and "open_finish" matches "open_fin".
constexpr ScriptWordSpec kWords[] = {
    {"open_file", false, W::kOpenFile},
    {"grayscale", false, W::kGrayscale},
    {"reduce_colors", false, W::kReduceColors},
    {"bw_dither", false, W::kBwDither},
    {"system_colors_fsd", false, W::kSystemColorsFsd},
    {"system_colors_distance", false, W::kSystemColorsDistance},
    {"resizex2", false, W::kResizeX2},
    {"resize/2", false, W::kResizeHalf},
    {"resizex3", false, W::kResizeX3},
    {"resize/3", false, W::kResizeThird},
    {"resizex4", false, W::kResizeX4},
    {"resize/4", false, W::kResizeFourth},
    {"resize_640", false, W::kResize640},
    {"resize_800", false, W::kResize800},
    {"resize_1024", false, W::kResize1024},
    {"resize_custom", false, W::kResizeCustom},
    {"crop_regular", false, W::kCropRegular},
    {"crop_average", false, W::kCropAverage},
    {"crop_loose", false, W::kCropLoose},
    {"crop_strict", false, W::kCropStrict},
    {"crop_custom", false, W::kCropCustom},
    {"flip_v", true, W::kFlipV},
    {"flip_h", true, W::kFlipH},
    {"rotate_clock", true, W::kRotateClock},
    {"rotate_count", true, W::kRotateCount},
    {"invert_colors", false, W::kInvertColors},
    {"brighten", false, W::kBrighten},
    {"darken", false, W::kDarken},
    {"warnings_on", false, W::kWarningsOn},
    {"warnings_off", false, W::kWarningsOff},
    {"priority_mon", true, W::kPriorityMon},
    {"priority_low", false, W::kPriorityLow},
    {"priority_reg", true, W::kPriorityReg},
    {"pause", false, W::kPause},
    {"smooth_weighted", false, W::kSmoothWeighted},
    {"smooth_no_weight", false, W::kSmoothNoWeight},
    {"iconify", false, W::kIconify},
    {"uniconify", false, W::kUniconify},
    {"jpeg_smooth_on", false, W::kJpegSmoothOn},
    {"jpeg_smooth", false, W::kJpegSmooth},
    {"jpeg_smooth_off", false, W::kJpegSmoothOff},
    {"fixed_window_on", false, W::kFixedWindowOn},
    {"fixed_window_off", false, W::kFixedWindowOff},
    {"iconify_on", false, W::kIconifyOn},
    {"iconify_off", false, W::kIconifyOff},
    {"jpeg_optimize_off", false, W::kJpegOptimizeOff},
    {"jpeg_optimize_on", false, W::kJpegOptimizeOn},
    {"jpeg_qual", true, W::kJpegQual},
    {"jpeg_quant", true, W::kJpegQuant},
    {"quantize", false, W::kQuantize},
    {"save_colors", true, W::kSaveColors},
    {"set_filename", false, W::kSetFilename},
    {"set_filename_directory", false, W::kSetFilenameDirectory},
    {"set_filename_exten", true, W::kSetFilenameExten},
    {"save_file", true, W::kSaveFile},
    {"move_abs", true, W::kMoveAbs},
    {"move_rel", true, W::kMoveRel},
    {"size_abs", true, W::kSizeAbs},
    {"size_rel", true, W::kSizeRel},
    {"visible", false, W::kVisible},
    {"invisible", false, W::kInvisible},
    {"print", false, W::kPrint},
    {"crop", false, W::kCrop},
    {"zoom_in", false, W::kZoomIn},
    {"zoom_out", false, W::kZoomOut},
    {"say_commands_on", false, W::kSayCommandsOn},
    {"say_commands_off", false, W::kSayCommandsOff},
    {"title_bar_toggle", false, W::kTitleBarToggle},
    {"stop", true, W::kStop},
    {"exit", true, W::kExit},
    {"open_fin", true, W::kOpenFin},
    {"end", false, W::kEnd},
    {"run_commands", false, W::kRunCommands},
    {"get_info", false, W::kGetInfo},
    {"get_filename", false, W::kGetFilename},
};

}  // namespace

std::span<const ScriptWordSpec> ScriptWords() { return kWords; }

const ScriptWordSpec* FindScriptWord(std::string_view word) {
  for (const ScriptWordSpec& spec : kWords) {
    // A linear scan that returns on the first hit, so an earlier entry hides any later one the
    // word would also match.
    if (spec.contains ? word.find(spec.word) != std::string_view::npos : word == spec.word)
      return &spec;
  }
  return nullptr;
}

ScriptWord MatchScriptWord(std::string_view word) {
  const ScriptWordSpec* spec = FindScriptWord(word);
  return spec ? spec->id : ScriptWord::kUnknown;
}

// ---- Arguments -------------------------------------------------------------------------------

ScriptArgs::ScriptArgs(std::string_view line) : rest_(line) { Word(); }

void ScriptArgs::SkipBlanks() {
  size_t i = 0;
  while (i < rest_.size() && IsBlank(rest_[i])) ++i;
  rest_.remove_prefix(i);
}

// A missing word sets the failure flag, so every later Word or Int gives an empty or 0 result. The
// constructor uses this to skip the command word.
std::string ScriptArgs::Word() {
  if (failed_) return {};
  SkipBlanks();
  size_t j = 0;
  while (j < rest_.size() && !IsBlank(rest_[j])) ++j;
  if (j == 0) {
    failed_ = true;
    return {};
  }
  std::string word(rest_.substr(0, j));
  rest_.remove_prefix(j);
  return word;
}

// Example: "12abc" gives 12 and leaves "abc" for the next read. "+" with no digit after it fails.
int32_t ScriptArgs::Int() {
  if (failed_) return 0;
  SkipBlanks();
  size_t i = 0;
  bool negative = false;
  if (i < rest_.size() && (rest_[i] == '+' || rest_[i] == '-')) negative = rest_[i++] == '-';
  if (i >= rest_.size() || rest_[i] < '0' || rest_[i] > '9') {
    failed_ = true;
    return 0;
  }
  int64_t value = 0;
  for (; i < rest_.size() && rest_[i] >= '0' && rest_[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (rest_[i] - '0'), int64_t{1} << 32);
  rest_.remove_prefix(i);
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// ---- Printing --------------------------------------------------------------------------------

std::vector<PrintStep> ParsePrintWords(std::string_view line) {
  using K = PrintStep::Kind;
  struct TextWord {
    const char* word;
    int control;
  };
  static const TextWord kTextWords[] = {
      {"image_width", kPrintWidth},         {"image_height", kPrintHeight},
      {"left_margin", kPrintLeftMargin},    {"right_margin", kPrintRightMargin},
      {"top_margin", kPrintTopMargin},      {"base_margin", kPrintBaseMargin},
  };
  static const TextWord kRadioWords[] = {
      {"fixed_left", kPrintFixedLeft},   {"fixed_right", kPrintFixedRight},
      {"fixed_width", kPrintFixedWidth}, {"fixed_top", kPrintFixedTop},
      {"fixed_base", kPrintFixedBase},   {"fixed_height", kPrintFixedHeight},
  };

  std::vector<PrintStep> steps;
  std::string_view rest = line;
  // Returns the next word as a view into `line` and moves `rest` past it; the result is empty when
  // no words remain.
  auto next = [&]() -> std::string_view {
    std::string_view word = FirstWord(rest);
    if (!word.empty()) rest = rest.substr(static_cast<size_t>(word.data() + word.size() - rest.data()));
    return word;
  };
  // The first word is skipped whatever it is.
  next();  // "print"
  for (std::string_view word = next(); !word.empty(); word = next()) {
    bool known = false;
    // A field word takes the following word as its value. With no value left, no step is added,
    // and the outer loop then ends because `rest` is empty.
    for (const TextWord& t : kTextWords) {
      if (word != t.word) continue;
      known = true;
      std::string_view value = next();
      if (value.empty()) break;
      steps.push_back({K::kSetText, t.control, std::string(value), false, 0});
    }
    for (const TextWord& r : kRadioWords) {
      if (word != r.word) continue;
      known = true;
      steps.push_back({K::kCheck, r.control, {}, true, 0});
    }
    if (known) continue;
    if (word == "center") {
      steps.push_back({K::kPress, kPrintCenter, {}, false, 0});
    } else if (word == "landscape_on" || word == "landscape_off") {
      steps.push_back({K::kCheck, kPrintLandscape, {}, word == "landscape_on", 0});
    } else if (word == "set_printer") {
      std::string_view name = next();
      if (!name.empty()) steps.push_back({K::kSetPrinter, kPrintPrinterList, std::string(name), false, 0});
    } else if (word == "delay") {
      // "delay N" is rebuilt so that ScriptArgs reads the word first and then the number. A
      // missing or non-numeric value gives 0, and the clamp turns "delay 45" into 30 and "delay
      // -3" into 0.
      const std::string delay = std::string(word) + " " + std::string(next());
      ScriptArgs value(delay);
      steps.push_back({K::kDelay, 0, {}, false, std::clamp(value.Int(), 0, kPrintDelayLimit)});
    } else if (word == "print_it") {
      steps.push_back({K::kPress, kPrintOk, {}, false, 0});
      // Returning here means no Cancel step is added and any later words are ignored.
      return steps;
    }
  }
  // Reached only when "print_it" never appeared.
  steps.push_back({K::kPress, kPrintCancel, {}, false, 0});
  return steps;
}

// ---- Coordinates -----------------------------------------------------------------------------

SelectionRect ScriptSelection(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              const ViewGeometry& view, int32_t width, int32_t height) {
  // Any non-positive picture or drawn size gives an empty rectangle.
  if (width <= 0 || height <= 0 || view.displayWidth <= 0 || view.displayHeight <= 0) return {};
  auto clampTo = [](int64_t v, int64_t high) { return std::clamp<int64_t>(v, 0, high); };
  // From 1-based to 0-based, held inside the picture: 0 becomes column 0, and a value beyond the
  // width becomes width - 1.
  const int64_t px1 = clampTo(int64_t{x1} - 1, width - 1);
  const int64_t py1 = clampTo(int64_t{y1} - 1, height - 1);
  const int64_t px2 = clampTo(int64_t{x2} - 1, width - 1);
  const int64_t py2 = clampTo(int64_t{y2} - 1, height - 1);
  // The same centring the display uses, so that the crop maps back to these pixels.
  const int64_t ox = ViewOffset(view.clientWidth, view.displayWidth);
  const int64_t oy = ViewOffset(view.clientHeight, view.displayHeight);
  // Example: width 100, drawn width 200, offset 50. Column 1 maps to 50, and column 100 (pixel 99)
  // maps to 50 + 198 = 248. The int64 product keeps large sizes from overflowing.
  auto toX = [&](int64_t x) { return static_cast<int32_t>(ox + view.displayWidth * x / width); };
  auto toY = [&](int64_t y) { return static_cast<int32_t>(oy + view.displayHeight * y / height); };
  return SelectionRect{toX(px1), toY(py1), toX(px2), toY(py2)};
}

}  // namespace pixavue
