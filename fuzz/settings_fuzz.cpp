// Feeds arbitrary bytes to the settings file reader. Only files of exactly 2852 bytes are parsed
// (any other size is replaced by defaults), so every input is cut or zero-padded to that size;
// an input whose first byte is odd is also tried as it is, to reach the replacement path.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace {

void ReadBack(const std::string& path) {
  // One argument counts as "a file was named", so the fuzzer never changes directory.
  pixavue::LoadSettings(path, 1);
  pixavue::WindowPositions positions;
  pixavue::ReadWindowPositions(path, positions);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pixavue::fuzz::QuietInput quiet;
  static const std::string path = pixavue::fuzz::ScratchFolder() + "/Pixavue.ini";
  std::vector<uint8_t> file(pixavue::kSettingsFileSize, 0);
  for (size_t i = 0; i < size && i < file.size(); ++i) file[i] = data[i];
  pixavue::fuzz::WriteFile(path, file.data(), file.size());
  ReadBack(path);
  if (size > 0 && (data[0] & 1)) {
    pixavue::fuzz::WriteFile(path, data, size);
    ReadBack(path);
  }
  return 0;
}
