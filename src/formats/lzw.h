// LZW as GIF uses it (GIF89a appendix F): codes from minimum code size + 1 up to 12 bits wide,
// packed least significant bit first, with a clear code (2^size) and an end code (2^size + 1)
// after the roots. The constants are shared by the GIF reader's decoder and the encoder here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixavue {

constexpr int kLzwMaxCodeWidth = 12;
constexpr int kLzwMaxCodes = 1 << kLzwMaxCodeWidth;  // 4096

// Receives encoded output; returns false to stop the encoder (the output is then incomplete).
using LzwWriteFn = bool (*)(void* context, const uint8_t* bytes, size_t size);

// Compresses `count` pixels (count >= 1), each first mapped through `map`, into GIF data
// sub-blocks: each a length byte and that many bytes, 254 in every sub-block but the last. The
// zero-length block that ends the image data is left to the caller. Mapped values must be below
// 2^minCodeSize; minCodeSize is 2 to 8. Sub-blocks go to write(context, ...), one at a time.
//
// The output is that of the classic hashing encoder (an open-addressing hash of 5003 slots,
// slot (pixel << 4) XOR prefix, then steps of 5003 - slot downwards, a slot holding the string
// (0, 0) ending a search), which GIF files written before were made with. Small pictures are
// encoded with that hash; larger ones find strings in a child table and follow the hash's rule
// for (0, 0) exactly. A clear code follows when the 4096-code table is full, and codes widen as
// soon as the next free code no longer fits. Returns false when write stopped it.
bool EncodeGifLzw(const uint8_t* pixels, size_t count, const uint8_t map[256], int minCodeSize,
                  LzwWriteFn write, void* context);

// The child-table encoder whatever the size (tests and benchmarks): the same bytes.
bool EncodeGifLzwChildTable(const uint8_t* pixels, size_t count, const uint8_t map[256],
                            int minCodeSize, LzwWriteFn write, void* context);

}  // namespace pixavue
