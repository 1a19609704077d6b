/*
 * Writes an 8-bit indexed picture to a PNG file through libspng. WritePNG decides between a grey
 * and an indexed colour type and picks the bit depth from the palette, maps each palette index to
 * the sample it stores, and sets up an encoder whose output goes through WriteToFile into an
 * AtomicFile. Rows are then encoded one at a time, each packed to the chosen depth. The file is
 * committed only when the row loop ends without an error; an error aborts it. Encoder owns the
 * libspng context and frees it when it goes out of scope.
 */
#include "formats/png_writer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/picture_size.h"
#include "formats/png_library.h"
#include "formats/writer.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "PNG Save Error";
// Fails the build if WritePNG stops matching the writer function type.
static_assert(std::is_same_v<decltype(&WritePNG), WriterFn>);

struct Encoder {
  const SpngFunctions& spng;
  // `spng` is declared before `ctx`, so it is bound before ctx_new is called through it. The
  // context may be null, which the caller checks.
  spng_ctx* ctx = spng.ctx_new(SPNG_CTX_ENCODER);
  ~Encoder() { spng.ctx_free(ctx); }
  explicit Encoder(const SpngFunctions& functions) : spng(functions) {}
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

// libspng calls this with each encoded chunk of output. Returning SPNG_IO_ERROR after a failed
// write makes the encoding call fail.
int WriteToFile(spng_ctx*, void* user, void* data, size_t length) {
  auto* file = static_cast<AtomicFile*>(user);
  file->Write(data, length);
  return file->Failed() ? SPNG_IO_ERROR : 0;
}

// The smallest of 1, 2, 4, 8 bits whose values reach `entries` palette entries.
int IndexDepth(int entries) {
  // Example: 3 entries need 2 bits, and 17 entries need 8 bits.
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}

// The smallest depth whose levels (v x 255 / (2^d - 1)) hold every grey exactly.
int GreyDepth(const uint8_t* greys, int count) {
  for (int depth : {1, 2, 4}) {
    // The step is 255 at 1 bit, 85 at 2 bits and 17 at 4 bits. Example: the greys {0, 85, 170,
    // 255} all divide by 85, so the depth is 2.
    const int step = 255 / ((1 << depth) - 1);
    if (std::all_of(greys, greys + count, [step](uint8_t g) { return g % step == 0; })) return depth;
  }
  return 8;
}

// Packs one row of samples of `depth` bits (high bit first).
void PackRow(const uint8_t* samples, int32_t width, int depth, uint8_t* out) {
  if (depth == 8) {
    std::memcpy(out, samples, static_cast<size_t>(width));
    return;
  }
  // A last byte that is only partly filled keeps shifting, so its unused low bits are zero.
  // Example: width 5 at 2 bits gives 4 samples a byte and two bytes, the second holding sample 4
  // in its top bits.
  const int perByte = 8 / depth;
  for (int32_t x = 0; x < width; x += perByte) {
    unsigned byte = 0;
    for (int k = 0; k < perByte; ++k) {
      byte <<= depth;
      if (x + k < width) byte |= samples[x + k];
    }
    *out++ = static_cast<uint8_t>(byte);
  }
}

}  // namespace

int WritePNG(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             const Settings& /*options*/) {
  AtomicFile file(65536);
  if (!path || !pixels || !PictureSizeOk(width, height)) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  // The palette entries written: the colour count, and any index the pixels use beyond it.
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Widening the palette to reach the largest index gives every pixel an entry. Example:
  // colorCount 10 with an index of 15 in use gives 16 entries.
  const uint8_t maxIndex = *std::max_element(pixels, pixels + n);
  const int entries = std::max<int>(std::clamp(colorCount, 1, 256), maxIndex + 1);

  bool grey = true;
  for (int i = 0; i < entries && grey; ++i) grey = red[i] == green[i] && green[i] == blue[i];
  const int depth = grey ? GreyDepth(red, entries) : IndexDepth(entries);
  // Grey pictures store each index's level as its sample value.
  uint8_t sampleOf[256];
  for (int i = 0; i < 256; ++i) {
    sampleOf[i] = static_cast<uint8_t>(i);
    // The division is exact because GreyDepth chose a step that divides every grey. Example: 170
    // at 2 bits becomes 2.
    if (grey && i < entries) sampleOf[i] = static_cast<uint8_t>(red[i] / (255 / ((1 << depth) - 1)));
  }

  std::string why;
  const SpngFunctions* library = SpngLibrary(&why);
  if (!library) {
    WriterError(kErrorTitle, ("PNG files cannot be written without libspng: " + why).c_str(), file);
    return kWriteFailed;
  }
  const SpngFunctions& png = *library;
  Encoder encoder(png);
  if (!encoder.ctx) {
    WriterError(kErrorTitle, "Not enough memory to save the picture.", file);
    return kWriteNoMemory;
  }
  if (!file.Open(path)) {
    WriterError(kErrorTitle, "Couldn't open save file.", file);
    return kWriteOpenFailed;
  }
  spng_ctx* ctx = encoder.ctx;
  png.set_png_stream(ctx, WriteToFile, &file);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(width);
  ihdr.height = static_cast<uint32_t>(height);
  ihdr.bit_depth = static_cast<uint8_t>(depth);
  ihdr.color_type = grey ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_INDEXED;
  int error = png.set_ihdr(ctx, &ihdr);
  // Grey pictures have no PLTE chunk.
  if (!grey && !error) {
    spng_plte plte{};
    plte.n_entries = static_cast<uint32_t>(entries);
    for (int i = 0; i < entries; ++i) plte.entries[i] = {red[i], green[i], blue[i], 0};
    error = png.set_plte(ctx, &plte);
  }
  if (!error) error = png.set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 9);
  // With no image buffer, progressive mode takes the rows from encode_row below.
  if (!error)
    error = png.encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                              SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);

  // Example: width 5 at 2 bits gives (10 + 7) / 8 = 2 bytes.
  const size_t lineBytes = (static_cast<size_t>(width) * depth + 7) / 8;
  std::vector<uint8_t> samples(static_cast<size_t>(width));
  std::vector<uint8_t> line(lineBytes);
  for (int32_t y = 0; y < height && !error; ++y) {
    if (WriteStopped()) return kWriteStopped;
    const uint8_t* row = pixels + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) samples[x] = sampleOf[row[x]];
    PackRow(samples.data(), width, depth, line.data());
    error = png.encode_row(ctx, line.data(), lineBytes);
    // libspng reports SPNG_EOI for the final row, which counts as success here.
    if (error == SPNG_EOI) error = 0;  // the last row ends the image
  }
  if (error) {
    // Aborting leaves no partial output in place of the target file.
    file.Abort();
    // A write error of the file has its own reason; any other is libspng's.
    WriterError(kErrorTitle, file.Failed() ? "Couldn't write save file." : png.strerror(error),
                file);
    return kWriteFailed;
  }
  if (!file.Commit()) {
    WriterError(kErrorTitle, "Couldn't write save file.", file);
    return kWriteFailed;
  }
  return kWriteOk;
}

}  // namespace pixavue
