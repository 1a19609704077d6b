// pixconvert IN OUT WORD [--colors full|gray|bw] [--quality N]: converts one picture without
// any window. IN is loaded through the program's loading pipeline (as the viewer would, but
// never dithered to the system palette) and saved to OUT by the save worker in the format that
// WORD names (the format words of the script language). Nothing is shared between runs but the
// settings file, which is only read, so that many conversions may run at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/picture.h"
#include "shell/save_worker.h"
#include "platform/platform.h"
#ifdef PIXAVUE_HAVE_CANVAS
#include "platform/canvas_qt.h"
#endif
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/loader.h"

using namespace pixavue;

namespace {

constexpr const char* kUsage =
    "Usage: pixconvert IN OUT WORD [--colors full|gray|bw] [--quality N]\n"
    "       pixconvert --help | --version\n"
    "Converts the picture IN to OUT without a window, as Pixavue would load and save it.\n"
    "WORD names the format of OUT: gif, jpeg, os2, os2_rle, windoze, windoze_rle, tiff_none,\n"
    "tiff_packbits, tiff_lzw, tiff_fax3, tiff_fax4, x11, sun, targa, targa_rle, pbm_ascii,\n"
    "pbm_raw, pcx.\n"
    "  --colors full|gray|bw  colours to save: full colour, grey scale or black and white\n"
    "                         dithered (default: as the settings say, else full)\n"
    "  --quality N            JPEG quality, 1 to 100 (default: as the settings say, else 75)\n"
    "Options come from the settings file ($PIXAVUEINI/Pixavue.ini, else\n"
    "~/.config/pixavue/Pixavue.ini), which is only read. Exit status: 0 when OUT was written\n"
    "completely, 1 when IN could not be read or OUT could not be written (the reason is on\n"
    "standard error), 2 on a usage error.\n";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "pixconvert: %s\n%s", what.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("%s\n", kProgramTitle);
    return 0;
  }

  std::vector<std::string> names;
  std::string colors;
  int quality = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--colors" || a == "--quality") {
      if (i + 1 >= args.size()) return UsageError(a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--colors") {
        if (value != "full" && value != "gray" && value != "bw")
          return UsageError("--colors takes full, gray or bw, not \"" + value + "\"");
        colors = value;
      } else {
        char* end = nullptr;
        long q = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != 0 || q < 1 || q > 100)
          return UsageError("--quality takes a number from 1 to 100, not \"" + value + "\"");
        quality = static_cast<int>(q);
      }
    } else if (a == "--") {
      names.insert(names.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option " + a);
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 3) return UsageError("IN, OUT and WORD are needed");
  const std::string& in = names[0];
  const std::string& out = names[1];
  const std::string& word = names[2];
  if (in.empty() || out.empty()) return UsageError("empty file name");

  // Messages go to standard error ("title: text"); questions take their default answer.
  static HeadlessPlatform platform;
  SetPlatform(&platform);
#ifdef PIXAVUE_HAVE_CANVAS
  InstallQtCanvas();  // metafiles are drawn with QPainter (Qt Gui, no application object)
#endif

  // The user's options, read only (no folder or file is created).
  const ProgramPaths paths = ComputeProgramPaths("pixconvert", false);
  ReadSettings(paths.settings);
  g_batch.active = true;  // no window, no palette realisation
  // This run's options, published before anything starts.
  Settings options = *SettingsSnapshot();
  options.displaySystemPalette = 0;
  if (!ApplySaveFormatWord(word, options))
    return UsageError("unknown format word \"" + word + "\"");
  if (colors == "full") options.saveColors = kSaveFullColor;
  if (colors == "gray") options.saveColors = kSaveGrayscale;
  if (colors == "bw") options.saveColors = kSaveBwDithered;
  if (quality) options.jpegQuality = quality;
  PublishSettings(options);

  g_picture.loadName.Set(in);
  LoadPictureFile(options);
  if (g_picture.loadName.Is(kInternalImageName)) {
    std::fprintf(stderr, "pixconvert: %s was not read: %s\n", in.c_str(),
                 g_picture.info.note[0] ? g_picture.info.note : "not a picture file");
    return 1;
  }
  if (SavePicture({out}, options) != 0) {
    std::fprintf(stderr, "pixconvert: %s was not written\n", out.c_str());
    return 1;
  }
  return 0;
}
