// pixdump FILE: loads FILE through the program's loading pipeline without any window and writes
// the resulting 8-bit picture as a binary PPM (P6) on standard output. One line on standard
// error gives width, height, colour count, format text and note text, separated by tabs; when
// the file could not be read, a line before it says why. Exit status 1 when the file could not
// be read (the built-in picture replaced it), 2 on a usage or output error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/canvas.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/loader.h"
#include "core/picture.h"

using namespace pixavue;

namespace {

constexpr const char* kUsage =
    "Usage: pixdump FILE\n"
    "       pixdump --help | --version\n"
    "Loads FILE as Pixavue does, without a window, and writes the picture as a binary PPM\n"
    "on standard output. One line on standard error gives width, height, colour count,\n"
    "format text and note text, separated by tabs; when the file cannot be read, a line\n"
    "before it says why. Exit status: 0 when the file was read, 1 when it could not be (the\n"
    "built-in picture is written instead), 2 on a usage or output error. Options come from\n"
    "$PIXAVUEINI/Pixavue.ini when it exists.\n"
    "Use \"pixdump -- FILE\" for a file whose name begins with '-'.\n";

}  // namespace

int main(int argc, char** argv) {
  const char* file = nullptr;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", kProgramTitle);
    return 0;
  }
  if (argc == 2 && (argv[1][0] != '-' || std::strcmp(argv[1], "-") == 0)) {
    file = argv[1];
  } else if (argc == 3 && std::strcmp(argv[1], "--") == 0) {
    file = argv[2];
  }
  if (!file || !*file) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  static HeadlessPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  // Metafiles are drawn with QPainter from the canvas library, loaded only when one is read, so
  // that the tool starts without Qt.
  LoadCanvasLibraryOnDemand();

  // Options at their defaults, or as the settings file in $PIXAVUEINI says (read only).
  if (const char* dir = std::getenv("PIXAVUEINI"); dir && *dir)
    ReadSettings(std::string(dir) + "/Pixavue.ini");
  ChangeSettings([](Settings& s) { s.displaySystemPalette = 0; });
  g_batch.active = true;  // no window, no palette realisation

  const LoadOutcome loaded =
      LoadPictureFile(file, OnLoadFailure::kBuiltInPicture, *SettingsSnapshot());
  if (!loaded.loaded) std::fprintf(stderr, "pixdump: %s\n", loaded.message.c_str());
  const Picture& pic = g_picture;

  // Top row first, through the palette, one row at a time.
  bool written = std::fprintf(stdout, "P6\n%d %d\n255\n", pic.width, pic.height) > 0;
  std::vector<uint8_t> row(static_cast<size_t>(pic.width) * 3);
  for (int32_t y = pic.height - 1; y >= 0 && written; --y) {
    const uint8_t* src = pic.pixels.data() + static_cast<size_t>(y) * pic.width;
    uint8_t* dst = row.data();
    for (int32_t x = 0; x < pic.width; ++x, dst += 3) {
      const uint8_t i = src[x];
      dst[0] = pic.red[i];
      dst[1] = pic.green[i];
      dst[2] = pic.blue[i];
    }
    written = std::fwrite(row.data(), 1, row.size(), stdout) == row.size();
  }
  written = written && std::fflush(stdout) == 0;
  std::fprintf(stderr, "%d\t%d\t%d\t%s\t%s\n", pic.width, pic.height, pic.colorCount,
               pic.info.format, pic.info.note);
  if (!written) return 2;
  if (loaded.loaded) return 0;
  if (const std::string why = CanvasLibraryError(); !why.empty())
    std::fprintf(stderr, "pixdump: %s\n", why.c_str());
  return 1;
}
