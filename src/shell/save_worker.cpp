#include "shell/save_worker.h"

#include <cstring>
#include <mutex>

#include "color/bw_dither.h"
#include "color/palette_commands.h"
#include "core/alerts.h"
#include "core/menu_states.h"
#include "core/picture.h"
#include "core/save_state.h"
#include "core/thread_slots.h"
#include "formats/bmp_writer.h"
#include "formats/gif_writer.h"
#include "formats/jpeg_writer.h"
#include "formats/pcx_writer.h"
#include "formats/png_writer.h"
#include "formats/pnm_writer.h"
#include "formats/sun_writer.h"
#include "formats/targa_writer.h"
#include "formats/tiff_writer.h"
#include "formats/writer.h"
#include "formats/x11_writer.h"
#include "platform/platform.h"
#include "core/memory.h"
#include "core/pixel_ops.h"
#include "settings/save_format_words.h"
#include "settings/settings.h"
#include "transform/file_icon.h"
#include "transform/resize.h"

namespace pixavue {

std::atomic<int32_t> g_tiffCompression{0};

namespace {

constexpr const char* kSaveErrorTitle = "Save File Error";

bool FaxCompression(int32_t format, int32_t compression) {
  return format == kSaveTiff && (compression == 3 || compression == 4);
}

int CallWriter(const std::string& path, const IndexedPicture& c, const Settings& options,
               int32_t compression) {
  const char* p = path.c_str();
  const uint8_t* px = c.pixels.data();
  const int32_t format = options.saveFormat;
  const int32_t colors = options.saveColors;
  switch (format) {
    case kSaveGif:
      return WriteGIF(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount, options);
    case kSaveJpeg: {
      // The JPEG library serves one thread at a time: loads wait while the gate is closed.
      JpegGate().Reset();
      int result =
          writeJPEG(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount, options);
      JpegGate().Post();
      return result;
    }
    case kSaveOs2Bmp:
    case kSaveWinBmp:
      return WriteBMP(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount, options);
    case kSaveTiff:
      return WriteTIFF(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount, colors,
                       compression);
    case kSaveX11:
      return WriteX11(px, c.width, c.height, p);
    case kSaveSun:
      return WriteSunRaster(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount,
                            colors, 1);
    case kSaveTarga:
    case kSaveTargaRle:
      return WriteTarga(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount, options,
                        format == kSaveTargaRle ? 1 : 0);
    case kSavePbmAscii:
    case kSavePbmRaw:
      return WritePBM(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount, colors,
                      format == kSavePbmRaw ? 1 : 0);
    case kSavePcx:
      return WritePCX(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount, options);
    case kSavePng:
      return WritePNG(p, px, c.width, c.height, c.red, c.green, c.blue, c.colorCount, options);
    default:
      ErrorBox(kSaveErrorTitle, "Unknown save format.");
      return kWriteFailed;
  }
}

// Copies the current picture (rows in the format's order), resizes the copy to the displayed
// size when asked and applies the colour choice. Runs under the picture mutex so that the
// picture is not replaced while it is copied. False (the user told why) when there is nothing
// to save or no memory.
bool PrepareCopy(const SaveJob& job, const Settings& options, IndexedPicture& c) {
  std::lock_guard lock(PictureMutex());
  const int32_t format = options.saveFormat;
  const Picture& pic = g_picture;
  if (!pic.pixels || pic.width < 1 || pic.height < 1) {
    ErrorBox(kSaveErrorTitle, "There is no picture to save.");
    return false;
  }
  c.width = pic.width;
  c.height = pic.height;
  c.colorCount = pic.colorCount;
  const size_t row = static_cast<size_t>(c.width);
  if (job.takePicture) {
    c.pixels = std::move(g_picture.pixels);
    if (!SaveFormatBottomUp(format)) FlipPicture(c.pixels.data(), c.width, c.height, 1);
  } else {
    if (CheckSwapperSpace(c.pixels, row * static_cast<size_t>(c.height),
                          BlockFill::kUninitialized) != 0) {
      ErrorBox(kSaveErrorTitle, "Not enough memory to save " + job.path);
      return false;
    }
    if (SaveFormatBottomUp(format)) {
      std::memcpy(c.pixels.data(), pic.pixels.data(), row * c.height);
    } else {
      for (int32_t y = 0; y < c.height; ++y)
        std::memcpy(c.pixels.data() + row * y, pic.pixels.data() + row * (c.height - 1 - y), row);
    }
  }

  if (options.saveAtDisplayedSize && job.displayWidth > 0 && job.displayHeight > 0 &&
      (job.displayWidth != c.width || job.displayHeight != c.height)) {
    ResizeStatus status;
    Block resized = ResizePicture(c.pixels.data(), c.width, c.height, job.displayWidth,
                                  job.displayHeight, &status);
    if (!resized) return false;  // ResizePicture has told the user why
    c.pixels = std::move(resized);
    c.width = job.displayWidth;
    c.height = job.displayHeight;
  }

  std::memcpy(c.red, pic.red, 256);
  std::memcpy(c.green, pic.green, 256);
  std::memcpy(c.blue, pic.blue, 256);
  const int32_t colors = options.saveColors;
  if (colors == kSaveGrayscale) {
    GreyPalette(c.red, c.green, c.blue, c.colorCount);
  } else if ((colors == kSaveBwDithered && c.colorCount != 2) || format == kSaveX11) {
    if (BWDither(c.pixels.data(), c.width, c.height, c.red, c.green, c.blue, &c.colorCount) != 0)
      return false;
  }
  return true;
}

// Two-colour pictures are always written with entry 0 black.
void BlackFirst(IndexedPicture& c) {
  if (c.colorCount != 2 || c.red[0] != 255 || c.red[1] != 0) return;
  c.red[0] = c.green[0] = c.blue[0] = 0;
  c.red[1] = c.green[1] = c.blue[1] = 255;
  uint8_t* p = c.pixels.data();
  const size_t n = static_cast<size_t>(c.width) * c.height;
  for (size_t i = 0; i < n; ++i) p[i] ^= 1;
}

}  // namespace

const char* SaveFormatExtension(int32_t saveFormat) {
  switch (saveFormat) {
    case kSaveGif: return ".gif";
    case kSaveJpeg: return ".jpg";
    case kSaveOs2Bmp:
    case kSaveWinBmp: return ".bmp";
    case kSaveTiff: return ".tif";
    case kSaveX11: return ".x11";
    case kSaveSun: return ".ras";
    case kSaveTarga:
    case kSaveTargaRle: return ".tga";
    case kSavePbmAscii:
    case kSavePbmRaw: return ".pbm";
    case kSavePcx: return ".pcx";
    case kSavePng: return ".png";
    default: return "";
  }
}

bool SaveFormatBottomUp(int32_t saveFormat) {
  return saveFormat == kSaveOs2Bmp || saveFormat == kSaveWinBmp;
}

bool ApplySaveFormatWord(const std::string& word, Settings& options) {
  SaveFormatWord w;
  if (!LookUpSaveFormatWord(word, &w)) return false;
  options.saveFormat = w.format;
  if (w.rleEncode >= 0) options.rleEncode = w.rleEncode;
  if (w.compression != 0) g_tiffCompression = w.compression;
  return true;
}

int SavePicture(const SaveJob& job, const Settings& saveOptions) {
  Platform& platform = CurrentPlatform();
  platform.SetMenuState(kMenuSaveStarted);
  SetFileBeingSaved(job.path);
  // The save's own copy of the options: fax compressions store black and white only.
  const int32_t compression = g_tiffCompression.load();
  Settings options = saveOptions;
  if (FaxCompression(options.saveFormat, compression)) options.saveColors = kSaveBwDithered;

  int result = kWriteNoMemory;
  IndexedPicture copy;
  if (PrepareCopy(job, options, copy)) {
    BlackFirst(copy);
    // A stop asked for meanwhile is met by the writer at its first row.
    result = CallWriter(job.path, copy, options, compression);
    // "Iconify": the icon is made from the copy just written, in the picture's bottom-row-first
    // order. Only a file that was written gets one.
    if (result == kWriteOk && options.iconifyOnSave && !StopSignalled()) {
      if (!SaveFormatBottomUp(options.saveFormat))
        FlipPicture(copy.pixels.data(), copy.width, copy.height, 1);
      IconifyFile(job.path, copy.width, copy.height, copy.colorCount, copy.red, copy.green,
                  copy.blue, copy.pixels.data());
    }
  }
  copy.pixels.Reset();

  SetFileBeingSaved("");
  platform.SetMenuState(kMenuSaveEnded);
  return result;
}

bool StartSaveWorker(const SaveJob& job, std::function<void(int result)> finished) {
  if (g_saveSlot.Busy()) return false;
  // A fax compression switches the colour choice to "B/W Dithered" for later saves too.
  if (FaxCompression(SettingsSnapshot()->saveFormat, g_tiffCompression.load()))
    ChangeSettings([](Settings& s) { s.saveColors = kSaveBwDithered; });
  // The save runs with the options in force now, whatever the user changes meanwhile.
  std::shared_ptr<const Settings> options = SettingsSnapshot();
  if (!g_saveSlot.Start([job, options, finished = std::move(finished)](WorkerControl&) {
        const int result = SavePicture(job, *options);
        if (finished) finished(result);
      }))
    return false;
  if (options->saveLowPriority) g_saveSlot.SetPriority(PriorityClass::Idle, 31);
  StartIdleStarvationGuard(g_saveSlot.IdRef());
  return true;
}

}  // namespace pixavue
