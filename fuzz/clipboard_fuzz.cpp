// Feeds arbitrary bytes to the paste path as a clipboard bitmap ("image/bmp", with or without
// its file header) and as a palette in our clipboard format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"

#include "automation/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pixavue::fuzz::QuietInput quiet;
  pixavue::ClipboardData clipboard;
  clipboard.bmp.assign(data, data + size);
  clipboard.palette.assign(data, data + size);
  pixavue::PasteSource source;
  pixavue::ReadClipboardBitmap(clipboard, source, true);
  return 0;
}
