#include "formats/jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "formats/exif_orientation.h"
#include "formats/jpeg_library.h"
#include "settings/settings.h"
#include "core/alerts.h"
#include "core/pixel_ops.h"

namespace pixavue {
namespace {

constexpr const char* kErrorTitle = "JPEG Error";
constexpr size_t kInputBufferSize = 65536;
constexpr JDIMENSION kRowsPerCall = 16;

// libjpeg keeps its large work areas (the coefficients of multi-scan files, the picture kept
// for the two-pass quantizer) in "virtual arrays" that may use at most max_memory_to_use bytes;
// beyond that it would need backing store, which this build lacks, so it stops with an error.
// The budget grows with the picture (which is already within the size limit): a small file
// that declares a large picture cannot make the library allocate more than that.
constexpr long kLibraryMemoryBase = 64L << 20;
constexpr long kLibraryBytesPerSample = 2;  // one 16-bit coefficient per sample
constexpr long kLibraryBytesPerPixelExtra = 4;

enum class OutputMode { kGrey, kQuantized, kTrueColor };

// libjpeg's standard error manager with the fatal exit and the message output replaced.
using ErrorManager = JpegErrorManager;

// Reads the compressed data through a ByteSource, up to `end`.
struct SourceManager {
  jpeg_source_mgr pub;
  ByteSource* bytes;
  uint64_t end;
  JOCTET* buffer;
  size_t bufferSize;
  bool reachedEnd;
};

struct ProgressMonitor {
  jpeg_progress_mgr pub;
  const std::atomic<bool>* stop;  // a preview's own stop flag, or null
  bool show;
  int lastPercent;
  int lastPass;
  int lastTotal;
};

// Everything libjpeg works on during one decode. Plain C data only: a longjmp out of the
// library passes over it.
struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  SourceManager src;
  ProgressMonitor progress;
  bool keepExif;  // keep APP1 segments for the EXIF Orientation
};

ErrorManager* ErrorsOf(j_common_ptr cinfo) { return JpegErrorsOf(cinfo); }

// ---- Library callbacks -----------------------------------------------------------------------
// None of them holds an object with a destructor where it may longjmp.

// Warnings (the standard emit_message passes on the first one of a file) become the note.
void OutputMessage(j_common_ptr cinfo) {
  (*cinfo->err->format_message)(cinfo, ErrorsOf(cinfo)->note);
}

void ReportProgress(j_common_ptr cinfo) {
  ProgressMonitor* p = reinterpret_cast<ProgressMonitor*>(cinfo->progress);
  if (p->show) {
    const jpeg_progress_mgr& m = p->pub;
    const int64_t limit = std::max<long>(m.pass_limit, 1);
    const int total = std::max(m.total_passes, 1);
    const int64_t counter = std::clamp<int64_t>(m.pass_counter, 0, limit);
    int64_t percent = (int64_t{m.completed_passes} * limit + counter) * 100 / (limit * total);
    percent = std::clamp<int64_t>(percent, 0, 100);
    const int pass = m.completed_passes + 1;
    // The title is renewed only when its text changes.
    if (percent != p->lastPercent || pass != p->lastPass || total != p->lastTotal) {
      p->lastPercent = static_cast<int>(percent);
      p->lastPass = pass;
      p->lastTotal = total;
      SetStatusTitleF("JPEG  %d%% pass: %d of %d", p->lastPercent, pass, total);
    }
  }
  if (LoadCancelled() || (p->stop && p->stop->load(std::memory_order_relaxed))) {
    ErrorManager* err = ErrorsOf(cinfo);
    err->cancelled = true;
    std::longjmp(err->returnPoint, 1);
  }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The library's input buffer for `bytes` of data: a small file needs no 64 KB.
size_t InputBufferSize(uint64_t bytes) {
  return static_cast<size_t>(std::clamp<uint64_t>(bytes, 16, kInputBufferSize));
}

// At the end of the data the library gets an end-of-image marker and a warning, so that a
// truncated file still yields the whole picture (the missing part grey).
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  SourceManager* src = reinterpret_cast<SourceManager*>(cinfo->src);
  const uint64_t pos = src->bytes->Tell();
  const uint64_t left = pos < src->end ? src->end - pos : 0;
  size_t n = 0;
  if (left > 0) n = src->bytes->Read(src->buffer, static_cast<size_t>(std::min<uint64_t>(left, src->bufferSize)));
  if (n == 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->reachedEnd = true;
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  SourceManager* src = reinterpret_cast<SourceManager*>(cinfo->src);
  const size_t n = static_cast<size_t>(count);
  if (n <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
    return;
  }
  const uint64_t rest = n - src->pub.bytes_in_buffer;
  src->pub.bytes_in_buffer = 0;
  const uint64_t pos = src->bytes->Tell();
  const uint64_t left = pos < src->end ? src->end - pos : 0;
  src->bytes->Skip(std::min(rest, left));  // the next fill then finds the end
}

// ---- The return point ------------------------------------------------------------------------

enum class Stage { kCreate, kHeader, kDimensions, kStart, kRows, kFinish };

struct StageCall {
  Decoder* d;
  Stage stage;
  uint8_t* firstRow;
  ptrdiff_t rowStep;
};

// One stage, run under the library's return point (CallJpegLibrary). The fatal-error exit and
// the cancel test of the progress callback longjmp back past it, so it holds nothing with a
// destructor and only calls the library; the caller owns every buffer. For kRows the rows go
// to firstRow, firstRow + rowStep, ... (a negative step fills bottom-up).
void RunStage(void* context) {
  const StageCall& call = *static_cast<StageCall*>(context);
  j_decompress_ptr cinfo = &call.d->cinfo;
  uint8_t* const firstRow = call.firstRow;
  const ptrdiff_t rowStep = call.rowStep;
  switch (call.stage) {
    case Stage::kCreate:
      jpeg_create_decompress(cinfo);
      break;
    case Stage::kHeader:
      if (call.d->keepExif) jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
      jpeg_read_header(cinfo, TRUE);
      break;
    case Stage::kDimensions:
      jpeg_calc_output_dimensions(cinfo);
      break;
    case Stage::kStart:
      jpeg_start_decompress(cinfo);
      break;
    case Stage::kRows: {
      JSAMPROW rows[kRowsPerCall];
      while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        const JDIMENSION n = std::min(kRowsPerCall, cinfo->output_height - y);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = firstRow + static_cast<ptrdiff_t>(y + i) * rowStep;
        jpeg_read_scanlines(cinfo, rows, n);
      }
      break;
    }
    case Stage::kFinish:
      jpeg_finish_decompress(cinfo);
      break;
  }
}

// Returns 0, or 1 when the library stopped (err.message, or err.cancelled).
int RunLibjpeg(Decoder* d, Stage stage, uint8_t* firstRow, ptrdiff_t rowStep) {
  StageCall call{d, stage, firstRow, rowStep};
  return CallJpegLibrary(&d->err, RunStage, &call);
}

// ---- One decode ------------------------------------------------------------------------------

enum class DecodeResult { kDone, kLibraryError, kCancelled, kRefused };

struct DecodeOutput {
  Block pixels;  // grey or quantised: bottom row first; true colour: RGB, top row first
  OutputMode mode = OutputMode::kGrey;
  int32_t width = 0;
  int32_t height = 0;
  int orientation = 1;  // EXIF Orientation, 1 when there is none or it is not wanted
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
};

// Releases the library's memory on every way out of DecodeOnce.
class DestroyOnExit {
 public:
  explicit DestroyOnExit(j_decompress_ptr cinfo) : cinfo_(cinfo) {}
  ~DestroyOnExit() { jpeg_destroy_decompress(cinfo_); }
  DestroyOnExit(const DestroyOnExit&) = delete;
  DestroyOnExit& operator=(const DestroyOnExit&) = delete;

