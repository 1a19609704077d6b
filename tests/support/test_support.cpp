/*
 * Gathers the tests' shared machinery for the reference pictures and the picture under test.
 * TestDataDir finds the reference folder from PIXAVUE_TESTDATA or the built-in path and accepts it
 * only when MANIFEST.tsv is present. TestDataPath and ReadManifest build on it and look again on
 * each call. PPM reading and writing, palette expansion, PSNR and pixel counting convert and
 * compare RgbImage values. ScratchDir, ScopedEnv, DeviceForTest and RunIntoClosedPipe prepare
 * files, environment and processes, while a listener installed at load time reports filters that
 * select no test and PixavueTest resets platform and global state around every test.
 */
#include "support/test_support.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "formats/reader.h"
#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue::test {

std::string ReadSourceHelpPage(const std::string& fileName) {
  std::ifstream in(std::string(PIXAVUE_SOURCE_DIR) + "/src/shell/help/" + fileName,
                   std::ios::binary);
  // A missing page gives an empty string, not an error.
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TestDataDir() {
  const char* env = std::getenv("PIXAVUE_TESTDATA");
  // An empty PIXAVUE_TESTDATA counts as unset, so the compiled-in folder is used.
  std::string dir = env && *env ? env : PIXAVUE_TESTDATA;
  struct stat st;
  // A folder counts only when it holds MANIFEST.tsv; otherwise the result is empty, which
  // PIXAVUE_REQUIRE_TESTDATA turns into a skip. Nothing is cached, so a ScopedEnv change is seen
  // on the next call.
  if (stat((dir + "/MANIFEST.tsv").c_str(), &st) != 0) return {};
  return dir;
}

std::string TestDataPath(const std::string& relative) {
  std::string dir = TestDataDir();
  return dir.empty() ? std::string() : dir + "/" + relative;
}

std::vector<ManifestEntry> ReadManifest() {
  std::vector<ManifestEntry> out;
  std::string dir = TestDataDir();
  if (dir.empty()) return out;
  std::ifstream in(dir + "/MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // Rows with fewer than eight tab-separated columns are dropped. Columns 5 and 6 are passed
    // over, and atoi turns a '-' size into 0.
    if (cols.size() < 8) continue;
    ManifestEntry e;
    e.file = cols[0];
    e.format = cols[1];
    e.variant = cols[2];
    e.width = std::atoi(cols[3].c_str());
    e.height = std::atoi(cols[4].c_str());
    e.reference = cols[7];
    e.notes = cols.size() > 8 ? cols[8] : "";
    out.push_back(e);
  }
  return out;
}

std::vector<ManifestEntry> ManifestFor(const std::string& format) {
  std::vector<ManifestEntry> out;
  // Exact, case-sensitive match on the format column; each call reads the manifest again.
  for (auto& e : ReadManifest())
    if (e.format == format) out.push_back(e);
  return out;
}

namespace {
// Next PNM header number, skipping white space and comments.
bool NextNumber(std::istream& in, int& value) {
  int c;
  while ((c = in.get()) != EOF) {
    if (c == '#') {
      while ((c = in.get()) != EOF && c != '\n') {
      }
    } else if (!std::isspace(c)) {
      break;
    }
  }
  // Only unsigned decimal digits are accepted: EOF or any other first character fails. The number
  // ends at the first non-digit, which is left unread.
  if (c == EOF || !std::isdigit(c)) return false;
  value = c - '0';
  while (std::isdigit(in.peek())) value = value * 10 + (in.get() - '0');
  return true;
}
}  // namespace

bool ReadPpm(const std::string& path, RgbImage& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char p = 0, kind = 0;
  in.get(p);
  in.get(kind);
  int maxval = 0;
  if (p != 'P' || (kind != '6' && kind != '3')) return false;
  if (!NextNumber(in, out.width) || !NextNumber(in, out.height) || !NextNumber(in, maxval))
    return false;
  // Only maxval 255 is accepted, so each sample fits one byte. out's size fields may already be
  // set when this returns false.
  if (maxval != 255 || out.width <= 0 || out.height <= 0) return false;
  size_t n = static_cast<size_t>(out.width) * out.height * 3;
  out.rgb.assign(n, 0);
  if (kind == '6') {
    // NextNumber leaves the white space after maxval unread, so exactly one byte is skipped before
    // the raster. A short file fails because gcount falls below width x height x 3.
    in.get();  // the single white space after maxval
    in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
  }
  for (size_t i = 0; i < n; ++i) {
    int v;
    if (!NextNumber(in, v)) return false;
    out.rgb[i] = static_cast<uint8_t>(v);
  }
  return true;
}

bool WritePpm(const std::string& path, const RgbImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
  return static_cast<bool>(out);
}

RgbImage ExpandPicture(const uint8_t* pixels, int width, int height, const uint8_t* red,
                       const uint8_t* green, const uint8_t* blue) {
  RgbImage img;
  img.width = width;
  img.height = height;
  img.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Input rows hold one byte per pixel with no padding, bottom row first: with height 4, output
    // row 0 reads input row 3.
    const uint8_t* row = pixels + static_cast<size_t>(height - 1 - y) * width;
    uint8_t* out = img.rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      out[3 * x] = red[row[x]];
      out[3 * x + 1] = green[row[x]];
      out[3 * x + 2] = blue[row[x]];
    }
  }
  return img;
}

