// Feeds arbitrary bytes to the slide-show file reader, and checks that what it read is written
// and read back the same (names, and the options when they were there).
#include <cstdint>
#include <string_view>

#include "browse/slide_show_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  const fuzz::QuietInput quiet;
  SlideShowFile file;
  if (!ParseSlideShowText(std::string_view(reinterpret_cast<const char*>(data), size), file))
    return 0;
  const std::string text = SlideShowText(file.names, file.hasOptions ? &file.options : nullptr);
  SlideShowFile again;
  if (!ParseSlideShowText(text, again) || again.names != file.names ||
      again.hasOptions != file.hasOptions)
    __builtin_trap();
  if (file.hasOptions && (again.options.loop != file.options.loop ||
                          again.options.seconds != file.options.seconds ||
                          again.options.sizingMode != file.options.sizingMode ||
                          again.options.systemColors != file.options.systemColors))
    __builtin_trap();
  ParseSeconds(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