 private:
  j_decompress_ptr cinfo_;
};

OutputMode ChooseOutput(jpeg_decompress_struct& cinfo, const Settings& options) {
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
    cinfo.out_color_space = JCS_GRAYSCALE;
    cinfo.quantize_colors = FALSE;
    return OutputMode::kGrey;
  }
  cinfo.out_color_space = JCS_RGB;
  const bool onePass = options.displaySystemPalette || options.jpegDither == kDitherQuick;
  if (onePass || options.jpegDither == kDitherBuiltIn) {
    cinfo.quantize_colors = TRUE;
    cinfo.two_pass_quantize = onePass ? FALSE : TRUE;
    cinfo.desired_number_of_colors = 256;
    cinfo.dither_mode = JDITHER_FS;
    return OutputMode::kQuantized;
  }
  cinfo.quantize_colors = FALSE;
  return OutputMode::kTrueColor;
}

// The coded blocks a frame claims (64 samples each), against the `available` bytes from its
// first scan to the end of the file. Every 8 x 8 block of every component takes at least:
// - sequential Huffman coding: a DC difference and an end-of-block code, at least 1 bit each
//   (ITU T.81 F.1.2): 4 blocks a byte, 256 samples a byte;
// - progressive Huffman coding: its DC difference in the first DC scan, at least 1 bit
//   (T.81 G.1.2.1; the AC scans may cover thousands of blocks with one end-of-band run):
//   8 blocks a byte, 512 samples a byte;
// - arithmetic coding: one binary decision for the DC difference; the coder's interval (below
//   2^16) narrows by at least Qe >= 1 a decision and gives out a bit each time it halves
//   (T.81 D.1), so at best 2^15 decisions a bit: 2^18 blocks, 2^24 samples a byte. This bound
//   refuses only files of a few bytes.
uint64_t ClaimedSamples(const jpeg_decompress_struct& cinfo) {
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    blocks += uint64_t{comp.width_in_blocks} * comp.height_in_blocks;
  }
  return blocks * 64;
}
uint64_t BestRatio(const jpeg_decompress_struct& cinfo) {
  return cinfo.arith_code ? uint64_t{1} << 24 : cinfo.progressive_mode ? 512 : 256;
}
bool ScanDataPlausible(const jpeg_decompress_struct& cinfo, uint64_t available) {
  return CheckClaimedData(available, ClaimedSamples(cinfo), BestRatio(cinfo), cinfo.image_width,
                          cinfo.image_height, kErrorTitle);
}

