/*
 * Resolves each libspng function listed in PIXAVUE_SPNG_FUNCTIONS into one SpngFunctions table,
 * kept in a function-local static that SpngLibrary hands to every caller.
 */
#include "formats/png_library.h"

#include "platform/shared_library.h"

namespace pixavue {

namespace {
bool Fill(SharedLibrary& library, SpngFunctions& f) {
  bool ok = true;
// Adds the "spng_" prefix to each name; once one lookup fails, && skips every later lookup and
// Fill returns false.
#define PIXAVUE_SPNG_RESOLVE(name) ok = ok && library.Resolve("spng_" #name, f.name);
  PIXAVUE_SPNG_FUNCTIONS(PIXAVUE_SPNG_RESOLVE)
#undef PIXAVUE_SPNG_RESOLVE
  return ok;
}
}  // namespace

const SpngFunctions* SpngLibrary(std::string* why) {
  static LibraryTable<SpngFunctions> table(PIXAVUE_SPNG_SONAME, Fill);
  return table.Get(why);
}

}  // namespace pixavue
