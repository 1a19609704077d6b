// The readers behind the format states of the loading pipeline.
#include "shell/loader.h"

#include "formats/bmp_reader.h"
#include "formats/gif_reader.h"
#include "formats/jpeg_reader.h"
#include "formats/metafile_reader.h"
#include "formats/pcx_reader.h"
#include "formats/png_reader.h"
#include "formats/pnm_reader.h"
#include "formats/sun_reader.h"
#include "formats/utah_rle_reader.h"
#include "formats/targa_reader.h"
#include "formats/tiff_reader.h"
#include "formats/x11_reader.h"

namespace pixavue {

// Maps a loader state number to its progress text, reader and flag. States outside the table get
// kNone, an empty row with a null reader.
const FormatEntry& FormatFor(int state) {
  static const FormatEntry kNone = {"", nullptr, false};
  // The row index is the state number, so rows cannot be reordered or removed without renumbering
  // states. States 1 and 12 have no reader, and state 9 uses the Targa reader with no text.
  static const FormatEntry kTable[] = {
      /* 0 GIF */ {"Loading a GIF file", LoadGIF, true},
      /* 1 VIEW */ {"", nullptr, false},
      /* 2 PNM */ {"Loading a PBM file", LoadPBM, false},
      /* 3 X11 */ {"Loading a X bitmap", LoadX11, false},
      /* 4 Sun */ {"Loading a Sun Raster file", LoadSunRaster, false},
      /* 5 RLE */ {"Loading a Utah RLE file", LoadUtahRLE, false},
      /* 6 JPEG */ {"Loading a JPEG", LoadJPEG, false},
      /* 7 TIFF */ {"Loading a TIFF file", LoadTIFF, true},
      /* 8 BMP */ {"Loading a BMP file", LoadBMP, true},
      /* 9 unknown */ {"", LoadTarga, true},
      /* 10 Targa */ {"Loading a Targa file", LoadTarga, true},
      /* 11 PCX */ {"Loading a PCX file", LoadPCX, true},
      /* 12 */ {"", nullptr, false},
      /* 13 metafile */ {"Loading a Meta file", LoadMetaFile, false},
      /* 14 PNG */ {"Loading a PNG file", LoadPNG, true},
  };
  // The bound comes from the array size, so adding a row widens the accepted range.
  if (state < 0 || state >= static_cast<int>(sizeof kTable / sizeof kTable[0])) return kNone;
  return kTable[state];
}

}  // namespace pixavue
