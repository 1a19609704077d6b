// The format words of the script command "save_file" and of pixconvert: each names a save
// format and, for some, "RLE Encode" or the TIFF compression.
#pragma once

#include <cstdint>
#include <string_view>

namespace pixavue {

struct SaveFormatWord {
  int32_t format = 0;       // the saveFormat choice (506, 507, ...)
  int32_t rleEncode = -1;   // the rleEncode value the word sets; -1 leaves it
  int32_t compression = 0;  // the TIFF Compression tag value (1, 5, 32773, 3, 4); 0 leaves it
};

// gif, jpeg, os2, os2_rle, windoze, windoze_rle, tiff_none, tiff_packbits, tiff_lzw, tiff_fax3,
// tiff_fax4, x11, sun, targa, targa_rle, pbm_ascii, pbm_raw, pcx, png (exact, case-sensitive).
// False for any other word.
bool LookUpSaveFormatWord(std::string_view word, SaveFormatWord* out);

}  // namespace pixavue