// The Orientation of the first APP1 segment that holds EXIF data.
int OrientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
      continue;
    return ExifOrientation(m->data, m->data_length);
  }
  return 1;
}

DecodeResult DecodeOnce(Decoder& d, ByteSource& bytes, uint64_t start, uint64_t end,
                        std::vector<JOCTET>& inputBuffer, bool upright, DecodeOutput& out,
                        const Settings& options) {
  std::memset(&d, 0, sizeof d);
  d.keepExif = upright;
  jpeg_decompress_struct& cinfo = d.cinfo;
  cinfo.err = JpegStandardErrors(&d.err);
  d.err.pub.output_message = OutputMessage;
  if (RunLibjpeg(&d, Stage::kCreate, nullptr, 0) != 0) return DecodeResult::kLibraryError;
  DestroyOnExit destroy(&cinfo);

  bytes.ClearEof();
  bytes.Seek(start);
  d.src.pub.init_source = InitSource;
  d.src.pub.fill_input_buffer = FillInputBuffer;
  d.src.pub.skip_input_data = SkipInputData;
  d.src.pub.resync_to_restart = jpeg_resync_to_restart;
  d.src.pub.term_source = TermSource;
  d.src.bytes = &bytes;
  d.src.end = end;
  d.src.buffer = inputBuffer.data();
  d.src.bufferSize = inputBuffer.size();
  cinfo.src = &d.src.pub;
  d.progress.pub.progress_monitor = ReportProgress;
  d.progress.show = options.showLoadProgress != 0;
  d.progress.lastPercent = d.progress.lastPass = d.progress.lastTotal = -1;
  cinfo.progress = &d.progress.pub;

  auto stopped = [&d]() { return d.err.cancelled ? DecodeResult::kCancelled : DecodeResult::kLibraryError; };

  if (RunLibjpeg(&d, Stage::kHeader, nullptr, 0) != 0) return stopped();
  if (upright) out.orientation = OrientationOf(cinfo);
  out.mode = ChooseOutput(cinfo, options);
  if (RunLibjpeg(&d, Stage::kDimensions, nullptr, 0) != 0) return stopped();
  if (!CheckPictureSize(cinfo.output_width, cinfo.output_height, kErrorTitle)) return DecodeResult::kRefused;
  // The first scan's data starts where the library stopped reading the header.
  const uint64_t scanStart = bytes.Tell() - d.src.pub.bytes_in_buffer;
  if (!ScanDataPlausible(cinfo, bytes.Size() > scanStart ? bytes.Size() - scanStart : 0))
    return DecodeResult::kRefused;
  out.width = static_cast<int32_t>(cinfo.output_width);
  out.height = static_cast<int32_t>(cinfo.output_height);
  const long pixels = static_cast<long>(out.width) * out.height;
  cinfo.mem->max_memory_to_use =
      kLibraryMemoryBase + pixels * (kLibraryBytesPerSample * cinfo.num_components + kLibraryBytesPerPixelExtra);

  const int bytesPerPixel = out.mode == OutputMode::kTrueColor ? 3 : 1;
  out.pixels = AllocatePicture(out.width, out.height, bytesPerPixel);
  if (out.pixels.empty()) {
    ReaderFatal("Not enough memory for Image");
    return DecodeResult::kRefused;
  }

  if (RunLibjpeg(&d, Stage::kStart, nullptr, 0) != 0) return stopped();
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(out.width) * bytesPerPixel;
  if (out.mode == OutputMode::kTrueColor) {
    // Top row first: the colour reduction keeps the row order, the result is flipped after.
    if (RunLibjpeg(&d, Stage::kRows, out.pixels.data(), rowBytes) != 0) return stopped();
  } else {
    // Each row goes straight to its place in the bottom-row-first picture.
    uint8_t* top = out.pixels.data() + (out.height - 1) * rowBytes;
    if (RunLibjpeg(&d, Stage::kRows, top, -rowBytes) != 0) return stopped();
  }

  if (out.mode == OutputMode::kGrey) {
    for (int i = 0; i < 256; ++i) out.red[i] = out.green[i] = out.blue[i] = static_cast<uint8_t>(i);
  } else if (out.mode == OutputMode::kQuantized && cinfo.colormap) {
    const int colours = std::clamp(cinfo.actual_number_of_colors, 0, 256);
    for (int i = 0; i < colours; ++i) {
      out.red[i] = cinfo.colormap[0][i];
      out.green[i] = cinfo.colormap[1][i];
      out.blue[i] = cinfo.colormap[2][i];
    }
  }

  // Every row is in; an error in what follows the picture data leaves the picture as it is
  // and only becomes the note.
  if (RunLibjpeg(&d, Stage::kFinish, nullptr, 0) != 0) {
    if (d.err.cancelled) return DecodeResult::kCancelled;
    std::memcpy(d.err.note, d.err.message, sizeof d.err.note);
  }
  return DecodeResult::kDone;
}

