/*
 * Resolves zlib's crc32, compress2 and compressBound through a function-local static table, built
 * on the first call to ZlibLibrary.
 */
#include "platform/zlib_library.h"

#include "platform/shared_library.h"

namespace pixavue {

namespace {
bool Fill(SharedLibrary& library, ZlibFunctions& f) {
  // The && chain stops at the first name that fails to resolve.
  return library.Resolve("crc32", f.crc32) && library.Resolve("compress2", f.compress2) &&
         library.Resolve("compressBound", f.compressBound);
}
}  // namespace

const ZlibFunctions* ZlibLibrary(std::string* why) {
  static LibraryTable<ZlibFunctions> table(PIXAVUE_ZLIB_SONAME, Fill);
  return table.Get(why);
}

}  // namespace pixavue
