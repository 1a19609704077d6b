// The script language: a text file that begins "PixScript", then one command per line.
//
// This file holds the plain-text side of it: telling a script from a REXX macro, cutting the
// file into lines and blocks (with their limits), the command words in the order they are
// matched, the reading of arguments, and the print words. Running the commands is the
// runner's work (script_runner.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture.h"
#include "transform/selection.h"

namespace pixavue {

constexpr size_t kScriptLineLimit = 199;     // characters of one line
constexpr size_t kScriptBlockLimit = 199;    // lines of one "begin" ... "end" block
constexpr size_t kScriptFileLimit = 2000;    // files of one "open_start" ... "open_finish" list
constexpr size_t kScriptSizeLimit = 16u << 20;  // bytes of a script file

enum class ScriptKind { kNone, kPixScript, kRexx };

// The kind a file's first white-space-delimited word gives it: a word beginning with
// "PixScript" (case-sensitive) makes a script, one beginning with "/*" a REXX macro.
ScriptKind ScriptKindOf(std::string_view text);

// One thing the script does, in file order.
struct ScriptItem {
  enum class Kind {
    kCommand,      // `text` runs at once
    kOpenBlock,    // `words` are the file patterns of an "open_start" block
    kBeginBlock,   // `words` are the stored lines of a "begin" block
    kRunCommands,  // "run_commands"
  };
  Kind kind = Kind::kCommand;
  int line = 0;  // the line (1-based) the item starts on
  std::string text;
  std::vector<std::string> words;
};

struct ParsedScript {
  ScriptKind kind = ScriptKind::kNone;
  std::vector<ScriptItem> items;
  // Why the script cannot run (a line or a block beyond its limit), with the line it names;
  // empty when it can. Nothing of a refused script runs.
  std::string error;
  int errorLine = 0;
};

// Cuts a whole script file into its items. Lines are read after the first word; leading blanks
// and empty lines are skipped, a carriage return before the line feed and blanks at the end of a
// line are dropped, and the first word of each command line is lower-cased. Reading ends after a
// command line that contains "exit" or "stop" (the script ends there, so the rest of the file is
// never looked at). A file that ends inside a block ends the block.
ParsedScript ParseScript(std::string_view text);

// The first white-space-delimited word of a line (the command word).
std::string CommandWord(std::string_view line);
// The line with its first word lower-cased (ASCII); the rest keeps its case.
std::string LowerFirstWord(std::string_view line);
// A command line after which the script ends: it contains "exit" or "stop" anywhere.
bool EndsScript(std::string_view line);
// ... and after which the program closes: it contains "exit".
bool ClosesProgram(std::string_view line);

// ---- Command words ---------------------------------------------------------------------------
enum class ScriptWord {
  kOpenFile, kGrayscale, kReduceColors, kBwDither, kSystemColorsFsd, kSystemColorsDistance,
  kResizeX2, kResizeHalf, kResizeX3, kResizeThird, kResizeX4, kResizeFourth,
  kResize640, kResize800, kResize1024, kResizeCustom,
  kCropRegular, kCropAverage, kCropLoose, kCropStrict, kCropCustom,
  kFlipV, kFlipH, kRotateClock, kRotateCount, kInvertColors, kBrighten, kDarken,
  kWarningsOn, kWarningsOff, kPriorityMon, kPriorityLow, kPriorityReg, kPause,
  kSmoothWeighted, kSmoothNoWeight, kIconify, kUniconify,
  kJpegSmoothOn, kJpegSmooth, kJpegSmoothOff, kFixedWindowOn, kFixedWindowOff,
  kIconifyOn, kIconifyOff, kJpegOptimizeOff, kJpegOptimizeOn, kJpegQual, kJpegQuant,
  kQuantize, kSaveColors, kSetFilename, kSetFilenameDirectory, kSetFilenameExten, kSaveFile,
  kMoveAbs, kMoveRel, kSizeAbs, kSizeRel, kVisible, kInvisible, kPrint, kCrop, kZoomIn,
  kZoomOut, kSayCommandsOn, kSayCommandsOff, kTitleBarToggle, kStop, kExit, kOpenFin, kEnd,
  kRunCommands, kGetInfo, kGetFilename,
  kUnknown,
};

struct ScriptWordSpec {
  const char* word;
  bool contains;  // false: the whole word must be equal; true: any word containing it matches
  ScriptWord id;
};

// Every command word, in the order words are compared with them.
std::span<const ScriptWordSpec> ScriptWords();
// The first command word that matches `word` (already lower-cased), or kUnknown.
ScriptWord MatchScriptWord(std::string_view word);
// The same as its entry of ScriptWords(); nullptr when none matches.
const ScriptWordSpec* FindScriptWord(std::string_view word);

// The arguments of a command line, read one after another from the start of the line as a
// "%s %d %d" format reads them (the command word is read again first). A missing number is 0
// and a missing word empty; once one conversion has failed, every later one fails too.
class ScriptArgs {
 public:
  // `line` must outlive the reader.
  explicit ScriptArgs(std::string_view line);
  // The next white-space-delimited word; empty when there is none.
  std::string Word();
  // A decimal integer with an optional sign at the next position (the rest of a word such as
  // "12abc" stays for the next read); 0 when there is none. Kept within the int32 range.
  int32_t Int();

 private:
  void SkipBlanks();
  std::string_view rest_;
  bool failed_ = false;
};

// ---- Printing --------------------------------------------------------------------------------
// What the words after "print" do to the print dialog, in order.
struct PrintStep {
  enum class Kind {
    kSetText,     // set the text of field `control` and notify as on losing the focus
    kPress,       // press button `control`
    kCheck,       // check (`on`) or clear check box `control`
    kSetPrinter,  // select the first printer whose name begins with `text`
    kDelay,       // wait `seconds`
  };
  Kind kind = Kind::kPress;
  int control = 0;
  std::string text;
  bool on = false;
  int seconds = 0;
  bool operator==(const PrintStep&) const = default;
};

// Print dialog controls the print words reach.
enum PrintControl : int {
  kPrintOk = 1,
  kPrintCancel = 2,
  kPrintPrinterList = 153,
  kPrintLeftMargin = 1106,
  kPrintRightMargin = 1107,
  kPrintTopMargin = 1108,
  kPrintBaseMargin = 1109,
  kPrintCenter = 1111,
  kPrintWidth = 1112,
  kPrintLandscape = 1115,
  kPrintFixedLeft = 1123,
  kPrintFixedRight = 1124,
  kPrintFixedWidth = 1125,
  kPrintFixedTop = 1126,
  kPrintFixedBase = 1127,
  kPrintFixedHeight = 1128,
  kPrintHeight = 1131,
};
constexpr int kPrintDelayLimit = 30;  // seconds

// The steps of a "print" line: every known word with its value, unknown words skipped; the
// last step presses "Print" (1) after "print_it" (later words are not read) or "Cancel" (2)
// when the words run out without it. "delay" waits at most 30 seconds.
std::vector<PrintStep> ParsePrintWords(std::string_view line);

// ---- Coordinates -----------------------------------------------------------------------------
// The selection rectangle (client coordinates) for "crop" and "zoom_in": the four numbers are
// 1-based picture columns and rows (rows counted from the bottom), kept inside the picture and
// mapped through the drawn size and centring of `view`, so that the crop takes exactly the
// pixels named. Empty when no picture is drawn.
SelectionRect ScriptSelection(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              const ViewGeometry& view, int32_t width, int32_t height);

}  // namespace pixavue