bool IsMarkerCode(uint8_t code) { return code >= 0xC0 && code != 0xFF && (code < 0xD0 || code > 0xD7); }

// Offset of the last marker that begins before `end`, or `start` when there is none. In
// entropy-coded data 0xFF is always followed by a stuffed 0x00 or a restart marker (ITU T.81,
// B.1.1.5), so a 0xFF followed by another marker code starts a marker segment.
uint64_t LastMarkerStart(ByteSource& bytes, uint64_t start, uint64_t end) {
  std::vector<uint8_t> chunk(kInputBufferSize);
  uint64_t pos = end;
  int following = -1;  // the byte after the chunk being searched
  while (pos > start) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kInputBufferSize, pos - start));
    pos -= n;
    bytes.Seek(pos);
    bytes.Read(chunk.data(), n);
    for (size_t i = n; i-- > 0;) {
      const int next = i + 1 < n ? chunk[i + 1] : following;
      if (chunk[i] == 0xFF && next >= 0 && IsMarkerCode(static_cast<uint8_t>(next))) return pos + i;
    }
    following = chunk[0];
  }
  return start;
}

}  // namespace

Block LoadJPEGFromSource(ByteSource& bytes, const char* path, int32_t* width, int32_t* height,
                         uint8_t* red, uint8_t* green, uint8_t* blue, PictureInfo* info,
                         const Settings& options) {
  const uint64_t start = bytes.Tell();
  const uint64_t size = bytes.Size();
  std::vector<JOCTET> inputBuffer(InputBufferSize(size - start));
  Decoder decoder;
  DecodeOutput out;
  const bool upright = options.ignoreExifOrientation == 0;
  DecodeResult result =
      DecodeOnce(decoder, bytes, start, size, inputBuffer, upright, out, options);

  // A file cut inside a marker segment (a table or scan header of a later progressive scan)
  // makes the library fail on the end-of-image marker it is given in place of the missing
  // bytes. Truncation is not an error: decode again with the data ending before that segment,
  // so that the complete scans still give a picture and the note names the truncation.
  if (result == DecodeResult::kLibraryError && decoder.src.reachedEnd) {
    char firstMessage[JMSG_LENGTH_MAX];
    std::memcpy(firstMessage, decoder.err.message, sizeof firstMessage);
    const uint64_t cut = LastMarkerStart(bytes, start, size);
    if (cut > start) {
      DecodeOutput retry;
      result = DecodeOnce(decoder, bytes, start, cut, inputBuffer, upright, retry, options);
      if (result == DecodeResult::kDone) out = std::move(retry);
    }
    if (result == DecodeResult::kLibraryError) std::memcpy(decoder.err.message, firstMessage, sizeof firstMessage);
  }

  if (result == DecodeResult::kLibraryError) ReaderError(kErrorTitle, "%s", decoder.err.message);
  if (result != DecodeResult::kDone) return Block();

  Block pixels = std::move(out.pixels);
  // A photo taken turned or mirrored is turned upright before its colours are reduced (the
  // library's quantizer has already reduced them; its index picture is turned instead).
  if (!TurnUpright(pixels, out.width, out.height, out.mode == OutputMode::kTrueColor ? 3 : 1,
                   out.mode != OutputMode::kTrueColor, out.orientation)) {
    ReaderFatal("Not enough memory for Image");
    return Block();
  }
  if (out.mode == OutputMode::kTrueColor) {
    const char* phase = options.showLoadProgress ? "JPEG Quantizing colors, takes awhile" : nullptr;
    pixels = ReduceTrueColor(pixels, out.width, out.height, out.red, out.green, out.blue,
                             options.jpegDither, phase, options);
    if (pixels.empty()) return Block();
    FlipPicture(pixels.data(), out.width, out.height, 1);
  }
  if (LoadCancelled()) return Block();

  std::memcpy(red, out.red, 256);
  std::memcpy(green, out.green, 256);
  std::memcpy(blue, out.blue, 256);
  *width = out.width;
  *height = out.height;
  SetFileNameText(*info, path);
  SetText(info->format, out.mode == OutputMode::kGrey ? "Greyscale JPEG. (%ld bytes)" : "Color JPEG. (%ld bytes)",
          static_cast<long>(size));
  SetResolutionText(*info, out.width, out.height);
  if (decoder.err.note[0] != '\0') SetNote(*info, "%s", decoder.err.note);
  NoteUprightTurn(*info, out.orientation);
  return pixels;
}

