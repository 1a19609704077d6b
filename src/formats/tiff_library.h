// libtiff, opened the first time a TIFF file is read or written rather than at start-up (see
// platform/shared_library.h): a conversion of other formats never loads it, nor the half a
// dozen codec libraries it pulls in. tiffio.h still gives the types and constants.
#pragma once

#include <tiffio.h>

#include <string>

namespace pixavue {

// The libtiff functions the reader and the writer call, without their prefix: TIFFGetField
// is GetField.
#define PIXAVUE_TIFF_FUNCTIONS(X)                                                         \
  X(ClientOpenExt) X(Close) X(OpenOptionsAlloc) X(OpenOptionsFree)                         \
  X(OpenOptionsSetErrorHandlerExtR) X(OpenOptionsSetWarningHandlerExtR)                    \
  X(OpenOptionsSetMaxSingleMemAlloc) X(GetField) X(GetFieldDefaulted) X(SetField)          \
  X(IsTiled) X(NumberOfTiles) X(NumberOfStrips) X(GetStrileOffset) X(GetStrileByteCount)   \
  X(ScanlineSize64) X(ReadScanline) X(ReadEncodedStrip) X(ComputeStrip) X(TileSize64)      \
  X(TileRowSize64) X(ComputeTile) X(ReadEncodedTile) X(RGBAImageOK) X(RGBAImageBegin)      \
  X(RGBAImageGet) X(RGBAImageEnd) X(WriteBufferSetup) X(WriteScanline) X(Flush)

struct TiffFunctions {
#define PIXAVUE_TIFF_MEMBER(name) decltype(&::TIFF##name) name;
  PIXAVUE_TIFF_FUNCTIONS(PIXAVUE_TIFF_MEMBER)
#undef PIXAVUE_TIFF_MEMBER
};

// libtiff's functions, the library opened on the first call. Null when the library or one of
// the functions is missing; `why` (when given) then holds the loader's reason.
const TiffFunctions* TiffLibrary(std::string* why = nullptr);

// The functions once TiffLibrary() has returned them (the reader's and writer's entry points
// check that first).
const TiffFunctions& Tiff();

}  // namespace pixavue
