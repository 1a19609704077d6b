/*
 * Runs an external filter program over the current picture. The picture is written to a temporary
 * PBM-family file, the program is spawned with its arguments or standard streams pointed at two
 * temporary files, and its output is read back as the new picture. RunPipe drives this sequence on
 * the pipe thread through PipeHost, and RunPipeProgram polls the child and stops its process group
 * on request. g_pipeChildGroup shares the running program's group id with SetPipePriority. The
 * pipe list functions read, parse and save the stored command lines that the pipe dialog shows.
 */
#include "automation/pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "color/bw_dither.h"
#include "core/alerts.h"
#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/thread_slots.h"
#include "formats/pnm_reader.h"
#include "formats/pnm_writer.h"
#include "formats/writer.h"

extern char** environ;

namespace pixavue {

// Zero when no program runs; RunPipeProgram stores the child's pid, which is also its group id
// because the child leads a new group.
std::atomic<pid_t> g_pipeChildGroup{0};

namespace {

constexpr const char* kPipeErrorTitle = "Pipe Error";
constexpr size_t kPipeListSizeLimit = 1 << 20;  // bytes of "Pixavue.pip" read
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kKillDelay = std::chrono::seconds(2);

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Removes a file when it goes out of scope.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  // An empty path, from a temporary name that could not be made, removes nothing.
  ~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

// ---- The pipe list -------------------------------------------------------------------------

std::vector<std::string> ParsePipeList(std::string_view text) {
  std::vector<std::string> entries;
  size_t start = 0;
  // The `<=` lets the loop run once more after a final line feed; find then fails and the empty
  // remainder is dropped by the length test.
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      std::string_view last = text.substr(start);
      // A last piece without a line feed needs more than 5 characters: "ab\nlsxyz" gives only
      // "ab", while "ab\nls -l x" also gives "ls -l x".
      if (last.size() > 5 && last.size() <= kPipeEntryLimit) entries.emplace_back(last);
      break;
    }
    std::string_view entry = text.substr(start, end - start);
    // Lines end at the line feed alone, so a carriage return from a CRLF file stays at the end of
    // its entry.
    if (entry.size() <= kPipeEntryLimit) entries.emplace_back(entry);
    start = end + 1;
  }
  return entries;
}

std::vector<std::string> ReadPipeList(const std::string& path) {
  int fd = OpenInputFile(path.c_str());
  if (fd < 0) return {};
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t r = read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried; any other error ends reading with what has been
    // read so far.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    text.append(buffer, static_cast<size_t>(r));
    // The limit is checked after appending, so up to 8191 bytes beyond it may be kept and parsed.
    if (text.size() >= kPipeListSizeLimit) break;
  }
  close(fd);
  return ParsePipeList(text);
}

bool WritePipeList(const std::string& path, const std::vector<std::string>& entries) {
  AtomicFile file(8192);
  if (!file.Open(path)) return false;
  for (const std::string& entry : entries) {
    file.PutText(entry);
    file.Put('\n');
  }
  return file.Commit();
}

// ---- The command line ------------------------------------------------------------------------

bool PreparePipeCommand(std::string_view line, const std::string& inPath,
                        const std::string& outPath, PipeCommand& out) {
  // out is reset first, so a false return leaves it empty.
  out = PipeCommand{};
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !IsBlank(line[j])) ++j;
    // Runs of blanks make no empty words: "  sort   -r " gives {"sort", "-r"}.
    if (j > i) out.argv.emplace_back(line.substr(i, j - i));
    i = j;
  }
  if (out.argv.empty()) return false;
  auto substitute = [&](const char* mark, const std::string& path) {
    // Starting at 1 leaves the program name untouched; only the first argument holding the mark is
    // changed, at its first occurrence.
    for (size_t a = 1; a < out.argv.size(); ++a) {
      size_t at = out.argv[a].find(mark);
      if (at == std::string::npos) continue;
      // Substituting after splitting keeps a path containing blanks inside one argument.
      out.argv[a].replace(at, std::strlen(mark), path);
      return true;
    }
    return false;
  };
  // "conv $in -o=$out" leaves both flags false; plain "conv" sets both true.
  out.stdinFromInput = !substitute("$in", inPath);
  out.stdoutToOutput = !substitute("$out", outPath);
  return true;
}