double Psnr(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  // Identical pictures, including two empty ones of the same size, return here before the division
  // by zero below.
  if (sum == 0) return INFINITY;
  double mse = sum / static_cast<double>(a.rgb.size());
  // Mean squared error over every sample: if each sample is off by 1, mse is 1 and the result is
  // 10 x log10(65025), about 48.13 dB.
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

int64_t CountDifferentPixels(const RgbImage& a, const RgbImage& b, std::string* where) {
  if (a.width != b.width || a.height != b.height) {
    if (where) {
      std::ostringstream s;
      s << "size " << a.width << "x" << a.height << " vs " << b.width << "x" << b.height;
      *where = s.str();
    }
    return -1;
  }
  int64_t count = 0;
  // Compares whole RGB triples; only width and height were checked, not the buffer sizes.
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) {
      if (count == 0 && where) {
        size_t px = i / 3;
        std::ostringstream s;
        // x and y come from the pixel index: width 10, pixel 23 gives x=3, y=2. where is left
        // untouched when no pixel differs.
        s << "first at x=" << px % a.width << " y=" << px / a.width << " (top row 0): "
          << int(a.rgb[i]) << "," << int(a.rgb[i + 1]) << "," << int(a.rgb[i + 2]) << " vs "
          << int(b.rgb[i]) << "," << int(b.rgb[i + 1]) << "," << int(b.rgb[i + 2]);
        *where = s.str();
      }
      ++count;
    }
  }
  return count;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string DeviceForTest(const std::string& dir, const std::string& kind) {
  const bool full = kind == "full";
  const std::string node = dir + "/device-" + kind;
  // A character device with major 1 and minor 7 for "full" or 3 for any other kind; mknod succeeds
  // only with the privilege to create device nodes.
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, full ? 7 : 3)) == 0) return node;
  const std::string system = full ? "/dev/full" : "/dev/null";
  // A root run that could not create the node gets an empty string, never the system device.
  if (geteuid() != 0 && access(system.c_str(), W_OK) == 0) return system;
  return {};
}

std::vector<uint8_t> PicturePixels() {
  return {g_picture.pixels.data(), g_picture.pixels.data() + g_picture.pixels.size()};
}

std::vector<uint8_t> PicturePalette() {
  // 768 bytes: 256 red entries, then 256 green, then 256 blue.
  std::vector<uint8_t> p(g_picture.red, g_picture.red + 256);
  p.insert(p.end(), g_picture.green, g_picture.green + 256);
  p.insert(p.end(), g_picture.blue, g_picture.blue + 256);
  return p;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    hadOld_ = true;
    // Copied because the string getenv points to may not survive the setenv below.
    old_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (hadOld_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScratchDir::ScratchDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/pixavue-testXXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  // mkdtemp replaces the XXXXXX in place and creates the folder; on failure path_ stays empty and
  // the destructor removes nothing.
  if (mkdtemp(buf.data())) path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  if (!path_.empty()) {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
}

namespace {

// ctest runs each test by its name, from a list made when the tests were listed. A test made
// from the reference pictures that are missing now has no such name any more: say so as a skip
// (ctest counts "[  SKIPPED ]" as one) instead of passing with nothing run.
class NoTestSelectedListener : public ::testing::EmptyTestEventListener {
  void OnTestIterationStart(const ::testing::UnitTest& unit, int) override {
    const std::string filter = ::testing::GTEST_FLAG(filter);
    // Nothing to report when some test will run, or when the filter is empty or "*".
    if (unit.test_to_run_count() > 0 || filter.empty() || filter == "*") return;
    std::printf("[  SKIPPED ] %s: no such test in this run; tests made from the reference "
                "pictures need them where they were when the tests were listed "
                "(PIXAVUE_TESTDATA)\n",
                filter.c_str());
    std::fflush(stdout);
  }
};

// Runs during static initialisation, so the listener is in place before the tests run; googletest
// takes ownership of listeners appended this way.
const bool g_listenerInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new NoTestSelectedListener);
  return true;
}();

}  // namespace

std::string TestName(const std::string& words) {
  std::string name;
  for (char ch : words) {
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      name += ch;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "_" : name;
}

std::string DitherMethodName(int method) {
  switch (method) {
    case kDitherQuick: return "Quick";
    case kDitherBest: return "Best";
    case kDitherSlow: return "Slow";
    case kDitherGray: return "Gray";
    case kDitherFine: return "Fine";
    case kDitherBuiltIn: return "BuiltIn";
    // Any other number is kept in the name: 42 gives "Method42".
    default: return "Method" + std::to_string(method);
  }
}

int RunIntoClosedPipe(const std::string& command) {
  int fds[2];
  if (pipe(fds) != 0) return -1000;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    // The test process may ignore SIGPIPE, and an ignored disposition survives exec; resetting it
    // lets a write to the closed pipe end the child by signal.
    signal(SIGPIPE, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // 127 when /bin/sh cannot be executed.
    _exit(127);
  }
  close(fds[0]);
  // Both ends close in the parent before it waits, so the pipe has no reader left by the time the
  // child writes.
  close(fds[1]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1000;
  // A child killed by SIGPIPE yields -SIGPIPE. The -1000 for a pipe, fork or waitpid failure lies
  // outside both exit statuses and negated signals.
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

void PixavueTest::SetUp() {
  platform_.SetEcho(false);
  SetPlatform(&platform_);
  // Settings, options and the globals below are reset for every test, so state left by an earlier
  // test in the same program does not carry over.
  PublishSettings(Settings{});
  PublishSlideShowOptions(SlideShowOptions{});
  g_swapperCheck = 0;
  g_warnings = true;
  g_loadCancel = false;
  SetPixelLimit(0);
}

// platform_ dies with the fixture, so it is unregistered here and no pointer to it outlives the
// test.
void PixavueTest::TearDown() { SetPlatform(nullptr); }

std::vector<std::string> PixavueTest::MessageTexts(const std::string& title) {
  std::vector<std::string> out;
  for (const auto& shown : platform_.Messages())
    if (shown.request.title == title) out.push_back(shown.request.text);
  return out;
}

}  // namespace pixavue::test
