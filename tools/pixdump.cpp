// pixdump FILE: loads FILE through the program's loading pipeline without any window and writes
// the resulting 8-bit picture as a binary PPM (P6) on standard output. One line on standard
// error gives width, height, colour count, format text and note text, separated by tabs.
// Exit status 1 when the file could not be read (the built-in picture replaced it), 2 on a
// usage or output error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/loader.h"
#include "shell/picture.h"

using namespace pixavue;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pixdump FILE\n");
    return 2;
  }
  static HeadlessPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);

  // Options at their defaults, or as the settings file in $PIXAVUEINI says (read only).
  if (const char* dir = std::getenv("PIXAVUEINI"); dir && *dir)
    ReadSettings(std::string(dir) + "/Pixavue.ini");
  g_settings.displaySystemPalette = 0;
  g_batch.active = true;  // no window, no palette realisation

  CopyText(g_picture.loadName, argv[1]);
  LoadPictureFile();
  const Picture& pic = g_picture;

  std::vector<uint8_t> out;
  char header[64];
  int n = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", pic.width, pic.height);
  out.assign(header, header + n);
  out.reserve(out.size() + static_cast<size_t>(pic.width) * pic.height * 3);
  for (int32_t y = pic.height - 1; y >= 0; --y) {
    const uint8_t* row = pic.pixels.data() + static_cast<size_t>(y) * pic.width;
    for (int32_t x = 0; x < pic.width; ++x) {
      uint8_t i = row[x];
      out.push_back(pic.red[i]);
      out.push_back(pic.green[i]);
      out.push_back(pic.blue[i]);
    }
  }
  bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
  std::fprintf(stderr, "%d\t%d\t%d\t%s\t%s\n", pic.width, pic.height, pic.colorCount,
               pic.info.format, pic.info.note);
  if (!written) return 2;
  return std::strcmp(pic.loadName, kInternalImageName) == 0 ? 1 : 0;
}
