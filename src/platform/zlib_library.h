// zlib, opened the first time a PNG file is read or a file icon is written rather than at
// start-up (see shared_library.h): a conversion of other formats never loads it. zlib.h still
// gives the types and constants.
#pragma once

#include <zlib.h>

#include <string>

namespace pixavue {

struct ZlibFunctions {
  decltype(&::crc32) crc32;
  decltype(&::compress2) compress2;
  decltype(&::compressBound) compressBound;
};

// zlib's functions, the library opened on the first call. Null when the library or one of the
// functions is missing; `why` (when given) then holds the loader's reason.
const ZlibFunctions* ZlibLibrary(std::string* why = nullptr);

}  // namespace pixavue
