/*
 * Routes libjpeg's fatal errors back to the caller: JpegStandardErrors installs JpegFatalExit,
 * which formats the message and longjmps to the return point CallJpegLibrary set, making that call
 * return 1.
 */
#include "formats/jpeg_library.h"

namespace pixavue {

void JpegFatalExit(j_common_ptr cinfo) {
  JpegErrorManager* err = JpegErrorsOf(cinfo);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->returnPoint, 1);
}

void JpegDiscardMessage(j_common_ptr) {}

jpeg_error_mgr* JpegStandardErrors(JpegErrorManager* err) {
  jpeg_error_mgr* pub = jpeg_std_error(&err->pub);
  pub->error_exit = JpegFatalExit;
  return pub;
}

int CallJpegLibrary(JpegErrorManager* err, void (*work)(void* context), void* context) {
  // Nonzero only when JpegFatalExit longjmps here through this same manager's returnPoint.
  if (setjmp(err->returnPoint) != 0) return 1;
  work(context);
  return 0;
}

}  // namespace pixavue
