/*
 * Runs external decoders and reads their Netpbm output back as RGB, so writers can be checked by
 * programs other than our own readers. RunTool splits a command line into words, spawns the
 * program with input from /dev/null and both outputs sent to temporary files, waits for it, then
 * reads the files back. DecodeWithTool passes that output, or a named output file, to ParsePnm,
 * which walks the header and raster through a PnmCursor holding the shared read position.
 */
#include "support/decode_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace pixavue::test {

namespace {

// Splits at runs of white space with no quoting, so no argument can hold a space.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// A temporary file removed when it goes out of scope.
struct TempFile {
  TempFile() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/pixavue-toolXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp fills in the trailing XXXXXX of the writable, NUL-terminated copy; path is set only
    // on success, so the destructor unlinks only a file it created.
    fd = mkstemp(name.data());
    if (fd >= 0) path = name.data();
  }
  ~TempFile() {
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
  }
  int fd = -1;
  std::string path;
};

// Netpbm header reader over a byte array.
struct PnmCursor {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;

  // Skips white space and '#' comments up to the line end, then reads digits, taking no more once
  // the value reaches 1000000000 so the long cannot overflow.
  bool Number(int& value) {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
      } else if (std::isspace(bytes[at])) {
        ++at;
      } else {
        break;
      }
    }
    if (at >= bytes.size() || !std::isdigit(bytes[at])) return false;
    long v = 0;
    while (at < bytes.size() && std::isdigit(bytes[at]) && v < 1000000000) v = v * 10 + (bytes[at++] - '0');
    value = static_cast<int>(v);
    return true;
  }
  // A plain bitmap's pixels need not be separated: one '0' or '1' at a time.
  bool Bit(int& value) {
    // Stops at the next '0' or '1'; any other character that is neither white space nor a comment
    // fails the read.
    while (at < bytes.size() && bytes[at] != '0' && bytes[at] != '1') {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
      } else if (!std::isspace(bytes[at])) {
        return false;
      } else {
        ++at;
      }
    }
    if (at >= bytes.size()) return false;
    value = bytes[at++] - '0';
    return true;
  }
};

}  // namespace

bool ToolAvailable(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry stands for the current directory; directories and non-executable files
    // do not count.
    std::string full = (dir.empty() ? "." : dir) + "/" + program;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

bool ParsePnm(const std::vector<uint8_t>& bytes, RgbImage& out) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6') return false;
  const int kind = bytes[1] - '0';
  PnmCursor c{bytes, 2};
  int w = 0, h = 0, maxval = 1;
  if (!c.Number(w) || !c.Number(h) || w <= 0 || h <= 0) return false;
  if (kind != 1 && kind != 4 && (!c.Number(maxval) || maxval <= 0 || maxval > 65535)) return false;
  // Caps the picture at 2^28 pixels (768 MiB of RGB) before allocating.
  if (static_cast<int64_t>(w) * h > (int64_t{1} << 28)) return false;
  out.width = w;
  out.height = h;
  out.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
  const size_t pixels = static_cast<size_t>(w) * h;
  // Maps 0..maxval onto 0..255 with rounding: for maxval 15 a sample of 7 gives (1785 + 7) / 15 =
  // 119, and 15 gives 255.
  auto scale = [maxval](int v) {
    return static_cast<uint8_t>(maxval == 255 ? v : (v * 255 + maxval / 2) / maxval);
  };
  if (kind >= 4) {
    if (c.at >= bytes.size() || !std::isspace(bytes[c.at])) return false;
    ++c.at;  // the single white-space character before the raster
  }
  const int samples = (kind == 3 || kind == 6) ? 3 : 1;
  const size_t sampleBytes = maxval > 255 ? 2 : 1;
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t rgb[3];
    if (kind == 1 || kind == 4) {
      int bit = 0;
      if (kind == 1) {
        if (!c.Bit(bit)) return false;
      } else {
        // Raw bitmap rows are padded to whole bytes and the cursor is not advanced, so each pixel
        // is addressed from the raster start: with width 10 a row is 2 bytes, and pixel x 9 of row
        // 1 is bit 6 of the byte at offset 3.
        const size_t x = i % w, y = i / w;
        const size_t at = c.at + y * ((w + 7) / 8) + x / 8;
        if (at >= bytes.size()) return false;
        bit = (bytes[at] >> (7 - x % 8)) & 1;
      }
      rgb[0] = rgb[1] = rgb[2] = bit ? 0 : 255;
    } else {
      for (int s = 0; s < samples; ++s) {
        int v = 0;
        if (kind <= 3) {
          if (!c.Number(v) || v > maxval) return false;
        } else {
          if (c.at + sampleBytes > bytes.size()) return false;
          v = sampleBytes == 2 ? (bytes[c.at] << 8) | bytes[c.at + 1] : bytes[c.at];
          c.at += sampleBytes;
        }
        rgb[s] = scale(v);
      }
      if (samples == 1) rgb[1] = rgb[2] = rgb[0];
    }
    std::memcpy(&out.rgb[3 * i], rgb, 3);
  }
  return true;
}

bool RunTool(const std::string& commandLine, std::vector<uint8_t>& output, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::vector<std::string> words = SplitWords(commandLine);
  if (words.empty()) return fail("empty command line");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Output goes to files, not a pipe, because nothing is read until the child exits; a full pipe
  // could leave the child blocked while waitpid waits on it.
  TempFile stdoutFile, stderrFile;
  if (stdoutFile.fd < 0 || stderrFile.fd < 0) return fail("no temporary file");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stdoutFile.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, stderrFile.fd, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(commandLine + ": cannot start: " + std::strerror(rc));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(commandLine + ": waitpid failed");
  }
  // Error output is read before the status check so a failure message can include it; on success
  // it still comes back through error, possibly empty.
  std::vector<uint8_t> messages = ReadFileBytes(stderrFile.path);
  std::string stderrText(messages.begin(), messages.end());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail(commandLine + ": exit status " + std::to_string(status) + ": " + stderrText);
  output = ReadFileBytes(stdoutFile.path);
  if (error) *error = stderrText;
  return true;
}

bool DecodeWithTool(const std::string& commandLine, RgbImage& out, std::string* error,
                    const std::string& outputPath) {
  std::vector<uint8_t> picture;
  if (!RunTool(commandLine, picture, error)) return false;
  // With an output file, the tool's standard output is ignored.
  if (!outputPath.empty()) picture = ReadFileBytes(outputPath);
  if (!ParsePnm(picture, out)) {
    // error here still holds what RunTool left: the tool's error output.
    if (error) *error = commandLine + ": no readable picture in its output: " + *error;
    return false;
  }
  return true;
}

}  // namespace pixavue::test
