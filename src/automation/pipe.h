// Pipes: the current picture goes through an external filter program as a PBM-family file and
// the program's output is read back as the new picture ("Pipe Me Baby").
//
// The program is started without a shell: its command line is split at white space into the
// program and its arguments first, and only then are "$in" and "$out" replaced inside the
// arguments by the two temporary files, so shell characters (; | $( ) `) and temporary paths
// with blanks reach the program as they are. Its standard input and output are pointed at the
// files by the spawn itself, never by changing the program's own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory.h"
#include "core/picture.h"
#include "platform/threads.h"
#include "settings/settings.h"

namespace pixavue {

constexpr size_t kPipeEntryLimit = 249;    // characters of one entry of the pipe list
constexpr size_t kPipeCommandLimit = 250;  // characters of "Pipe To Run:"
constexpr const char* kPipeTempPrefix = "pixpipe";

// ---- The pipe list "Pixavue.pip" -----------------------------------------------------------
// One entry per line: a line feed ends an entry (an empty line gives an empty entry); text after
// the last line feed is an entry only when it is longer than 5 characters. Entries longer than
// 249 characters are left out (a cut command line would run something else).
std::vector<std::string> ParsePipeList(std::string_view text);
// The list in the file at `path`; empty when the file is missing or unreadable.
std::vector<std::string> ReadPipeList(const std::string& path);
// Writes every entry followed by a line feed, replacing the file whole. False when the file
// cannot be written (the caller then shows "Couldn't open Pixavue.pip file to save").
bool WritePipeList(const std::string& path, const std::vector<std::string>& entries);

// ---- The command line ------------------------------------------------------------------------
struct PipeCommand {
  std::vector<std::string> argv;  // the program first
  bool stdinFromInput = false;    // no "$in": the input file is the program's standard input
  bool stdoutToOutput = false;    // no "$out": its standard output goes to the output file
};

// Splits `line` at white space; in the arguments, the first "$in" is replaced by `inPath` and
// the first "$out" by `outPath` (inside a word too: "-o=$out"). False for a line without a
// program.
bool PreparePipeCommand(std::string_view line, const std::string& inPath,
                        const std::string& outPath, PipeCommand& out);

// ---- Running the program ---------------------------------------------------------------------
struct PipeRunResult {
  enum class Status { kEnded, kStopped, kNotStarted };
  Status status = Status::kNotStarted;
  int error = 0;       // kNotStarted: the errno of the start
  int waitStatus = 0;  // kEnded: as waitpid gives it
};

// Starts the program in a process group of its own, with standard input from `inPath` (or
// /dev/null when the program reads $in itself), standard output to `outPath` when asked (else
// the program's own), and no other descriptor of ours. Looks every 100 ms whether it has ended;
// when `stopRequested` says so, sends SIGTERM to its group and SIGKILL 2 seconds later.
// `childGroup` holds the group's id while the program runs (0 otherwise).
PipeRunResult RunPipeProgram(const PipeCommand& command, const std::string& inPath,
                             const std::string& outPath, const std::function<bool()>& stopRequested,
                             std::atomic<pid_t>* childGroup = nullptr);

// The running program's group id (0 when none runs), for "Reg. Priority the Pipes".
extern std::atomic<pid_t> g_pipeChildGroup;
// "Reg. Priority the Pipes": the pipe thread and the running program to the idle class (nice 19)
// or back to the regular class (which an ordinary user may not be allowed; then they stay).
void SetPipePriority(bool idle);

// ---- The picture in and out ------------------------------------------------------------------
// The kinds the pipe dialog offers, as colour choices of the PBM-family writer.
enum class PipeFormat : int { kPpm = 517, kPgm = 518, kPbm = 519 };

// Writes the picture as PPM (its palette), PGM (grey (11 r + 16 g + 5 b) / 32) or PBM (a
// black-and-white dithered copy), raw or plain. 0 when written; otherwise the writer's result
// (it has told the user why).
int WritePipeInput(const std::string& path, const IndexedPicture& picture, PipeFormat format, bool raw);

// Reads the program's output with the PBM-family reader and the pipe's options. False when it
// holds no picture.
bool ReadPipeOutput(const std::string& path, IndexedPicture& out, const Settings& options);

// ---- The pipe thread -------------------------------------------------------------------------
struct PipeChoice {
  std::string command;  // "Pipe To Run:"
  PipeFormat format = PipeFormat::kPpm;
  bool raw = true;
};

// What the pipe thread asks of the program (the shell runs these on the GUI thread).
class PipeHost {
 public:
  virtual ~PipeHost() = default;
  // Pipe menus ("Reg. Priority the Pipes", "Stop Pipeing"); the Open File dialog hidden.
  virtual void BeginPipes() = 0;
  // Normal menus; the Open File dialog shown again if it was visible.
  virtual void EndPipes() = 0;
  // The modal "Pixavue Pipeing" dialog; false when cancelled.
  virtual bool RunPipeDialog(PipeChoice& choice) = 0;
  // A copy of the current picture; false when there is none.
  virtual bool CopyPicture(IndexedPicture& out) = 0;
  // Makes `picture` the current picture (the file name stays): palette compacted and ordered,
  // resolution text, display palette, window fitted and drawn, with the pipe run's `options`.
  virtual void InstallPicture(IndexedPicture& picture, const Settings& options) = 0;
};

// The pipe thread's work: the dialog, the picture written, the program run and waited for (the
// control's stop is "Stop Pipeing"), its output read back. Messages: "Couldn't start program
// %s, error %s" and "Couldn't read in piped info" ("Pipe Error"); a stopped program leaves the
// picture without a message. Both temporary files are always removed. Returns 0, or 1 when the
// program could not be started.
int RunPipe(PipeHost& host, WorkerControl& control);

}  // namespace pixavue
