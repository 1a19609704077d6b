#include "formats/exif_orientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture_size.h"
#include "platform/shared_library.h"

namespace pixavue {

namespace {

constexpr size_t kMaxExifBytes = size_t{1} << 20;
constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// libexif, opened the first time a picture holds EXIF data (see platform/shared_library.h).
// Its functions without their prefix: exif_data_new is data_new.
#define PIXAVUE_EXIF_FUNCTIONS(X)                                                       \
  X(data_new) X(data_unref) X(data_set_option) X(data_unset_option) X(data_load_data)  \
  X(data_get_byte_order) X(content_get_entry) X(get_short)

struct ExifFunctions {
#define PIXAVUE_EXIF_MEMBER(name) decltype(&::exif_##name) name;
  PIXAVUE_EXIF_FUNCTIONS(PIXAVUE_EXIF_MEMBER)
#undef PIXAVUE_EXIF_MEMBER
};

bool Fill(SharedLibrary& library, ExifFunctions& f) {
  bool ok = true;
#define PIXAVUE_EXIF_RESOLVE(name) ok = ok && library.Resolve("exif_" #name, f.name);
  PIXAVUE_EXIF_FUNCTIONS(PIXAVUE_EXIF_RESOLVE)
#undef PIXAVUE_EXIF_RESOLVE
  return ok;
}

const ExifFunctions* ExifLibrary(std::string* why = nullptr) {
  static LibraryTable<ExifFunctions> table(PIXAVUE_EXIF_SONAME, Fill);
  return table.Get(why);
}

// Releases the libexif record on every way out.
struct ExifDataRef {
  const ExifFunctions& exif;
  ExifData* data;
  ~ExifDataRef() {
    if (data) exif.data_unref(data);
  }
};

// Where the source pixel of destination pixel (X, Y) lies, both counted from the picture's
// top-left corner as it is seen: sx = ax X + bx Y + cx, sy = ay X + by Y + cy.
struct Mapping {
  int ax, bx, cx, ay, by, cy;
};

// TIFF 6.0 Orientation: where the stored row 0 and column 0 are seen. w and h are the stored
// picture's width and height.
Mapping MappingFor(int orientation, int w, int h) {
  switch (orientation) {
    case 2: return {-1, 0, w - 1, 0, 1, 0};       // row 0 top, column 0 right
    case 3: return {-1, 0, w - 1, 0, -1, h - 1};  // row 0 bottom, column 0 right
    case 4: return {1, 0, 0, 0, -1, h - 1};       // row 0 bottom, column 0 left
    case 5: return {0, 1, 0, 1, 0, 0};            // row 0 left, column 0 top
    case 6: return {0, 1, 0, -1, 0, h - 1};       // row 0 right, column 0 top
    case 7: return {0, -1, w - 1, -1, 0, h - 1};  // row 0 right, column 0 bottom
    case 8: return {0, -1, w - 1, 1, 0, 0};       // row 0 left, column 0 bottom
    default: return {1, 0, 0, 0, 1, 0};
  }
}

// Copies `count` pixels to a destination row from source pixels `step` bytes apart.
template <int kBytes>
void Gather(const uint8_t* from, ptrdiff_t step, uint8_t* dst, int32_t count) {
  for (int32_t x = 0; x < count; ++x, from += step, dst += kBytes) std::memcpy(dst, from, kBytes);
}

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
  if (!data || size < 8 || size > kMaxExifBytes) return 1;
  // libexif wants the APP1 header in front of the TIFF structure.
  std::vector<uint8_t> withHeader;
  const bool bareTiff = (data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                        (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42);
  if (bareTiff) {
    withHeader.assign(kExifHeader, kExifHeader + sizeof kExifHeader);
    withHeader.insert(withHeader.end(), data, data + size);
    data = withHeader.data();
    size = withHeader.size();
  } else if (std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0) {
    return 1;
  }
  const ExifFunctions* library = ExifLibrary();
  if (!library) return kOrientationUnread;
  const ExifFunctions& f = *library;
  ExifDataRef exif{f, f.data_new()};
  if (!exif.data) return 1;
  // Read the tags as they are: no entries added or tags dropped, maker notes left alone.
  f.data_unset_option(exif.data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  f.data_set_option(exif.data, EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
  f.data_load_data(exif.data, data, static_cast<unsigned int>(size));
  ExifEntry* entry = f.content_get_entry(exif.data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data ||
      entry->size < 2)
    return 1;
  const int value = f.get_short(entry->data, f.data_get_byte_order(exif.data));
  return value >= 1 && value <= 8 ? value : 1;
}

const char* UprightTurnText(int orientation) {
  switch (orientation) {
    case 2: return "mirrored left to right";
    case 3: return "turned 180 degrees";
    case 4: return "mirrored top to bottom";
    case 5: return "mirrored along the diagonal";
    case 6: return "turned 90 degrees clockwise";
    case 7: return "mirrored along the other diagonal";
    case 8: return "turned 90 degrees counter-clockwise";
    default: return nullptr;
  }
}

bool TurnUpright(Block& pixels, int32_t& width, int32_t& height, int bytesPerPixel, bool bottomUp,
                 int orientation) {
  if (orientation < 2 || orientation > 8 || !pixels || width < 1 || height < 1) return true;
  if (bytesPerPixel != 1 && bytesPerPixel != 3) return true;
  const bool swaps = orientation >= 5;
  const int32_t outWidth = swaps ? height : width;
  const int32_t outHeight = swaps ? width : height;
  Block out = AllocatePicture(outWidth, outHeight, bytesPerPixel);
  if (!out) return false;

  // Source offset of destination pixel (X, Y) is X dX + Y dY + base (in bytes). The memory row
  // of a seen row sy is sy, or height - 1 - sy in a bottom-up buffer.
  const Mapping m = MappingFor(orientation, width, height);
  const ptrdiff_t s = bottomUp ? -1 : 1;
  const ptrdiff_t am = s * m.ay, bm = s * m.by, cm = bottomUp ? height - 1 - m.cy : m.cy;
  const ptrdiff_t w = width, bpp = bytesPerPixel;
  const ptrdiff_t dX = (am * w + m.ax) * bpp;
  const ptrdiff_t dY = (bm * w + m.bx) * bpp;
  const ptrdiff_t base = (cm * w + m.cx) * bpp;

  // Tiles of 64 x 64 keep a turn by 90 degrees within the cache: the rows of a tile read the
  // same few source rows.
  constexpr int32_t kTile = 64;
  const uint8_t* src = pixels.data();
  const size_t outRow = static_cast<size_t>(outWidth) * bytesPerPixel;
  for (int32_t r0 = 0; r0 < outHeight; r0 += kTile) {
    const int32_t r1 = std::min(outHeight, r0 + kTile);
    for (int32_t x0 = 0; x0 < outWidth; x0 += kTile) {
      const int32_t count = std::min(kTile, outWidth - x0);
      for (int32_t r = r0; r < r1; ++r) {
        const ptrdiff_t y = bottomUp ? outHeight - 1 - r : r;
        uint8_t* dst = out.data() + static_cast<size_t>(r) * outRow + static_cast<size_t>(x0) * bpp;
        const uint8_t* from = src + base + y * dY + x0 * dX;
        if (bytesPerPixel == 1)
          Gather<1>(from, dX, dst, count);
        else
          Gather<3>(from, dX, dst, count);
      }
    }
  }
  pixels = std::move(out);
  width = outWidth;
  height = outHeight;
  return true;
}

void NoteUprightTurn(PictureInfo& info, int orientation) {
  const char* turn = UprightTurnText(orientation);
  std::string why;
  if (orientation == kOrientationUnread) ExifLibrary(&why);
  if (!turn && why.empty()) return;
  std::string note = info.note;
  if (!note.empty()) note += "  ";
  if (turn)
    note += "Shown upright (EXIF orientation " + std::to_string(orientation) + ": " + turn + ")";
  else
    note += "EXIF orientation not read: " + why;
  CopyText(info.note, note);
}

}  // namespace pixavue
