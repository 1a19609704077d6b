#include "formats/gif_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/bmp_writer.h"
#include "formats/lzw.h"
#include "settings/settings.h"
#include "core/alerts.h"
#include "core/pixel_ops.h"

namespace pixavue {

namespace {

constexpr size_t kReadBufferSize = 16384;
constexpr int kMaxCodes = kLzwMaxCodes;
constexpr int kMaxCodeWidth = kLzwMaxCodeWidth;
constexpr int kStackSize = 4097;       // longest string a full table can hold, plus one
constexpr size_t kCodePadding = 4;     // zero bytes after the code data for the 32-bit fetch
constexpr uint64_t kBestLzwRatio = 2731;

constexpr const char* kNoMemory = "Not enough memory to read gif file";
constexpr const char* kTruncatedData = "This GIF file seems to be truncated.  Going for it.";
constexpr const char* kTruncatedCodes = "This GIF file seems to be truncated.  Went for it.";
constexpr const char* kBreakApartQuestion =
    "Multi-image GIF file, should I break apart?  BMPs will be created, series named "
    "mpgif??.bmp in current directory.";

// The 16 EGA colours shown when a file has no colour map at all.
constexpr uint8_t kEgaColors[16][3] = {
    {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
    {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {200, 200, 200},
    {100, 100, 100}, {100, 100, 255}, {100, 255, 100}, {100, 255, 255},
    {255, 100, 100}, {255, 100, 255}, {255, 255, 100}, {255, 255, 255},
};

// LZW string table and output stack. The stack is filled from the top down, so a string lies
// in stack[sp .. kStackSize) in output order. `length` holds each string's length as it was
// when the entry was made, so that most strings can be written straight into the picture.
struct LzwTables {
  uint16_t prefix[kMaxCodes];
  uint8_t suffix[kMaxCodes];
  uint16_t length[kMaxCodes];
  uint8_t stack[kStackSize];
};

// Where decoded pixels go: rows top first, either in order or in the four interlace passes
// of GIF89a appendix E (rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, 5, ...).
class PixelSink {
 public:
  PixelSink(uint8_t* pixels, int32_t width, int32_t height, bool interlaced)
      : pixels_(pixels),
        width_(static_cast<size_t>(width)),
        height_(height),
        total_(static_cast<uint64_t>(width) * static_cast<uint64_t>(height)),
        interlaced_(interlaced) {}

  uint64_t produced() const { return produced_; }
  uint64_t total() const { return total_; }
  bool Full() const { return produced_ >= total_; }

  // Where the next `length` pixels go when they lie side by side in the picture (the rest of
  // the picture, or of the current interlaced row); nullptr otherwise.
  uint8_t* Reserve(size_t length) {
    if (!interlaced_) return length <= total_ - produced_ ? pixels_ + produced_ : nullptr;
    if (row_ < height_ && length <= width_ - x_)
      return pixels_ + static_cast<size_t>(row_) * width_ + x_;
    return nullptr;
  }
  // Counts `length` pixels written at the place Reserve gave.
  void Commit(size_t length) {
    produced_ += length;
    if (interlaced_) {
      x_ += length;
      if (x_ == width_) {
        x_ = 0;
        NextInterlacedRow();
      }
    }
  }

  void PutOne(uint8_t pixel) {
    if (!interlaced_) {
      pixels_[produced_++] = pixel;
      return;
    }
    Put(&pixel, 1);
  }

  void Put(const uint8_t* run, size_t length) {
    if (!interlaced_) {
      size_t take = static_cast<size_t>(std::min<uint64_t>(length, total_ - produced_));
      std::memcpy(pixels_ + produced_, run, take);
      produced_ += take;
      return;
    }
    while (length > 0 && row_ < height_) {
      size_t take = std::min(length, width_ - x_);
      std::memcpy(pixels_ + static_cast<size_t>(row_) * width_ + x_, run, take);
      run += take;
      length -= take;
      x_ += take;
      produced_ += take;
      if (x_ == width_) {
        x_ = 0;
        NextInterlacedRow();
      }
    }
  }

 private:
  // Moves to the next row of the pass, or to the first row of the next pass that has one.
  // Passes whose first row lies beyond a short picture are skipped.
  void NextInterlacedRow() {
    static constexpr int32_t kStart[4] = {0, 4, 2, 1};
    static constexpr int32_t kStep[4] = {8, 8, 4, 2};
    row_ += kStep[pass_];
    while (row_ >= height_ && pass_ < 3) {
      ++pass_;
      row_ = kStart[pass_];
    }
  }

  uint8_t* pixels_;
  size_t width_;
  int32_t height_;
  uint64_t total_;
  bool interlaced_;
  uint64_t produced_ = 0;
  int pass_ = 0;
  int32_t row_ = 0;
  size_t x_ = 0;
};

// Decodes the joined code data of one image (GIF89a appendix F: variable-length codes, least
// significant bit first, a clear and an end code after the roots). Pixel values are ANDed with
// `colorMask`. Returns when the image is complete, the end code or the end of the data is met,
// the load is cancelled, or the data makes no sense (output stack full). `progress`: show the
// progress texts.
void DecodeLzw(LzwTables& t, const uint8_t* data, size_t dataBytes, int minCodeSize,
               uint8_t colorMask, PixelSink& sink, bool progress) {
  const int clearCode = 1 << minCodeSize;
  std::memset(t.prefix, 0, sizeof t.prefix);
  std::memset(t.suffix, 0, sizeof t.suffix);
  // Roots are one pixel; the clear and end codes and entries not yet made read as prefix 0
  // plus suffix 0: two pixels.
  for (int c = 0; c < kMaxCodes; ++c) t.length[c] = c < clearCode ? 1 : 2;

  const int endCode = clearCode + 1;
  const uint64_t endBits = static_cast<uint64_t>(dataBytes) * 8;
  int codeWidth = minCodeSize + 1;
  int widthLimit = 1 << codeWidth;
  uint32_t codeMask = static_cast<uint32_t>(widthLimit - 1);
  int nextFree = clearCode + 2;
  int previous = -1;  // none: the next code is a single pixel and makes no table entry
  uint8_t firstChar = 0;
  uint64_t bitPos = 0;

  // Progress after every code, each time another tenth of the pixels is reached.
  const uint64_t total = sink.total();
  int tenth = 0;
  uint64_t nextProgress = progress ? 0 : UINT64_MAX;

  // A code is fetched only while bitPos <= endBits, and the data has kCodePadding zero bytes
  // after its end, so the four bytes read are always inside the buffer.
  auto fetch = [&]() -> uint32_t {
    uint32_t v = LE32(data + (bitPos >> 3)) >> (bitPos & 7);
    bitPos += static_cast<uint64_t>(codeWidth);
    return v & codeMask;
  };

  uint32_t code = fetch();
  while (code != static_cast<uint32_t>(endCode) && bitPos <= endBits && !sink.Full()) {
    if (LoadCancelled()) return;
    if (code == static_cast<uint32_t>(clearCode)) {
      codeWidth = minCodeSize + 1;
      widthLimit = 1 << codeWidth;
      codeMask = static_cast<uint32_t>(widthLimit - 1);
      nextFree = clearCode + 2;
      previous = -1;
    } else if (previous < 0) {
      // First code of the image or after a clear: a single pixel, no table entry.
      firstChar = static_cast<uint8_t>(code & colorMask);
      sink.PutOne(firstChar);
      previous = static_cast<int>(code);
    } else {
      const int incoming = static_cast<int>(code);
      // Not yet in the table: the previous string plus its own first character.
      const bool notYet = incoming >= nextFree;
      int c = notYet ? previous : incoming;
      bool written = false;

      // Fast way: the string goes straight into the picture, last pixel first. It is taken only
      // when the walk down the table ends at a root after exactly the recorded length; a table
      // spoilt by corrupt data falls through to the stack below, which gives the same pixels.
      const size_t length = static_cast<size_t>(t.length[c]) + (notYet ? 1 : 0);
      uint8_t* out = length <= static_cast<size_t>(kStackSize) ? sink.Reserve(length) : nullptr;
      if (out) {
        uint8_t* p = out + length;
        if (notYet) *--p = firstChar;
        while (c >= clearCode && p > out + 1) {
          *--p = t.suffix[c];
          c = t.prefix[c];
        }
        if (c < clearCode && p == out + 1) {
          firstChar = static_cast<uint8_t>(c & colorMask);
          *out = firstChar;
          sink.Commit(length);
          written = true;
        } else {
          std::memset(out, 0, length);  // pixels not decoded stay 0
          c = notYet ? previous : incoming;
        }
      }

      if (!written) {
        int sp = kStackSize;
        if (notYet) t.stack[--sp] = firstChar;
        while (c >= clearCode) {
          if (sp == 0) return;  // a string longer than any table can build: corrupt data
          t.stack[--sp] = t.suffix[c];
          c = t.prefix[c];
        }
        if (sp == 0) return;
        firstChar = static_cast<uint8_t>(c & colorMask);
        t.stack[--sp] = firstChar;
        sink.Put(t.stack + sp, static_cast<size_t>(kStackSize - sp));
      }

      // A full table stays as it is until the next clear code (GIF89a "deferred clear").
      if (nextFree < kMaxCodes) {
        t.prefix[nextFree] = static_cast<uint16_t>(previous);
        t.suffix[nextFree] = firstChar;
        t.length[nextFree] =
            static_cast<uint16_t>(std::min<int>(t.length[previous] + 1, kStackSize + 1));
        ++nextFree;
        if (nextFree >= widthLimit && codeWidth < kMaxCodeWidth) {
          ++codeWidth;
          widthLimit <<= 1;
          codeMask = static_cast<uint32_t>(widthLimit - 1);
        }
      }
      previous = incoming;
    }
    if (sink.produced() >= nextProgress) {
      SetStatusTitleF("GIF %d%% read.", tenth * 10);
      ++tenth;
      nextProgress = tenth > 10 ? UINT64_MAX : (static_cast<uint64_t>(tenth) * total + 9) / 10;
    }
    code = fetch();
  }
}

// Everything one call of the reader works with.
struct GifLoad {
  GifLoad(ByteSource& s, PictureInfo& i, uint8_t* r, uint8_t* gr, uint8_t* b, const Settings& o)
      : src(s), info(i), red(r), green(gr), blue(b), options(o) {}

  ByteSource& src;
  PictureInfo& info;
  uint8_t* red;
  uint8_t* green;
  uint8_t* blue;
  const Settings& options;
  int screenColors = 0;         // 2^(bits) from the logical screen descriptor
  bool hasGlobalMap = false;
  uint8_t workRed[256] = {};    // the global map, or the EGA colours when there is none
  uint8_t workGreen[256] = {};
  uint8_t workBlue[256] = {};
  bool fileEnded = false;       // end of file or truncation met: no further blocks are read
  LzwTables tables = {};
};

void Fail(const char* message) {
  if (!LoadCancelled()) ReaderAlert("LoadGIF() - %s", message);
}

void ReadColorMap(ByteSource& src, int count, uint8_t* red, uint8_t* green, uint8_t* blue) {
  for (int i = 0; i < count; ++i) {
    red[i] = src.Get();
    green[i] = src.Get();
    blue[i] = src.Get();
  }
}

// Reads data sub-blocks up to the zero length byte (or the end of the file).
void SkipSubBlocks(ByteSource& src) {
  for (;;) {
    uint8_t length = src.Get();
    if (length == 0 || src.Eof()) return;
    src.Skip(length);
  }
}

void ReadExtension(GifLoad& g) {
  ByteSource& src = g.src;
  uint8_t label = src.Get();
  if (src.Eof()) return;
  switch (label) {
    case 0x52:  // aspect ratio extension: nothing in it is used
    case 0xFE:  // comment
    case 0xFF:  // application
      break;
    case 0x01: {  // plain text: a header block of (at least) 12 bytes, then the text
      SetNote(g.info, "Plain Text extension found in GIF file.  Ignored.");
      uint8_t size = src.Get();
      src.Skip(std::max<uint8_t>(size, 12));
      break;
    }
    case 0xF9:
      SetNote(g.info, "Graphic Control Extension in GIF file.  Ignored.");
      break;
    default:
      SetNote(g.info, "Unknown extension in GIF file.  Ignored.");
      break;
  }
  SkipSubBlocks(src);
}

// Joins the payloads of the image's data sub-blocks into one buffer (followed by zero padding).
// The sizes are summed first so that the buffer holds exactly the code data. `cut` tells that
// the file ended inside the sub-blocks. False when the memory cannot be had.
bool ReadCodeData(ByteSource& src, Block& out, size_t& bytes, bool& cut) {
  const uint64_t start = src.Tell();
  uint64_t total = 0;
  cut = false;
  for (;;) {
    uint8_t length = src.Get();
    if (src.Eof()) {
      cut = true;
      break;
    }
    if (length == 0) break;
    uint64_t left = src.Remaining();
    if (left < length) {
      total += left;
      cut = true;
      src.Skip(left);
      break;
    }
    total += length;
    src.Skip(length);
  }
  if (CheckSwapperSpace(out, static_cast<size_t>(total) + kCodePadding) != 0) return false;

  src.Seek(start);
  size_t used = 0;
  while (used < total) {
    uint8_t length = src.Get();
    if (length == 0) break;  // only if the file changed under us
    size_t take = static_cast<size_t>(std::min<uint64_t>(length, total - used));
    src.Read(out.data() + used, take);
    used += take;
  }
  if (!cut) src.Get();  // the zero length byte that ends the image data
  bytes = used;
  return true;
}

struct ImageDescriptor {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t packed = 0;
};

// Decodes one image whose descriptor has been read: its colour map, code size and data. The
// picture comes back top row first in `pixels`, with its colour count in `colors`. False (after
// telling the user) when no picture can be made.
bool ReadImage(GifLoad& g, const ImageDescriptor& d, Block& pixels, int& colors) {
  ByteSource& src = g.src;
  if (d.packed & 0x80) {
    colors = 1 << ((d.packed & 7) + 1);
    ReadColorMap(src, colors, g.red, g.green, g.blue);
  } else {
    colors = g.screenColors;
    std::memcpy(g.red, g.workRed, 256);
    std::memcpy(g.green, g.workGreen, 256);
    std::memcpy(g.blue, g.workBlue, 256);
    if (!g.hasGlobalMap) SetNote(g.info, "No colormap in this GIF file.  Assuming EGA colors.");
  }
  const bool interlaced = (d.packed & 0x40) != 0;
  const int minCodeSize = src.Get();

  if (!CheckPictureSize(d.width, d.height, "GIF Error")) return false;
  Block codes;
  size_t codeBytes = 0;
  bool cut = false;
  if (!ReadCodeData(src, codes, codeBytes, cut)) {
    Fail(kNoMemory);
    return false;
  }
  // The pixels the descriptor claims, against the code data. A code is at most 12 bits and,
  // with a full table of 4096 entries, stands for a string of at most 4096 pixels: at best
  // 4096 pixels from 1.5 bytes, a ratio of 2731.
  if (!CheckClaimedData(codeBytes, static_cast<uint64_t>(d.width) * static_cast<uint64_t>(d.height),
                        kBestLzwRatio, d.width, d.height, "GIF Error"))
    return false;
  pixels = AllocatePicture(d.width, d.height);
  if (!pixels) {
    Fail(kNoMemory);
    return false;
  }
  if (cut) {
    SetNote(g.info, "%s", kTruncatedData);
    g.fileEnded = true;
  }

  PixelSink sink(pixels.data(), d.width, d.height, interlaced);
  // Code sizes outside 1..11 leave no room for a 12-bit table: nothing can be decoded.
  if (minCodeSize >= 1 && minCodeSize <= kMaxCodeWidth - 1)
    DecodeLzw(g.tables, codes.data(), codeBytes, minCodeSize, static_cast<uint8_t>(colors - 1),
              sink, g.options.showLoadProgress != 0);
  if (!sink.Full() && !LoadCancelled()) {
    // The pixels never decoded stay 0 (the buffer starts cleared).
    SetNote(g.info, "%s", kTruncatedCodes);
    g.fileEnded = true;
  }
  return true;
}

// The number after which a new series of broken-apart images starts: the highest of the
// "mpgifNN.bmp" files already in the current folder, so that a new series replaces none of
// them and keeps its numbers together.
int LastPartNumber() {
  int last = 0;
  DIR* dir = opendir(".");
  if (!dir) return 0;
  while (const dirent* entry = readdir(dir)) {
    const char* p = entry->d_name;
    if (std::strncmp(p, "mpgif", 5) != 0) continue;
    p += 5;
    int number = 0, digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 6; ++p, ++digits) number = number * 10 + (*p - '0');
    if (digits > 0 && std::strcmp(p, ".bmp") == 0) last = std::max(last, number);
  }
  closedir(dir);
  return last;
}

// Takes the next free name of the series by creating it, empty and exclusively: a file of that
// name made meanwhile by someone else is skipped, never written over. Empty when no name is
// left; `reserved` says whether the empty file was made (and is to go again if the write fails).
std::string ReservePartName(int& next, bool& reserved) {
  reserved = false;
  if (next == 0) next = LastPartNumber() + 1;
  char name[32];
  while (next < 1000000) {
    std::snprintf(name, sizeof name, "mpgif%2.2d.bmp", next++);
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      reserved = true;
      return name;
    }
    if (errno != EEXIST) return name;  // the writer then says why the folder takes no file
  }
  return {};
}

// Writes one image of a broken-apart file (top row first in `pixels`, turned bottom row first
// here) as an uncompressed OS/2 bitmap "mpgifNN.bmp" in the current folder, with the next free
// number of the series. The BMP writer gets a copy of the load's options that asks for that
// form (Os2BitmapOptions); the options in force are not touched.
void WritePart(int& nextNumber, uint8_t* pixels, int32_t width, int32_t height,
               const uint8_t* red, const uint8_t* green, const uint8_t* blue,
               const Settings& options) {
  FlipPicture(pixels, width, height, 1);
  bool reserved = false;
  const std::string name = ReservePartName(nextNumber, reserved);
  if (name.empty()) return;
  if (WriteBMP(name.c_str(), pixels, width, height, red, green, blue, 256,
               Os2BitmapOptions(options)) != 0 &&
      reserved) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
      unlink(name.c_str());
  }
}

}  // namespace

