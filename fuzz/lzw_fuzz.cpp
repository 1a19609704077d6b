// libFuzzer target: the GIF LZW encoder's two ways to the same bytes. The input gives a code
// size and pixels (its tail, repeated with a twist so that the string table fills and clears);
// the hash encoder that small pictures use and the child-table encoder of large ones must write
// the same bytes. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/lzw.h"

namespace {

bool Append(void* context, const uint8_t* bytes, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), bytes, bytes + size);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  if (size < 2) return 0;
  const int minCodeSize = 2 + data[0] % 7;
  const uint8_t mask = static_cast<uint8_t>((1 << minCodeSize) - 1);
  const uint8_t* tail = data + 1;
  const size_t n = size - 1;
  // Up to 64 copies of the tail, each copy's values shifted by its number: long inputs reach the
  // 4096-code limit and the clear code, and (0, 0) comes and goes.
  const size_t copies = 1 + data[0] / 4 % 64;
  std::vector<uint8_t> pixels(n * copies);
  for (size_t c = 0; c < copies; ++c)
    for (size_t i = 0; i < n; ++i) pixels[c * n + i] = static_cast<uint8_t>((tail[i] + c) & mask);
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> hashed, childTable;
  if (!EncodeGifLzw(pixels.data(), pixels.size(), identity, minCodeSize, Append, &hashed)) abort();
  if (!EncodeGifLzwChildTable(pixels.data(), pixels.size(), identity, minCodeSize, Append, &childTable))
    abort();
  if (hashed != childTable) abort();
  return 0;
}
