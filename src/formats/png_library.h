// libspng, opened the first time a PNG file is read or written rather than at start-up (see
// platform/shared_library.h). spng.h still gives the types and constants.
#pragma once

#include <spng.h>

#include <string>

namespace pixavue {

// The libspng functions the reader and the writer call, without their prefix: spng_ctx_new
// is ctx_new.
#define PIXAVUE_SPNG_FUNCTIONS(X)                                                            \
  X(ctx_new) X(ctx_free) X(set_png_stream) X(set_crc_action) X(set_chunk_limits) X(get_ihdr) \
  X(get_plte) X(get_row_info) X(decode_image) X(decode_row) X(decode_chunks) X(strerror)     \
  X(set_ihdr) X(set_plte) X(set_option) X(encode_image) X(encode_row)

struct SpngFunctions {
#define PIXAVUE_SPNG_MEMBER(name) decltype(&::spng_##name) name;
  PIXAVUE_SPNG_FUNCTIONS(PIXAVUE_SPNG_MEMBER)
#undef PIXAVUE_SPNG_MEMBER
};

// libspng's functions, the library opened on the first call. Null when the library or one of
// the functions is missing; `why` (when given) then holds the loader's reason.
const SpngFunctions* SpngLibrary(std::string* why = nullptr);

}  // namespace pixavue