Block LoadGIFFromSource(ByteSource& src, const char* path, int32_t* width, int32_t* height,
                        uint8_t* red, uint8_t* green, uint8_t* blue, int32_t* colorCount,
                        PictureInfo* info, const Settings& options) {
  SetFileNameText(*info, path);
  const uint64_t fileSize = src.Size();

  GifLoad g(src, *info, red, green, blue, options);

  uint8_t signature[6];
  src.Read(signature, sizeof signature);
  const bool is87 = std::memcmp(signature, "GIF87a", 6) == 0;
  if (!is87 && std::memcmp(signature, "GIF89a", 6) != 0) {
    Fail("Not a GIF file");
    return {};
  }

  // Logical screen descriptor. Its size is not used: the picture is the image itself.
  src.GetLE16();
  src.GetLE16();
  const uint8_t screenPacked = src.Get();
  src.Get();  // background colour index
  const uint8_t aspect = src.Get();
  if (aspect != 0 && is87) SetNote(*info, "Invalid GIF aspect Value, ignored.");
  g.screenColors = 1 << ((screenPacked & 7) + 1);
  g.hasGlobalMap = (screenPacked & 0x80) != 0;
  if (g.hasGlobalMap) {
    ReadColorMap(src, g.screenColors, g.workRed, g.workGreen, g.workBlue);
  } else {
    for (int i = 0; i < 256; ++i) {
      g.workRed[i] = kEgaColors[i % 16][0];
      g.workGreen[i] = kEgaColors[i % 16][1];
      g.workBlue[i] = kEgaColors[i % 16][2];
    }
  }

  Block pixels;
  int32_t pictureWidth = 0, pictureHeight = 0;
  int colors = 0;
  int images = 0;
  bool breakApart = false;
  int partNumber = 0;  // number of the next broken-apart file; 0 until the first is written
  while (!g.fileEnded && !LoadCancelled()) {
    const uint8_t type = src.Get();
    if (src.Eof()) break;
    if (type == 0x21) {
      ReadExtension(g);
    } else if (type == 0x2C) {
      ImageDescriptor d;
      src.GetLE16();  // left and top: not used
      src.GetLE16();
      d.width = src.GetLE16();
      d.height = src.GetLE16();
      d.packed = src.Get();
      if (src.Eof()) break;  // the descriptor is cut short: no picture size to go by
      if (images > 0) {
        if (!g_warnings.load(std::memory_order_relaxed)) break;
        if (!breakApart) {
          if (!AskYesNo("GIF Question", kBreakApartQuestion)) break;
          breakApart = true;
        }
        WritePart(partNumber, pixels.data(), pictureWidth, pictureHeight, red, green, blue,
                  options);
        pixels.Reset();
      }
      if (!ReadImage(g, d, pixels, colors)) return {};
      pictureWidth = d.width;
      pictureHeight = d.height;
      ++images;
    } else if (type == 0x3B) {
      break;
    } else {
      char message[80];
      std::snprintf(message, sizeof message, "Unknown block type (0x%02x) at offset 0x%x", type,
                    static_cast<unsigned>(src.Tell() - 1));
      if (images == 0) {
        Fail(message);
        return {};
      }
      ReaderAlert("Warning %s", message);
      break;
    }
  }

  if (images == 0) {
    Fail("no image data found in GIF file");
    return {};
  }
  SetText(info->format, "GIF%s, (%d bytes)", is87 ? "87" : "89", static_cast<int>(fileSize));
  SetResolutionText(*info, pictureWidth, pictureHeight);
  if (LoadCancelled()) return {};

  if (breakApart) {
    WritePart(partNumber, pixels.data(), pictureWidth, pictureHeight, red, green, blue, options);
  } else {
    FlipPicture(pixels.data(), pictureWidth, pictureHeight, 1);
  }
  *width = pictureWidth;
  *height = pictureHeight;
  if (colorCount) *colorCount = colors;
  return pixels;
}

Block LoadGIF(const char* path, int32_t* width, int32_t* height, uint8_t* red, uint8_t* green,
              uint8_t* blue, int32_t* colorCount, PictureInfo* info, const Settings& options) {
  ByteSource src;
  if (!src.OpenFile(path, kReadBufferSize)) {
    ReaderAlert(": LoadGIF() - unable to open file '%s'\n", path);
    return {};
  }
  return LoadGIFFromSource(src, path, width, height, red, green, blue, colorCount, info, options);
}

}  // namespace pixavue