bool DecodeJpegPreview(const char* path, int32_t fitWidth, int32_t fitHeight, bool upright,
                       const std::atomic<bool>& stop, JpegPreview& out) {
  ByteSource bytes;
  if (fitWidth < 1 || fitHeight < 1 || !bytes.OpenFile(path, kInputBufferSize)) return false;
  std::vector<JOCTET> inputBuffer(kInputBufferSize);
  Decoder d;
  std::memset(&d, 0, sizeof d);
  d.keepExif = upright;
  jpeg_decompress_struct& cinfo = d.cinfo;
  cinfo.err = JpegStandardErrors(&d.err);
  d.err.pub.output_message = JpegDiscardMessage;
  if (RunLibjpeg(&d, Stage::kCreate, nullptr, 0) != 0) return false;
  DestroyOnExit destroy(&cinfo);
  d.src.pub.init_source = InitSource;
  d.src.pub.fill_input_buffer = FillInputBuffer;
  d.src.pub.skip_input_data = SkipInputData;
  d.src.pub.resync_to_restart = jpeg_resync_to_restart;
  d.src.pub.term_source = TermSource;
  d.src.bytes = &bytes;
  d.src.end = bytes.Size();
  d.src.buffer = inputBuffer.data();
  d.src.bufferSize = inputBuffer.size();
  cinfo.src = &d.src.pub;
  d.progress.pub.progress_monitor = ReportProgress;
  d.progress.stop = &stop;
  cinfo.progress = &d.progress.pub;
  if (RunLibjpeg(&d, Stage::kHeader, nullptr, 0) != 0) return false;
  // Turned upright as the picture will be: its size as shown.
  const int orientation = upright ? OrientationOf(cinfo) : 1;
  const bool turned = orientation >= 5 && orientation <= 8;
  const int64_t w = turned ? cinfo.image_height : cinfo.image_width;
  const int64_t h = turned ? cinfo.image_width : cinfo.image_height;
  if (!PictureSizeOk(w, h)) return false;

  // The picture fitted into the area, aspect kept; the smallest scale that gives at least two
  // thirds of that size (a preview may be a little blurred, not slow).
  const double fit = std::min(static_cast<double>(fitWidth) / w, static_cast<double>(fitHeight) / h);
  unsigned denominator = 0;
  for (unsigned candidate : {8u, 4u, 2u}) {
    if (fit * candidate <= 1.5) {
      denominator = candidate;
      break;
    }
  }
  if (denominator == 0) return false;
  cinfo.scale_num = 1;
  cinfo.scale_denom = denominator;
  cinfo.dct_method = JDCT_IFAST;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  if (!grey) {
    cinfo.quantize_colors = TRUE;
    cinfo.two_pass_quantize = FALSE;
    cinfo.desired_number_of_colors = 256;
    cinfo.dither_mode = JDITHER_ORDERED;
  }
  if (RunLibjpeg(&d, Stage::kDimensions, nullptr, 0) != 0) return false;
  int32_t pw = static_cast<int32_t>(cinfo.output_width), ph = static_cast<int32_t>(cinfo.output_height);
  const uint64_t scanStart = bytes.Tell() - d.src.pub.bytes_in_buffer;
  if (!ClaimPlausible(bytes.Size() > scanStart ? bytes.Size() - scanStart : 0, ClaimedSamples(cinfo),
                      BestRatio(cinfo)))
    return false;
  cinfo.mem->max_memory_to_use = kLibraryMemoryBase;
  // Within the size limit (the preview is smaller than the picture); no swapper question.
  Block pixels = Block::Allocate(static_cast<size_t>(pw) * static_cast<size_t>(ph), BlockFill::kUninitialized);
  if (!pixels) return false;
  if (RunLibjpeg(&d, Stage::kStart, nullptr, 0) != 0) return false;
  uint8_t* top = pixels.data() + static_cast<ptrdiff_t>(ph - 1) * pw;
  if (RunLibjpeg(&d, Stage::kRows, top, -static_cast<ptrdiff_t>(pw)) != 0) return false;
  if (!TurnUpright(pixels, pw, ph, 1, true, orientation)) return false;
  if (grey) {
    for (int i = 0; i < 256; ++i) out.red[i] = out.green[i] = out.blue[i] = static_cast<uint8_t>(i);
    out.colors = 256;
  } else {
    out.colors = std::clamp(cinfo.actual_number_of_colors, 0, 256);
    for (int i = 0; i < out.colors; ++i) {
      out.red[i] = cinfo.colormap[0][i];
      out.green[i] = cinfo.colormap[1][i];
      out.blue[i] = cinfo.colormap[2][i];
    }
  }
  out.pixels = std::move(pixels);
  out.width = pw;
  out.height = ph;
  out.fullWidth = static_cast<int32_t>(w);
  out.fullHeight = static_cast<int32_t>(h);
  return true;
}

Block LoadJPEG(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green, uint8_t* blue,
               int32_t* /*colorCount*/, PictureInfo* info, const Settings& options) {
  ByteSource bytes;
  if (!bytes.OpenFile(path, kInputBufferSize)) return Block();
  return LoadJPEGFromSource(bytes, path, width, height, red, green, blue, info, options);
}

}  // namespace pixavue
