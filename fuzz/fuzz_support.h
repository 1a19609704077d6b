// What every fuzz target shares: a quiet program state, a pixel limit low enough that each input
// decodes in milliseconds, and a private scratch folder that is removed when the run ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/picture.h"
#include "formats/reader.h"
#include "platform/platform.h"
#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue::fuzz {

// One megapixel: large enough for every layout a reader has, small enough that a claimed
// maximum-size picture costs little per execution.
constexpr int64_t kFuzzPixelLimit = int64_t{1} << 20;

// A silent headless platform, warnings off, the low pixel limit. Idempotent; fuzz targets take
// it per input through QuietInput.
inline HeadlessPlatform& Quiet() {
  static HeadlessPlatform platform;
  static const bool once = [] {
    platform.SetEcho(false);
    SetPlatform(&platform);
    return true;
  }();
  (void)once;
  SetPixelLimit(kFuzzPixelLimit);
  g_warnings = false;
  return platform;
}

// The options the targets read with: progress texts off.
inline const Settings& QuietOptions() {
  static const Settings options = [] {
    Settings s;
    s.showLoadProgress = 0;
    return s;
  }();
  return options;
}

// The quiet state of Quiet() for one input. When the input is done, the platform's record of
// messages and titles is emptied, so that every input frees what it allocated: libFuzzer checks
// each input for leaks only while inputs do (otherwise it turns the check off, saying that the
// target "accumulates allocated memory in a global state").
class QuietInput {
 public:
  QuietInput() : platform_(Quiet()) {}
  ~QuietInput() { platform_.Clear(); }
  QuietInput(const QuietInput&) = delete;
  QuietInput& operator=(const QuietInput&) = delete;
  HeadlessPlatform& platform() { return platform_; }

 private:
  HeadlessPlatform& platform_;
};

// A folder of our own under the temporary directory, removed with its contents at exit.
inline const std::string& ScratchFolder() {
  // Never destroyed, so that the exit handler can still read it.
  static const std::string* dir = [] {
    std::string pattern = TempDirectory() + "/pixavue-fuzz-XXXXXX";
    auto* made = new std::string(mkdtemp(pattern.data()) ? pattern : std::string("."));
    std::atexit([] {
      std::error_code ec;
      if (*dir != ".") std::filesystem::remove_all(*dir, ec);
    });
    return made;
  }();
  return *dir;
}

// Writes bytes to a file (fuzz targets whose code under test reads files by name).
inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace pixavue::fuzz
