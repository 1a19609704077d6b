/*
 * Resolves the functions listed by PIXAVUE_TIFF_FUNCTIONS into one TiffFunctions table, kept in a
 * function-local static; TiffLibrary hands the table out or null.
 */
#include "formats/tiff_library.h"

#include "platform/shared_library.h"

namespace pixavue {

namespace {
bool Fill(SharedLibrary& library, TiffFunctions& f) {
  bool ok = true;
// Adds the "TIFF" prefix back to each name; once a lookup fails, `ok &&` skips the remaining
// lookups.
#define PIXAVUE_TIFF_RESOLVE(name) ok = ok && library.Resolve("TIFF" #name, f.name);
  PIXAVUE_TIFF_FUNCTIONS(PIXAVUE_TIFF_RESOLVE)
#undef PIXAVUE_TIFF_RESOLVE
  return ok;
}

LibraryTable<TiffFunctions>& Table() {
  static LibraryTable<TiffFunctions> table(PIXAVUE_TIFF_SONAME, Fill);
  return table;
}
}  // namespace

const TiffFunctions* TiffLibrary(std::string* why) { return Table().Get(why); }

// Dereferences without checking, so TiffLibrary must have returned non-null first.
const TiffFunctions& Tiff() { return *Table().Get(); }

}  // namespace pixavue
