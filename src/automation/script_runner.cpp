/*
 * Turns script lines into calls on a ScriptHost and runs whole script files. RunScriptFile reads a
 * file and classifies it. A script file is parsed before anything changes; the host's options are
 * saved and replaced with script defaults, the items or a REXX macro run, and then the saved
 * options and window state are restored. RunScriptItems walks the parsed items in order. An "open"
 * item fills ScriptSession::files from file patterns, a "begin" item stores ScriptSession::block,
 * and "run commands" replays that block once per listed file. Before each command the session's
 * MustEnd check lets a stop or pause take effect.
 */
#include "automation/script_runner.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "automation/rexx_environment.h"
#include "core/alerts.h"
#include "core/app_paths.h"
#include "core/input_file.h"
#include "settings/save_format_words.h"

namespace pixavue {

namespace {

// A plain substring test, so a keyword found anywhere in an argument word counts, for example
// "quick" inside "quick_dither".
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Relative names are joined to the current directory, so a later change of directory cannot
// redirect them. For example "a.jpg" in "/pics" gives "/pics/a.jpg", and in "/" gives "/a.jpg". An
// empty name, an absolute name, or an unknown current directory leaves the name unchanged.
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string dir = CurrentDirectory();
  if (dir.empty()) return path;
  return dir == "/" ? "/" + path : dir + "/" + path;
}

// The folder part of a name, with its '/' ("" when it has none).
std::string FolderOf(const std::string& name) {
  size_t slash = name.rfind('/');
  // For example "/pics/a.jpg" gives "/pics/", and "a.jpg" gives "".
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Any kind of entry counts, not only a regular file; because stat follows links, a dangling link
// counts as absent.
bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Returns 1 for an unknown format word or a failed save. Declining the overwrite question, or a
// name that holds kInternalImageName, returns 0 without saving.
int SaveFileCommand(ScriptSession& s, ScriptArgs& args) {
  ScriptHost& host = s.Host();
  SaveFormatWord format;
  if (!LookUpSaveFormatWord(args.Word(), &format)) return 1;
  const std::string name = host.FileName();
  if (Contains(name, kInternalImageName)) return 0;
  // Only asks when warnings are on; with warnings off an existing file is overwritten without a
  // question.
  if (host.Warnings() && FileExists(name) &&
      !host.AskYesNo("Save File Warning", "File " + name + " exists, overwrite ?"))
    return 0;
  // The chosen format goes into the options before SaveFile, since the save reads its format from
  // them; a negative rleEncode keeps the current setting.
  host.ChangeOptions([&](Settings& o) {
    o.saveFormat = format.format;
    if (format.rleEncode >= 0) o.rleEncode = format.rleEncode;
  });
  // A compression of 0 leaves the TIFF compression as it was.
  if (format.compression != 0) host.SetTiffCompression(format.compression);
  return host.SaveFile(name, s.priorityMonitor) == 0 ? 0 : 1;
}

int PrintCommand(ScriptSession& s, const std::string& line) {
  ScriptHost& host = s.Host();
  // The whole line is parsed into steps before the dialog opens, and the steps then run in their
  // written order.
  const std::vector<PrintStep> steps = ParsePrintWords(line);
  // Without an open dialog none of the steps can act, so the command fails.
  if (!host.OpenPrintDialog()) return 1;
  for (const PrintStep& step : steps) {
    switch (step.kind) {
      case PrintStep::Kind::kSetText: host.PrintSetText(step.control, step.text); break;
      case PrintStep::Kind::kPress: host.PrintPress(step.control); break;
      case PrintStep::Kind::kCheck: host.PrintCheck(step.control, step.on); break;
      case PrintStep::Kind::kSetPrinter: host.PrintSelectPrinter(step.text); break;
      case PrintStep::Kind::kDelay:
        // The product is formed in 64 bits, so a large seconds count cannot overflow the
        // millisecond value.
        if (!s.Sleep(int64_t{step.seconds} * 1000)) {
          host.PrintPress(kPrintCancel);  // stopped while waiting: the dialog goes
          return 0;
        }
        break;
    }
  }
  return 0;
}

}  // namespace

// ---- Session -------------------------------------------------------------------------------

bool ScriptSession::Stopped() const { return control_.StopRequested() || StopSignalled(); }

// A stop that is already requested ends the script at once without passing the checkpoint.
// Otherwise CheckPoint's own verdict is used, and a stop signal that arrived while it waited is
// checked again afterwards.
bool ScriptSession::MustEnd() {
  if (Stopped()) return true;
  return control_.CheckPoint() || StopSignalled();
}

bool ScriptSession::Sleep(int64_t milliseconds) {
  // A zero or negative wait does not sleep; it only reports whether the script may go on.
  if (milliseconds <= 0) return !Stopped();
  // SleepFor returning true means the wait was cut short by a stop.
  return !control_.SleepFor(std::chrono::milliseconds(milliseconds)) && !StopSignalled();
}

void SetScriptDefaults(Settings& o) {
  o.saveAtDisplayedSize = 0;
  o.saveColors = kSaveFullColor;
  o.saveLowPriority = 0;
  o.lowPriorityRead = 0;
  o.iconifyOnSave = 0;
  o.displaySystemPalette = 0;
  o.aggressivePalette = 0;
}

// ---- Commands ------------------------------------------------------------------------------

int RunScriptCommand(ScriptSession& s, const std::string& line) {
  ScriptHost& host = s.Host();
  // With say_commands on, each line is shown before it runs, including lines that turn out to be
  // unknown.
  if (s.sayCommands) host.Alert(line);
  ScriptArgs args(line);
  const std::string word = CommandWord(line);
  const ScriptWordSpec* spec = FindScriptWord(word);
  const ScriptWord id = spec ? spec->id : ScriptWord::kUnknown;
  // The words that only send a command of the main window; "crop", "zoom_in" and "print" send
  // theirs after work of their own.
  if (spec && id != ScriptWord::kCrop && id != ScriptWord::kZoomIn && id != ScriptWord::kPrint) {
    // A nonzero command number means the word is fully handled by the main window command; a zero
    // falls through to the switch below.
    if (int command = host.CommandOfWord(spec->word)) {
      host.RunCommand(command);
      return 0;
    }
  }
  auto setOption = [&](auto change) { host.ChangeOptions(change); };

  switch (id) {
    case ScriptWord::kOpenFile: {
      std::string name = args.Word();
      if (name.empty()) return 1;
      host.OpenFile(Absolute(name));
      return 0;
    }
    case ScriptWord::kReduceColors: {
      const int32_t n = args.Int();
      // Only a count from 2 up to one less than the picture's current colour count reduces
      // anything. For example, with 256 colours, 256 or 1 does nothing and 255 reduces.
      if (n > 1 && n < host.CurrentPicture().colorCount) host.ReduceColors(n);
      return 0;
    }
    case ScriptWord::kSystemColorsFsd:
      host.DitherToSystemColors(s.priorityMonitor);
      return 0;
    case ScriptWord::kResizeCustom: {
      const int32_t w = args.Int();
      const int32_t h = args.Int();
      host.ResizeTo(w, h);
      return 0;
    }
    case ScriptWord::kCropCustom:
      host.CustomAutoCrop(args.Int());
      return 0;
    case ScriptWord::kBrighten:
      host.AddToColors(args.Int());
      return 0;
    case ScriptWord::kDarken:
      // The negation is done in 64 bits, so the smallest int32 argument still gives its exact
      // positive value.
      host.AddToColors(-int64_t{args.Int()});
      return 0;
    case ScriptWord::kWarningsOn:
    case ScriptWord::kWarningsOff:
      host.SetWarnings(id == ScriptWord::kWarningsOn);
      return 0;
    case ScriptWord::kPriorityMon:
      s.priorityMonitor = true;
      return 0;
    case ScriptWord::kPriorityLow:
      // The starvation guard is started only when priority monitoring was switched on earlier and
      // the session knows its thread slot.
      if (s.priorityMonitor && s.SlotId()) StartIdleStarvationGuard(*s.SlotId());
      SetThreadPriority(s.Control().Tid(), PriorityClass::Idle, 31);
      // Both the read and the save low-priority options follow the thread priority, and
      // priority_reg below clears both again.
      setOption([](Settings& o) { o.lowPriorityRead = o.saveLowPriority = 1; });
      return 0;
    case ScriptWord::kPriorityReg:
      SetThreadPriority(s.Control().Tid(), PriorityClass::Regular, 0);
      setOption([](Settings& o) { o.lowPriorityRead = o.saveLowPriority = 0; });
      return 0;
    case ScriptWord::kPause:
      // The argument counts tenths of a second, so "pause 15" waits 1500 ms. The result is not
      // checked, because the next MustEnd check ends the script after a stop.
      s.Sleep(int64_t{args.Int()} * 100);
      return 0;
    case ScriptWord::kSmoothWeighted: {
      int32_t weight = args.Int();
      // Weights outside 1..100, including 0 or a missing number, become 50.
      if (weight < 1 || weight > 100) weight = 50;
      host.Smooth(weight, s.priorityMonitor);
      return 0;
    }
    case ScriptWord::kSmoothNoWeight:
      // The unweighted form passes the fixed value 101, which lies outside the 1..100 range that
      // the weighted form keeps.
      host.Smooth(101, s.priorityMonitor);
      return 0;
    case ScriptWord::kJpegSmoothOn:
    case ScriptWord::kJpegSmoothOff: {
      const int32_t on = id == ScriptWord::kJpegSmoothOn;
      setOption([on](Settings& o) { o.jpegSaveSmooth = on; });
      return 0;
    }
    case ScriptWord::kJpegSmooth: {
      const int32_t factor = args.Int();
      setOption([factor](Settings& o) {
        o.jpegSaveSmooth = 1;
        o.jpegSmoothFactor = factor;
      });
      return 0;
    }
    case ScriptWord::kFixedWindowOn:
    case ScriptWord::kFixedWindowOff: {
      const int32_t on = id == ScriptWord::kFixedWindowOn;
      setOption([on](Settings& o) { o.fixedWindowSize = on; });
      host.SetFixedWindow(on != 0);
      return 0;
    }
    case ScriptWord::kIconifyOn:
    case ScriptWord::kIconifyOff: {
      const int32_t on = id == ScriptWord::kIconifyOn;
      setOption([on](Settings& o) { o.iconifyOnSave = on; });
      return 0;
    }
    case ScriptWord::kJpegOptimizeOn:
    case ScriptWord::kJpegOptimizeOff: {
      const int32_t on = id == ScriptWord::kJpegOptimizeOn;
      setOption([on](Settings& o) { o.jpegSaveOptimize = on; });
      return 0;
    }
    case ScriptWord::kJpegQual: {
      const int32_t quality = args.Int();
      setOption([quality](Settings& o) { o.jpegQuality = quality; });
      return 0;
    }
    case ScriptWord::kJpegQuant: {
      const std::string w = args.Word();
      // The tests run in this order and the first match wins, so "slow_gray" selects kDitherSlow;
      // a word with none of them selects the built-in method.
      const int32_t method = Contains(w, "quick") ? kDitherQuick
                             : Contains(w, "slow") ? kDitherSlow
                             : Contains(w, "best") ? kDitherBest
                             : Contains(w, "gray") ? kDitherGray
                                                   : kDitherBuiltIn;
      setOption([method](Settings& o) { o.jpegDither = method; });
      return 0;
    }
    case ScriptWord::kQuantize: {
      const std::string w = args.Word();
      // Unlike jpeg_quant, an unmatched word here selects kDitherBest.
      const int32_t method = Contains(w, "quick") ? kDitherQuick
                             : Contains(w, "slow") ? kDitherSlow
                             : Contains(w, "gray") ? kDitherGray
                                                   : kDitherBest;
      setOption([method](Settings& o) { o.ditherMethod = method; });
      return 0;
    }
    case ScriptWord::kSaveColors: {
      const std::string w = args.Word();
      // "gray" is tested before "bw", so a word holding both selects grayscale.
      const int32_t colors = Contains(w, "gray") ? kSaveGrayscale
                             : Contains(w, "bw") ? kSaveBwDithered
                                                 : kSaveFullColor;
      setOption([colors](Settings& o) { o.saveColors = colors; });
      return 0;
    }
    case ScriptWord::kSetFilename: {
      std::string name = args.Word();
      // The name takes the place of the file name, in the same folder ("/name" as well).
      if (!name.empty() && name[0] == '/') name.erase(0, 1);
      if (name.empty()) return 1;
      // For example, with file "/pics/a.jpg", both "b.jpg" and "/b.jpg" give "/pics/b.jpg". Only
      // one leading '/' is removed.
      host.SetFileName(FolderOf(host.FileName()) + name);
      return 0;
    }
    case ScriptWord::kSetFilenameDirectory: {
      std::string dir = args.Word();
      if (dir.empty()) return 1;
      if (dir.back() != '/') dir += '/';
      // For example, dir "/out" with file "/pics/a.jpg" gives "/out/a.jpg".
      host.SetFileName(dir + BaseName(host.FileName()));
      return 0;
    }
    case ScriptWord::kSetFilenameExten: {
      const std::string extension = args.Word();
      if (extension.empty()) return 1;
      host.SetFileName(ReplaceExtension(host.FileName(), extension));
      return 0;
    }
    case ScriptWord::kSaveFile:
      return SaveFileCommand(s, args);
    case ScriptWord::kMoveAbs:
    case ScriptWord::kMoveRel: {
      const int32_t x = args.Int();
      const int32_t y = args.Int();
      host.MoveWindow(id == ScriptWord::kMoveRel, x, y);
      return 0;
    }
    case ScriptWord::kSizeAbs:
    case ScriptWord::kSizeRel: {
      const int32_t w = args.Int();
      const int32_t h = args.Int();
      host.SizeWindow(id == ScriptWord::kSizeRel, w, h);
      return 0;
    }
    case ScriptWord::kVisible:
    case ScriptWord::kInvisible:
      host.SetVisible(id == ScriptWord::kVisible);
      return 0;
    case ScriptWord::kPrint:
      return PrintCommand(s, line);
    case ScriptWord::kCrop:
    case ScriptWord::kZoomIn: {
      // The four numbers are read in order x1, y1, x2, y2; they are turned into a selection using
      // the current view and picture size.
      const int32_t x1 = args.Int(), y1 = args.Int(), x2 = args.Int(), y2 = args.Int();
      const ScriptHost::PictureState picture = host.CurrentPicture();
      host.SetSelection(ScriptSelection(x1, y1, x2, y2, host.View(), picture.width, picture.height));
      // spec is non-null here, because these ids come only from a found spec.
      if (int command = host.CommandOfWord(spec->word)) host.RunCommand(command);
      return 0;
    }
    case ScriptWord::kSayCommandsOn:
    case ScriptWord::kSayCommandsOff:
      s.sayCommands = id == ScriptWord::kSayCommandsOn;
      return 0;
    case ScriptWord::kStop:
    case ScriptWord::kExit:
    case ScriptWord::kOpenFin:
    case ScriptWord::kEnd:
    case ScriptWord::kRunCommands:
    case ScriptWord::kGetInfo:
    case ScriptWord::kGetFilename:
      return 0;  // handled by the runner or the REXX environment
    default:
      break;
  }
  // With warnings off, an unknown word is ignored and counts as success.
  if (!host.Warnings()) return 0;
  host.Alert("Bad script command, " + word);
  return 1;
}

// ---- Blocks and the runner -------------------------------------------------------------------

bool ExpandFilePatterns(const std::vector<std::string>& patterns, std::vector<std::string>& files,
                        size_t limit) {
  // The output list is cleared first, so it never keeps files from an earlier block.
  files.clear();
  for (const std::string& pattern : patterns) {
    glob_t found{};
    // GLOB_TILDE expands a leading "~". A pattern that matches nothing, or a glob error, adds no
    // files and is not an error.
    if (glob(pattern.c_str(), GLOB_TILDE, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i) {
        struct stat st;
        if (stat(found.gl_pathv[i], &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The check comes before the append, so exactly `limit` files are allowed and the next
        // match fails the whole expansion.
        if (files.size() == limit) {
          globfree(&found);
          files.clear();
          return false;
        }
        // Names are stored as absolute paths, resolved against the directory at expansion time.
        files.push_back(Absolute(found.gl_pathv[i]));
      }
    }
    globfree(&found);
  }
  return true;
}

namespace {

// Runs the stored block, once per listed file (after loading it) or once.
void RunCommands(ScriptSession& s) {
  auto runBlock = [&] {
    for (const std::string& line : s.block) {
      // Stopping mid-block returns false, so the outer loop over files also ends instead of
      // loading the next file.
      if (s.MustEnd()) return false;
      RunScriptCommand(s, line);
    }
    return true;
  };
  // With no file list, the block runs once against whatever picture is already loaded.
  if (s.files.empty()) {
    runBlock();
    return;
  }
  // The loop runs over a copy, so it does not depend on s.files staying unchanged while the
  // block's commands run.
  const std::vector<std::string> files = s.files;
  for (const std::string& file : files) {
    if (s.MustEnd()) return;
    // The path is handed over whole: a name with blanks is still one name.
    if (s.sayCommands) s.Host().Alert("open_file " + file);
    s.Host().OpenFile(file);
    if (!runBlock()) return;
  }
}

}  // namespace

void RunScriptItems(ScriptSession& s, const ParsedScript& script) {
  for (const ScriptItem& item : script.items) {
    if (s.MustEnd()) return;
    switch (item.kind) {
      case ScriptItem::Kind::kCommand:
        RunScriptCommand(s, item.text);
        // The ending command itself runs first; then "exit" or "stop" ends the walk, and only an
        // item that ClosesProgram accepts sets closeProgram.
        if (EndsScript(item.text)) {
          s.closeProgram = ClosesProgram(item.text);
          return;
        }
        break;
      case ScriptItem::Kind::kOpenBlock:
        // Too many matches ends the whole script after an alert, and blocks that follow do not
        // run.
        if (!ExpandFilePatterns(item.words, s.files)) {
          char text[160];
          std::snprintf(text, sizeof text,
                        "The file list that begins on line %d matches more than %d files; the "
                        "script ends here.",
                        item.line, static_cast<int>(kScriptFileLimit));
          s.Host().Alert(text);
          return;
        }
        break;
      case ScriptItem::Kind::kBeginBlock:
        // Each begin item replaces the stored block, and run-commands items use whichever file
        // list and block were stored last.
        s.block = item.words;
        break;
      case ScriptItem::Kind::kRunCommands:
        RunCommands(s);
        break;
    }
  }
}

namespace {

// Reads a script file whole (up to the size limit). False when it cannot be opened.
bool ReadScriptFile(const std::string& path, std::string& text, bool& tooLarge) {
  // Returns true even when the file is too large; the text then holds only the chunks read before
  // the limit, enough for classification.
  tooLarge = false;
  int fd = OpenInputFile(path.c_str());
  if (fd < 0) return false;
  text.clear();
  char buffer[65536];
  for (;;) {
    ssize_t r = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried instead of being treated as an error.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      close(fd);
      return false;
    }
    if (r == 0) break;
    // A file of exactly kScriptSizeLimit bytes is read whole; the first chunk that would pass the
    // limit sets tooLarge and is dropped.
    if (text.size() + static_cast<size_t>(r) > kScriptSizeLimit) {
      tooLarge = true;
      break;
    }
    text.append(buffer, static_cast<size_t>(r));
  }
  close(fd);
  return true;
}

}  // namespace

bool RunScriptFile(const std::string& path, ScriptHost& host, WorkerControl& control,
                   const std::atomic<pid_t>* slotId) {
  std::string text;
  bool tooLarge = false;
  if (!ReadScriptFile(path, text, tooLarge)) {
    // The open failure is reported through the host alert, and nothing is run.
    host.Alert("Coulnd't open file " + path + ", for script file");
    return false;
  }
  const ScriptKind kind = ScriptKindOf(text);
  // A file that is neither kind ends without an alert.
  if (kind == ScriptKind::kNone) return false;
  // Only a script in the script language is refused for size. A REXX macro is run from its path,
  // so its read text is not used further.
  if (kind == ScriptKind::kPixScript && tooLarge) {
    host.Alert("The script " + path + " was not run: it is larger than 16 MB.");
    return false;
  }
  ParsedScript script;
  if (kind == ScriptKind::kPixScript) {
    script = ParseScript(text);
    // Any parse error refuses the script before BeginScript, so the host's menus and options are
    // untouched.
    if (!script.error.empty()) {
      host.Alert("The script " + path + " was not run: " + script.error);
      return false;
    }
  }
  // The raw text is released before the script runs, since only the parsed items are needed from
  // here on.
  text.clear();
  text.shrink_to_fit();

  ScriptSession session(host, control, slotId);
  host.BeginScript();
  // The snapshot is taken before the defaults are applied, so the restore below undoes both the
  // defaults and every change the script made.
  const std::shared_ptr<const Settings> saved = host.Options();
  host.ChangeOptions(SetScriptDefaults);

  if (kind == ScriptKind::kPixScript)
    RunScriptItems(session, script);
  else
    RunRexxMacro(Absolute(path), session);

  host.EndScript();
  // Restoring happens however the run ended, including after a stop; the fixed-window state is
  // applied to the window from the restored options.
  host.PublishOptions(*saved);
  host.SetFixedWindow(saved->fixedWindowSize != 0);
  // Warnings are always turned back on, whatever state the script left them in.
  host.SetWarnings(true);
  if (session.closeProgram) host.RequestClose();
  return true;
}

}  // namespace pixavue
