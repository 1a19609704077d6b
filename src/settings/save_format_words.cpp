/*
 * Maps a format word from a script or pixconvert to its save format, its "RLE Encode" choice and
 * its TIFF compression by scanning a fixed table in order. Only an exact, case-sensitive match
 * counts; it fills `out` when `out` is non-null and returns true.
 */
#include "settings/save_format_words.h"

#include "settings/settings.h"

namespace pixavue {

bool LookUpSaveFormatWord(std::string_view word, SaveFormatWord* out) {
  struct Row {
    const char* text;
    SaveFormatWord value;
  };
  static const Row kWords[] = {
      {"sun", {kSaveSun, -1, 0}},          {"pbm_ascii", {kSavePbmAscii, -1, 0}},
      {"pbm_raw", {kSavePbmRaw, -1, 0}},   {"x11", {kSaveX11, -1, 0}},
      {"tiff_none", {kSaveTiff, -1, 1}},   {"tiff_packbits", {kSaveTiff, -1, 32773}},
      {"tiff_lzw", {kSaveTiff, -1, 5}},    {"tiff_fax3", {kSaveTiff, -1, 3}},
      {"tiff_fax4", {kSaveTiff, -1, 4}},   {"gif", {kSaveGif, -1, 0}},
      {"targa", {kSaveTarga, -1, 0}},      {"targa_rle", {kSaveTargaRle, -1, 0}},
      {"pcx", {kSavePcx, -1, 0}},          {"windoze", {kSaveWinBmp, 0, 0}},
      {"os2", {kSaveOs2Bmp, 0, 0}},        {"windoze_rle", {kSaveWinBmp, 1, 0}},
      {"os2_rle", {kSaveOs2Bmp, 1, 0}},    {"jpeg", {kSaveJpeg, -1, 0}},
      {"png", {kSavePng, -1, 0}},
  };
  // For example, "windoze_rle" stops at the row giving kSaveWinBmp, rleEncode 1 and compression 0,
  // while "TIFF_lzw" matches no row and returns false with `out` untouched.
  for (const Row& row : kWords) {
    if (word != row.text) continue;
    if (out) *out = row.value;
    return true;
  }
  return false;
}

}  // namespace pixavue
