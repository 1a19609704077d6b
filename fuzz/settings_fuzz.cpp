// Feeds arbitrary bytes to the settings file reader (and so to the writer of defaults).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pixavue::HeadlessPlatform platform;
  static const std::string path = [] {
    platform.SetEcho(false);
    pixavue::SetPlatform(&platform);
    return "/tmp/pixavue-settings-fuzz-" + std::to_string(getpid()) + ".ini";
  }();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // One argument counts as "a file was named", so the fuzzer never changes directory.
  pixavue::LoadSettings(path, 1);
  pixavue::WindowPositions positions;
  pixavue::ReadWindowPositions(path, positions);
  return 0;
}