// ---- Running the program ---------------------------------------------------------------------

PipeRunResult RunPipeProgram(const PipeCommand& command, const std::string& inPath,
                             const std::string& outPath, const std::function<bool()>& stopRequested,
                             std::atomic<pid_t>* childGroup) {
  PipeRunResult result;
  if (command.argv.empty()) {
    // ENOENT stands for the missing program; status stays at its default, kNotStarted.
    result.error = ENOENT;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is always replaced, by the input file or by /dev/null when the program opens
  // $in itself.
  posix_spawn_file_actions_addopen(&actions, 0, command.stdinFromInput ? inPath.c_str() : "/dev/null",
                                   O_RDONLY, 0);
  // Without stdoutToOutput the child keeps the parent's standard output.
  if (command.stdoutToOutput)
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Descriptors from 3 up are closed in the child, so none of the parent's other files reach the
  // program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // These signals are reset to their defaults in the child and the mask is cleared, so an ignored
  // or blocked signal in the parent does not carry over.
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 with POSIX_SPAWN_SETPGROUP makes the child the leader of a new group whose id is its
  // pid, which kill(-pid) below relies on.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // The strings stay owned by command for the whole spawn; the const_cast only matches argv's
  // type.
  for (const std::string& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
  const int started = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (started != 0) {
    result.error = started;
    return result;
  }
  if (childGroup) childGroup->store(pid);

  // Whether the program has ended, without reaping it: as long as it is not reaped, its process
  // group id cannot be given to anyone else, so signals to the group reach only its processes.
  auto ended = [&] {
    for (;;) {
      siginfo_t info{};
      int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if (r < 0 && errno == EINTR) continue;
      // WNOWAIT leaves the child waitable; a waitid error counts as ended, so the polling loop
      // cannot run forever.
      return r < 0 || info.si_pid == pid;
    }
  };
  // kEnded is set only after a successful spawn, so kNotStarted comes only from the early returns
  // above.
  result.status = PipeRunResult::Status::kEnded;
  while (!ended()) {
    if (stopRequested && stopRequested()) {
      result.status = PipeRunResult::Status::kStopped;
      // A negative pid addresses the whole group.
      kill(-pid, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + kKillDelay;
      // Gives the program up to 2 seconds, checked every 20 ms, to end on SIGTERM.
      while (!ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      kill(-pid, SIGKILL);  // the program's own children too
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // Reaps the child, blocking until it ends, and fills waitStatus; only after this may the group
  // id be reused, so childGroup is cleared right after.
  while (waitpid(pid, &result.waitStatus, 0) < 0 && errno == EINTR) {
  }
  if (childGroup) childGroup->store(0);
  return result;
}

void SetPipePriority(bool idle) {
  // The pipe thread's slot changes first; the program's group changes only while one runs, and
  // setpriority's result is not checked.
  g_pipeSlot.SetPriority(idle ? PriorityClass::Idle : PriorityClass::Regular, idle ? 31 : 0);
  if (pid_t group = g_pipeChildGroup.load()) setpriority(PRIO_PGRP, static_cast<id_t>(group), idle ? 19 : 0);
}

// ---- The picture in and out ------------------------------------------------------------------

int WritePipeInput(const std::string& path, const IndexedPicture& picture, PipeFormat format, bool raw) {
  // One palette index per pixel, so a row is width bytes.
  const size_t row = static_cast<size_t>(picture.width);
  const size_t size = row * static_cast<size_t>(picture.height);
  Block top;  // rows top first, as the writer takes them
  // A missing or empty picture is reported the same as a failed allocation, kWriteNoMemory.
  if (!picture.pixels || picture.width < 1 || picture.height < 1 || CheckSwapperSpace(top, size) != 0)
    return kWriteNoMemory;
  // Stored rows run bottom first; with height 3, output row 0 takes stored row 2 and output row 2
  // takes stored row 0.
  for (int32_t y = 0; y < picture.height; ++y)
    std::memcpy(top.data() + row * y, picture.pixels.data() + row * (picture.height - 1 - y), row);
  // The palette and colour count are copied because BWDither changes them for PBM; the caller's
  // picture stays as it is.
  uint8_t red[256], green[256], blue[256];
  std::memcpy(red, picture.red, 256);
  std::memcpy(green, picture.green, 256);
  std::memcpy(blue, picture.blue, 256);
  int32_t colors = picture.colorCount;
  if (format == PipeFormat::kPbm &&
      BWDither(top.data(), picture.width, picture.height, red, green, blue, &colors) != 0)
    return kWriteNoMemory;
  // The PipeFormat value is passed straight through as the writer's colour choice.
  return WritePBM(path.c_str(), top.data(), picture.width, picture.height, red, green, blue, colors,
                  static_cast<int>(format), raw ? 1 : 0);
}

bool ReadPipeOutput(const std::string& path, IndexedPicture& out, const Settings& options) {
  PictureInfo info{};
  out.pixels = LoadPBM(path.c_str(), &out.width, &out.height, out.red, out.green, out.blue, nullptr,
                       &info, options);
  // As after every load: the palette compaction counts the entries in use.
  out.colorCount = 256;
  // False when the reader returned no pixels; the size and palette fields may still have been
  // written.
  return static_cast<bool>(out.pixels);
}

// ---- The pipe thread -------------------------------------------------------------------------

int RunPipe(PipeHost& host, WorkerControl& control) {
  // The options of this pipe run (the reading back of the program's output uses them).
  const std::shared_ptr<const Settings> options = SettingsSnapshot();
  // TempFile removes both files on every return from RunPipe.
  TempFile input(MakeTempName(kPipeTempPrefix));
  TempFile output(MakeTempName(kPipeTempPrefix));
  if (input.path().empty() || output.path().empty()) {
    ErrorBox(kPipeErrorTitle, "Couldn't make the temporary files in " + TempDirectory());
    return 1;
  }
  // EndGuard restores the menus on every return after this point, including the early ones below.
  host.BeginPipes();
  struct EndGuard {
    PipeHost& host;
    ~EndGuard() { host.EndPipes(); }
  } end{host};

  PipeChoice choice;
  // A cancelled dialog, a command without a program, no picture or a failed write all end quietly
  // with 0.
  if (!host.RunPipeDialog(choice)) return 0;
  PipeCommand command;
  if (!PreparePipeCommand(choice.command, input.path(), output.path(), command)) return 0;

  {
    // The copy lives only in this block, so its memory is freed before the program runs.
    IndexedPicture picture;
    if (!host.CopyPicture(picture)) return 0;
    if (WritePipeInput(input.path(), picture, choice.format, choice.raw) != 0) return 0;
  }

  // Stop is either the worker's request or a process stop signal, polled every 100 ms.
  const PipeRunResult run = RunPipeProgram(
      command, input.path(), output.path(),
      [&] { return control.StopRequested() || StopSignalled(); }, &g_pipeChildGroup);
  // Only a program that could not be started returns 1.
  if (run.status == PipeRunResult::Status::kNotStarted) {
    ErrorBox(kPipeErrorTitle, "Couldn't start program " + command.argv[0] + ", error " +
                                  std::strerror(run.error));
    return 1;
  }
  if (run.status == PipeRunResult::Status::kStopped) return 0;

  Platform& platform = CurrentPlatform();
  // The status title is saved and put back around the read.
  const std::string title = platform.StatusTitle();
  platform.SetStatusTitle("Reading in from Pipe");
  IndexedPicture result;
  const bool read = ReadPipeOutput(output.path(), result, *options);
  platform.SetStatusTitle(title);
  if (!read) {
    ErrorBox(kPipeErrorTitle, "Couldn't read in piped info");
    return 0;
  }
  // The picture is installed with the options snapshot taken at the start, not with the settings
  // current now.
  host.InstallPicture(result, *options);
  return 0;
}

}  // namespace pixavue
