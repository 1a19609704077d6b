#include "formats/jpeg_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "core/alerts.h"
#include "formats/jpeg_library.h"
#include "formats/reader.h"
#include "formats/writer.h"
#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "JPEG Error";
constexpr size_t kOutputChunk = 65536;
constexpr int kRowsPerCall = 16;

// Hands the library's output to the atomic file, one chunk at a time. A failed write stops the
// library through its fatal exit, so that a full disk ends the work at once.
struct Destination {
  jpeg_destination_mgr pub;  // first member: the library's pointer converts back to this record
  AtomicFile* file;
  bool writeFailed;
  JOCTET buffer[kOutputChunk];
};

Destination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<Destination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo) {
  Destination* d = DestinationOf(cinfo);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kOutputChunk;
}

void WriteOut(j_compress_ptr cinfo, size_t bytes) {
  Destination* d = DestinationOf(cinfo);
  d->file->Write(d->buffer, bytes);
  if (d->file->Failed()) {
    d->writeFailed = true;
    ERREXIT(cinfo, JERR_FILE_WRITE);
  }
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  // The library calls this only with the whole buffer full (free_in_buffer is not to be trusted).
  WriteOut(cinfo, kOutputChunk);
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  WriteOut(cinfo, kOutputChunk - DestinationOf(cinfo)->pub.free_in_buffer);
}

// Everything the library works on during one compression: plain C data only, since a longjmp
// out of the library passes over it.
struct Encoder {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  Destination dest;
  // Source picture and its expansion to samples.
  const uint8_t* pixels;
  int32_t width;
  int32_t height;
  int components;           // 1 grey, 3 red-green-blue
  const uint8_t* samples;   // per palette index: grey, or red, green, blue
  uint8_t* strip;           // kRowsPerCall rows of samples
  int quality;              // the save's options
  bool optimize;
  int smoothing;            // 0: off
  bool userStopped;         // the save was stopped between rows
};

// The stages run under the library's return point (CallJpegLibrary).
void Create(void* context) { jpeg_create_compress(&static_cast<Encoder*>(context)->cinfo); }

void Compress(void* context) {
  Encoder& e = *static_cast<Encoder*>(context);
  j_compress_ptr cinfo = &e.cinfo;
  cinfo->image_width = static_cast<JDIMENSION>(e.width);
  cinfo->image_height = static_cast<JDIMENSION>(e.height);
  cinfo->input_components = e.components;
  cinfo->in_color_space = e.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);  // JFIF header; greyscale input gives a one-component file
  jpeg_set_quality(cinfo, e.quality, FALSE);
  cinfo->optimize_coding = e.optimize ? TRUE : FALSE;
  if (e.smoothing > 0) cinfo->smoothing_factor = e.smoothing;
  jpeg_start_compress(cinfo, TRUE);

  const size_t rowBytes = static_cast<size_t>(e.width) * static_cast<size_t>(e.components);
  JSAMPROW rows[kRowsPerCall];
  while (cinfo->next_scanline < cinfo->image_height) {
    if (WriteStopped()) {
      e.userStopped = true;  // the caller destroys the unfinished compression
      return;
    }
    const int32_t y0 = static_cast<int32_t>(cinfo->next_scanline);
    const int n = static_cast<int>(std::min<int32_t>(kRowsPerCall, e.height - y0));
    for (int r = 0; r < n; ++r) {
      const uint8_t* src = e.pixels + static_cast<size_t>(y0 + r) * static_cast<size_t>(e.width);
      uint8_t* out = e.strip + static_cast<size_t>(r) * rowBytes;
      rows[r] = out;
      if (e.components == 1) {
        for (int32_t x = 0; x < e.width; ++x) out[x] = e.samples[src[x]];
      } else {
        for (int32_t x = 0; x < e.width; ++x, out += 3) std::memcpy(out, e.samples + 3 * src[x], 3);
      }
    }
    jpeg_write_scanlines(cinfo, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_finish_compress(cinfo);
}

}  // namespace

int writeJPEG(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
              const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
              const Settings& options) {
  AtomicFile file(kOutputChunk);
  if (!path || !pixels || width < 1 || height < 1) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }

  // Grey when asked for, or when the palette holds only greys.
  const int colors = std::clamp(colorCount, 1, 256);
  bool grey = options.saveColors == kSaveGrayscale;
  if (!grey) {
    grey = true;
    for (int i = 0; i < colors && grey; ++i) grey = red[i] == green[i] && green[i] == blue[i];
  }
  uint8_t samples[256 * 3];
  for (int i = 0; i < 256; ++i) {
    if (grey) {
      samples[i] = GreyOf(red[i], green[i], blue[i]);
    } else {
      samples[3 * i] = red[i];
      samples[3 * i + 1] = green[i];
      samples[3 * i + 2] = blue[i];
    }
  }

  const int components = grey ? 1 : 3;
  Block strip;
  if (CheckSwapperSpace(strip, static_cast<size_t>(width) * components * kRowsPerCall,
                        BlockFill::kUninitialized) != 0) {
    FatalAlert(grey ? "writeJPEG: unable to malloc image8" : "writeJPEG: unable to malloc image24");
    return kWriteNoMemory;
  }

  auto encoder = std::make_unique<Encoder>();  // zero-filled; large for the stack (the output chunk)
  Encoder& e = *encoder;
  e.cinfo.err = JpegStandardErrors(&e.err);
  e.err.pub.output_message = JpegDiscardMessage;
  e.pixels = pixels;
  e.width = width;
  e.height = height;
  e.components = components;
  e.samples = samples;
  e.strip = strip.data();
  e.quality = std::clamp(options.jpegQuality, 1, 100);
  e.optimize = options.jpegSaveOptimize != 0;
  e.smoothing = options.jpegSaveSmooth ? std::clamp(options.jpegSmoothFactor, 1, 100) : 0;
  if (CallJpegLibrary(&e.err, Create, &e) != 0) {
    WriterError(kErrorTitle, e.err.message, file);
    return kWriteFailed;
  }
  e.dest.pub.init_destination = InitDestination;
  e.dest.pub.empty_output_buffer = EmptyOutputBuffer;
  e.dest.pub.term_destination = TermDestination;
  e.dest.file = &file;
  e.cinfo.dest = &e.dest.pub;
  const bool stopped = CallJpegLibrary(&e.err, Compress, &e) != 0;
  jpeg_destroy_compress(&e.cinfo);

  if (e.userStopped && !stopped) return kWriteStopped;
  if (stopped) {
    // The partial output is dropped with the file; the old file stays.
    WriterError(kErrorTitle, e.dest.writeFailed ? "Couldn't write save file." : e.err.message, file);
    return kWriteFailed;
  }
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
