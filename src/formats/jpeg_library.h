// What the JPEG reader and writer share of libjpeg: its error manager with the fatal exit
// replaced, so that a library error returns to the caller instead of ending the process.
//
// libjpeg reports an error it cannot continue from by calling error_exit, which must not
// return. Ours keeps the library's message and longjmps to the return point that
// CallJpegLibrary set. Everything between that return point and the library is plain C data:
// the longjmp passes over it without running destructors.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace pixavue {

struct JpegErrorManager {
  jpeg_error_mgr pub;  // first member: the library's pointer converts back to this record
  std::jmp_buf returnPoint;
  bool cancelled;                  // set by a callback that stopped the library on purpose
  char message[JMSG_LENGTH_MAX];   // text of the fatal error
  char note[JMSG_LENGTH_MAX];      // text of a warning, for callers that keep one
};

inline JpegErrorManager* JpegErrorsOf(j_common_ptr cinfo) {
  return reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

// The fatal exit: formats the library's message into `message` and returns to the return point.
[[noreturn]] void JpegFatalExit(j_common_ptr cinfo);

// A message output that discards everything (warnings and traces).
void JpegDiscardMessage(j_common_ptr cinfo);

// Fills `err` with the library's standard error manager and replaces its fatal exit; returns
// the pointer to store in cinfo.err.
jpeg_error_mgr* JpegStandardErrors(JpegErrorManager* err);

// Runs work(context) with the return point set. Returns 0 when work returned, 1 when the
// library (or a callback, through the return point) stopped it. `work` may only call the
// library and touch plain data: nothing with a destructor may live in its frames.
int CallJpegLibrary(JpegErrorManager* err, void (*work)(void* context), void* context);

}  // namespace pixavue
