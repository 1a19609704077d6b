// pixconvert IN OUT WORD [--colors ...] [--quality N] [--method M] [--size N]: converts one
// picture without any window. IN is loaded through the program's loading pipeline (as the
// viewer would, but never dithered to the system palette), shrunk to fit N x N when asked, and
// saved to OUT by the save worker in the format that WORD names (the format words of the
// script language). The word "eps" writes Encapsulated PostScript with the printing dialog's
// start layout instead (--eps-compress, --eps-preview, --landscape). Nothing is shared between
// runs but the settings file, which is only read, so that many conversions may run at once.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/picture.h"
#include "core/picture_size.h"
#include "print/eps_writer.h"
#include "print/print_layout.h"
#include "shell/save_worker.h"
#include "platform/platform.h"
#include "platform/canvas.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/loader.h"
#include "transform/thumbnail.h"

using namespace pixavue;

namespace {

constexpr const char* kUsage =
    "Usage: pixconvert IN OUT WORD [--colors full|gray|bw] [--quality N]\n"
    "                  [--method quick|best|slow|gray|fine|jpeg] [--size N]\n"
    "       pixconvert IN OUT eps [--eps-compress] [--eps-preview] [--landscape]\n"
    "       pixconvert --help | --version\n"
    "Converts the picture IN to OUT without a window, as Pixavue would load and save it.\n"
    "WORD names the format of OUT: gif, jpeg, os2, os2_rle, windoze, windoze_rle, tiff_none,\n"
    "tiff_packbits, tiff_lzw, tiff_fax3, tiff_fax4, x11, sun, targa, targa_rle, pbm_ascii,\n"
    "pbm_raw, pcx, png; or eps for Encapsulated PostScript, the picture centred on a letter page at\n"
    "144 pixels an inch, as the printing dialog starts.\n"
    "  --colors full|gray|bw  colours to save: full colour, grey scale or black and white\n"
    "                         dithered (default: as the settings say, else full)\n"
    "  --quality N            JPEG quality, 1 to 100 (default: as the settings say, else 75)\n"
    "  --method M             how a picture of more than 256 colours is reduced, also a JPEG:\n"
    "                         quick (fixed palette, dithered), best (median cut), slow\n"
    "                         (median cut, dithered), gray (256 greys) or fine; jpeg keeps\n"
    "                         libjpeg's own quantizer for JPEG input and leaves other input\n"
    "                         as the settings say (default: as the settings say, else quick,\n"
    "                         and libjpeg's own for JPEG)\n"
    "  --size N               shrink the picture to fit within N x N pixels, its proportions\n"
    "                         kept (each new pixel the mean of those it covers), as for a\n"
    "                         thumbnail; smaller pictures keep their size\n"
    "  --eps-compress         EPS: run-length compress colour and grey data\n"
    "  --eps-preview          EPS: add a one-bit preview for page layout programs\n"
    "  --landscape            EPS: lay the picture out on the page turned (11 x 8.5 inches)\n"
    "Options come from the settings file ($PIXAVUEINI/Pixavue.ini, else\n"
    "~/.config/pixavue/Pixavue.ini), which is only read. Exit status: 0 when OUT was written\n"
    "completely, 1 when IN could not be read or OUT could not be written (the reason is on\n"
    "standard error), 2 on a usage error.\n";

// The colour reduction a --method word names (0 for none).
int32_t MethodOf(const std::string& word) {
  if (word == "quick") return kDitherQuick;
  if (word == "best") return kDitherBest;
  if (word == "slow") return kDitherSlow;
  if (word == "gray") return kDitherGray;
  if (word == "fine") return kDitherFine;
  if (word == "jpeg") return kDitherBuiltIn;  // JPEG input only: libjpeg's own quantizer
  return 0;
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "pixconvert: %s\n%s", what.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A pipe or FIFO whose reader has gone is a write error with a message and status 1, not a
  // silent end by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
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
  int32_t method = 0;
  int32_t size = 0;
  bool epsCompress = false, epsPreview = false, landscape = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--colors" || a == "--quality" || a == "--method" || a == "--size") {
      if (i + 1 >= args.size()) return UsageError(a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--colors") {
        if (value != "full" && value != "gray" && value != "bw")
          return UsageError("--colors takes full, gray or bw, not \"" + value + "\"");
        colors = value;
      } else if (a == "--method") {
        method = MethodOf(value);
        if (!method)
          return UsageError("--method takes quick, best, slow, gray, fine or jpeg, not \"" +
                            value + "\"");
      } else if (a == "--size") {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != 0 || n < 1 || n > kMaxPictureSide)
          return UsageError("--size takes a number from 1 to 32768, not \"" + value + "\"");
        size = static_cast<int32_t>(n);
      } else {
        char* end = nullptr;
        long q = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != 0 || q < 1 || q > 100)
          return UsageError("--quality takes a number from 1 to 100, not \"" + value + "\"");
        quality = static_cast<int>(q);
      }
    } else if (a == "--eps-compress") {
      epsCompress = true;
    } else if (a == "--eps-preview") {
      epsPreview = true;
    } else if (a == "--landscape") {
      landscape = true;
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
  const bool eps = word == "eps";
  if (!eps && (epsCompress || epsPreview || landscape))
    return UsageError("--eps-compress, --eps-preview and --landscape go with the word eps");

  // Messages go to standard error ("title: text"); questions take their default answer.
  static HeadlessPlatform platform;
  SetPlatform(&platform);
  // Metafiles are drawn with QPainter from the canvas library, loaded only when one is read, so
  // that the tool starts without Qt.
  LoadCanvasLibraryOnDemand();

  // The user's options, read only (no folder or file is created).
  const ProgramPaths paths = ComputeProgramPaths("pixconvert", false);
  ReadSettings(paths.settings);
  g_batch.active = true;  // no window, no palette realisation
  // The options of this conversion, in force before the load starts: the file's (with the
  // format word applied) and the command line's.
  Settings conversion = *SettingsSnapshot();
  if (!eps && !ApplySaveFormatWord(word, conversion))
    return UsageError("unknown format word \"" + word + "\"");
  conversion.displaySystemPalette = 0;
  if (colors == "full") conversion.saveColors = kSaveFullColor;
  if (colors == "gray") conversion.saveColors = kSaveGrayscale;
  if (colors == "bw") conversion.saveColors = kSaveBwDithered;
  if (quality) conversion.jpegQuality = quality;
  if (method == kDitherBuiltIn) {
    conversion.jpegDither = kDitherBuiltIn;  // other input keeps the settings' method
  } else if (method) {
    conversion.ditherMethod = conversion.jpegDither = method;
  }
  PublishSettings(conversion);

  const LoadOutcome loaded = LoadPictureFile(in, OnLoadFailure::kBuiltInPicture, conversion);
  if (!loaded.loaded) {
    std::fprintf(stderr, "pixconvert: %s\n", loaded.message.c_str());
    if (const std::string why = CanvasLibraryError(); !why.empty())
      std::fprintf(stderr, "pixconvert: %s\n", why.c_str());
    return 1;
  }
  if (size) {
    Picture& pic = g_picture;
    if (!ShrinkToFit(pic.pixels, pic.width, pic.height, pic.red, pic.green, pic.blue,
                     pic.colorCount, size, conversion.ditherMethod, conversion)) {
      std::fprintf(stderr, "pixconvert: not enough memory to shrink %s\n", in.c_str());
      return 1;
    }
  }
  if (eps) {
    const PrintLayout layout =
        StartLayout(landscape ? kEpsPageHeight : kEpsPageWidth,
                    landscape ? kEpsPageWidth : kEpsPageHeight, g_picture.width, g_picture.height);
    EpsOptions options;
    options.imageWidth = layout.imageWidth;
    options.imageHeight = layout.imageHeight;
    options.left = layout.left;
    options.base = layout.base;
    options.compress = epsCompress;
    options.preview = epsPreview;
    options.landscape = landscape;
    if (writePS(out, g_picture.pixels.data(), g_picture.width, g_picture.height, g_picture.red,
                g_picture.green, g_picture.blue, g_picture.colorCount, options) != 0) {
      std::fprintf(stderr, "pixconvert: %s was not written\n", out.c_str());
      return 1;
    }
    return 0;
  }
  // Nothing else uses the picture: the save takes it instead of copying it.
  SaveJob job;
  job.path = out;
  job.takePicture = true;
  if (SavePicture(job, conversion) != 0) {
    std::fprintf(stderr, "pixconvert: %s was not written\n", out.c_str());
    return 1;
  }
  return 0;
}
