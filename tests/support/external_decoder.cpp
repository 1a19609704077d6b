/*
 * Runs a decoder given as an argument list, with the picture file appended, and reads the Netpbm
 * picture it writes to standard output as RGB. RunProgram collects that output through a pipe and
 * discards error output. DecodeWithProgram hands the bytes to a local ParsePnm that accepts P1-P6
 * with maxval up to 255 and says why parsing failed.
 */
#include "support/external_decoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace pixavue::test {

namespace {

// Reads a PNM header number, skipping white space and comments.
bool Number(const std::vector<uint8_t>& d, size_t& i, int& value) {
  while (i < d.size() && (std::isspace(d[i]) || d[i] == '#')) {
    if (d[i] == '#')
      while (i < d.size() && d[i] != '\n') ++i;
    else
      ++i;
  }
  // Digits stop being taken once the value reaches 1000000; false when no digit follows the
  // skipped text.
  if (i >= d.size() || !std::isdigit(d[i])) return false;
  value = 0;
  while (i < d.size() && std::isdigit(d[i]) && value < 1000000) value = value * 10 + (d[i++] - '0');
  return true;
}

bool ParsePnm(const std::vector<uint8_t>& d, RgbImage& out, std::string& error) {
  if (d.size() < 2 || d[0] != 'P' || d[1] < '1' || d[1] > '6') {
    error = "output is not a PNM picture";
    return false;
  }
  const int kind = d[1] - '0';
  const bool bitmap = kind == 1 || kind == 4;
  const bool grey = kind == 2 || kind == 5;
  size_t i = 2;
  int maxval = 1;
  // Only maxval 1 to 255 is accepted, so raw samples are one byte each.
  if (!Number(d, i, out.width) || !Number(d, i, out.height) || (!bitmap && !Number(d, i, maxval)) ||
      out.width <= 0 || out.height <= 0 || maxval <= 0 || maxval > 255) {
    error = "bad PNM header";
    return false;
  }
  const size_t pixels = static_cast<size_t>(out.width) * out.height;
  out.rgb.assign(pixels * 3, 0);
  // Bitmaps keep maxval 1, so their 0 or 1 becomes 0 or 255; for maxval 100 a sample of 50 gives
  // (12750 + 50) / 100 = 128.
  auto scale = [maxval](int v) { return static_cast<uint8_t>((v * 255 + maxval / 2) / maxval); };
  auto set = [&](size_t p, int r, int g, int b) {
    out.rgb[3 * p] = scale(r);
    out.rgb[3 * p + 1] = scale(g);
    out.rgb[3 * p + 2] = scale(b);
  };
  if (kind >= 4) {
    ++i;  // the single white space after the header
    const size_t rowBytes = kind == 4 ? (static_cast<size_t>(out.width) + 7) / 8
                                      : static_cast<size_t>(out.width) * (grey ? 1 : 3);
    // The whole raster is checked against the data length once, so the loop can index rows
    // directly; with width 10 a P4 row takes 2 bytes.
    if (d.size() < i + rowBytes * out.height) {
      error = "PNM data too short";
      return false;
    }
    for (size_t p = 0; p < pixels; ++p) {
      const size_t y = p / out.width, x = p % out.width;
      const uint8_t* row = d.data() + i + y * rowBytes;
      if (kind == 4) {
        const int v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 1;  // 1 is black
        set(p, v, v, v);
      } else if (grey) {
        set(p, row[x], row[x], row[x]);
      } else {
        set(p, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
      }
    }
    return true;
  }
  for (size_t p = 0; p < pixels; ++p) {
    int v[3];
    if (bitmap) {
      while (i < d.size() && d[i] != '0' && d[i] != '1') ++i;
      if (i >= d.size()) break;
      v[0] = v[1] = v[2] = d[i++] == '1' ? 0 : 1;
    } else if (grey) {
      if (!Number(d, i, v[0])) break;
      v[1] = v[2] = v[0];
    } else if (!Number(d, i, v[0]) || !Number(d, i, v[1]) || !Number(d, i, v[2])) {
      break;
    }
    set(p, v[0], v[1], v[2]);
    // Returns as soon as the last pixel is stored; a break when data runs out falls through to the
    // error.
    if (p + 1 == pixels) return true;
  }
  error = "PNM data too short";
  return false;
}

}  // namespace

bool ProgramOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  // Without PATH nothing is found; empty entries are skipped, not read as the current directory.
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

bool RunProgram(const std::vector<std::string>& command, std::vector<uint8_t>& output,
                std::string* error) {
  output.clear();
  auto fail = [&](const std::string& reason) {
    if (error) *error = command.empty() ? reason : command[0] + ": " + reason;
    return false;
  };
  if (command.empty()) return fail("no program");
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return fail("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so read sees end of file once the child exits; the pipe is
  // drained before waitpid so the child cannot block on a full pipe.
  close(pipeFds[1]);
  if (spawned == 0) {
    uint8_t chunk[65536];
    ssize_t n;
    while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0) output.insert(output.end(), chunk, chunk + n);
  }
  close(pipeFds[0]);
  if (spawned != 0) return fail("cannot be run (not installed?)");
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("failed");
  return true;
}

bool DecodeWithProgram(const std::vector<std::string>& command, const std::string& file,
                       RgbImage& out, std::string* error) {
  std::vector<std::string> args = command;
  args.push_back(file);
  std::vector<uint8_t> output;
  if (!RunProgram(args, output, error)) return false;
  std::string why;
  if (ParsePnm(output, out, why)) return true;
  // command is non-empty here, since RunProgram fails first on an empty one.
  if (error) *error = command[0] + ": " + why;
  return false;
}

}  // namespace pixavue::test
