// The built program on a real (virtual) X display, driven with xdotool as a user drives it:
// it opens the file named on its command line, and the keys 2, Shift+2, Ctrl+R, a drag and Z,
// Alt+Z, G and I act on the picture. The window's size and title are read from the X server,
// the operations list from the file PIXAVUE_DEBUG_LOG names. Skips when Xvfb or xdotool is
// missing; every wait is bounded.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace pixavue {
namespace {

using namespace std::chrono_literals;

bool HaveProgram(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a shell command (bounded by `timeout`) and returns its standard output.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(("timeout 10 " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : 0;
}

// Waits for a child to end; kills it when it does not end in time. Returns its exit status
// (-1 when it had to be killed).
int Reap(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

class ProgramOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("Xvfb") || !HaveProgram("xdotool"))
      GTEST_SKIP() << "Xvfb or xdotool not installed";
    // A free display number: no lock file and no socket, and Xvfb accepts it.
    for (int n = 90 + getpid() % 100; n < 400 && !xvfb_; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      struct stat st;
      if (stat(lock.c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0) continue;
      display_ = ":" + std::to_string(n);
      pid_t pid = Spawn({"Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                        {"PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin")});
      if (pid == 0) continue;
      if (WaitUntil([&] { return stat(socket.c_str(), &st) == 0; }, 5s)) {
        xvfb_ = pid;
      } else {
        Reap(pid, 1s);
      }
    }
    if (!xvfb_) GTEST_SKIP() << "Xvfb did not start";
  }
  void TearDown() override {
    if (program_) Reap(program_, 1ms);
    if (xvfb_) {
      kill(xvfb_, SIGTERM);
      Reap(xvfb_, 5s);
    }
  }
  std::string X(const std::string& args) { return RunCommand("env DISPLAY=" + display_ + " xdotool " + args); }
  std::string Geometry(const std::string& window) {
    std::string out = X("getwindowgeometry " + window);
    size_t at = out.find("Geometry: ");
    return at == std::string::npos ? "" : out.substr(at + 10);
  }
  bool WaitForGeometry(const std::string& window, const std::string& expect) {
    return WaitUntil([&] { return Geometry(window) == expect; }, 5s);
  }

  std::string display_;
  pid_t xvfb_ = 0;
  pid_t program_ = 0;
};

TEST_F(ProgramOnXvfb, OpensTheFileAndAnswersKeysAndTheMouse) {
  test::ScratchDir dir;
  // A 300 x 200 grey picture and a palette snapshot (no first-start question).
  std::string pgm = "P5\n300 200\n255\n";
  for (int i = 0; i < 300 * 200; ++i) pgm += static_cast<char>((i * 7) & 255);
  ASSERT_TRUE(test::WriteFileBytes(dir.File("Bild-\xC3\xBC.pgm"), std::vector<uint8_t>(pgm.begin(), pgm.end())));
  ASSERT_TRUE(test::WriteFileBytes(dir.File("Pixavue.pal"), std::vector<uint8_t>(768, 128)));
  const std::string log = dir.File("debug.log");

  std::vector<std::string> env = {"DISPLAY=" + display_, "PIXAVUEINI=" + dir.path(),
                                  "PIXAVUE_DEBUG_LOG=" + log, "HOME=" + dir.path(),
                                  "XDG_RUNTIME_DIR=" + dir.path(), "LANG=C.UTF-8"};
  // The sanitizer build's settings reach the program too.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
  program_ = Spawn({"timeout", "60", std::string(PIXAVUE_BINARY_DIR) + "/pixavue", dir.File("Bild-\xC3\xBC.pgm")},
                   env);
  ASSERT_NE(program_, 0);

  std::string window;
  ASSERT_TRUE(WaitUntil([&] {
    window = X("search --name '^Pixavue V1.22a - Bild-\xC3\xBC.pgm$'");
    return !window.empty() && window.find('\n') == std::string::npos;
  }));
  EXPECT_TRUE(WaitForGeometry(window, "300x200"));
  X("windowfocus --sync " + window);

  X("key 2");
  EXPECT_TRUE(WaitForGeometry(window, "600x400"));
  X("key shift+2");
  EXPECT_TRUE(WaitForGeometry(window, "300x200"));
  X("key ctrl+r");
  EXPECT_TRUE(WaitForGeometry(window, "200x300"));

  // A drag shows its size in the title and gives it back on release.
  X("mousemove --window " + window + " 30 30 mousedown 1 mousemove --window " + window + " 80 100");
  EXPECT_TRUE(WaitUntil([&] { return X("getwindowname " + window) == "51 X 71"; }, 5s))
      << X("getwindowname " + window);
  X("mouseup 1");
  EXPECT_TRUE(WaitUntil([&] { return X("getwindowname " + window) == "Pixavue V1.22a - Bild-\xC3\xBC.pgm"; }, 5s));
  X("key z");
  // 51 x 71 pixels, in the smallest client the window keeps.
  EXPECT_TRUE(WaitForGeometry(window, "200x80"));
  X("key alt+z");
  EXPECT_TRUE(WaitForGeometry(window, "200x300"));
  X("key g i");
  EXPECT_TRUE(WaitUntil([&] { return !X("search --onlyvisible --name '^Pixavue Image Information$'").empty(); }, 5s));
  X("windowfocus --sync " + window);
  X("key alt+F4");
  EXPECT_EQ(Reap(program_, 20s), 0);
  program_ = 0;

  std::ifstream in(log);
  std::vector<std::string> operations;
  int paints = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("operation ", 0) == 0) operations.push_back(line.substr(10));
    if (line.rfind("painted ", 0) == 0) ++paints;
  }
  EXPECT_EQ(operations, (std::vector<std::string>{"Image Doubled", "Image Halved", "Rotated CWise",
                                                 "Zoomed In", "Zoomed Out"}));
  EXPECT_GE(paints, 6);
}

// A window destroyed from outside (a window manager, "xdotool windowclose") ends the program,
// as closing it does; hiding the title bar and floating (new frame flags) do not.
TEST_F(ProgramOnXvfb, EndsWhenItsWindowIsDestroyedFromOutside) {
  test::ScratchDir dir;
  ASSERT_TRUE(test::WriteFileBytes(dir.File("Pixavue.pal"), std::vector<uint8_t>(768, 128)));
  std::vector<std::string> env = {"DISPLAY=" + display_, "PIXAVUEINI=" + dir.path(),
                                  "HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + dir.path()};
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
  program_ = Spawn({"timeout", "60", std::string(PIXAVUE_BINARY_DIR) + "/pixavue"}, env);
  ASSERT_NE(program_, 0);
  auto findWindow = [&] {
    std::string window;
    WaitUntil([&] {
      window = X("search --onlyvisible --name '^Pixavue V1.22a$'");
      return !window.empty() && window.find('\n') == std::string::npos;
    }, 30s);  // a loaded machine (a sanitizer build beside other work) can be slow to map it
    return window;
  };
  std::string window = findWindow();
  ASSERT_FALSE(window.empty());
  X("windowfocus --sync " + window);
  X("key t f");
  std::this_thread::sleep_for(500ms);
  int status = 0;
  ASSERT_EQ(waitpid(program_, &status, WNOHANG), 0) << "ended with new frame flags";
  window = findWindow();
  ASSERT_FALSE(window.empty());
  X("windowclose " + window);
  EXPECT_EQ(Reap(program_, 10s), 0);
  program_ = 0;
}

}  // namespace
}  // namespace pixavue
