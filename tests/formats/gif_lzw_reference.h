// The GIF LZW encoder as it was before the child-table encoder: an open-addressing hash of 5003
// slots probed downwards, where a probed slot holding the string (0, 0) ends the search like an
// empty one. Kept here unchanged as the reference the faster encoder must match byte for byte
// (tests) and is measured against (benchmarks). With `quirk` false it is plain LZW, where that
// slot is passed like any other: tests use it to show which pictures reach the rule.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "formats/lzw.h"

namespace pixavue::test {
namespace reference {

constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;
constexpr int kSubBlockBytes = 254;

// Packs codes least significant bit first into sub-blocks of kSubBlockBytes.
class CodeWriter {
 public:
  CodeWriter(LzwWriteFn write, void* context) : write_(write), context_(context) {}

  void Put(uint32_t code, int width) {
    bits_ |= code << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Writes the bits still held (the last byte padded with zero bits) and the partial sub-block.
  void Finish() {
    if (count_ > 0) Byte(static_cast<uint8_t>(bits_));
    bits_ = 0;
    count_ = 0;
    if (used_ > 0) Emit();
  }
  bool ok() const { return ok_; }

 private:
  void Byte(uint8_t b) {
    block_[1 + used_++] = b;
    if (used_ == kSubBlockBytes) Emit();
  }
  void Emit() {
    block_[0] = static_cast<uint8_t>(used_);
    if (ok_) ok_ = write_(context_, block_, static_cast<size_t>(used_) + 1);
    used_ = 0;
  }

  LzwWriteFn write_;
  void* context_;
  uint32_t bits_ = 0;  // at most 7 + 12 bits held
  int count_ = 0;
  int used_ = 0;
  bool ok_ = true;
  uint8_t block_[1 + kSubBlockBytes];
};

struct HashTable {
  int32_t key[kHashSize];
  uint16_t code[kHashSize];
  void Clear() { std::fill(std::begin(key), std::end(key), -1); }
};

}  // namespace reference

inline bool EncodeGifLzwReference(const uint8_t* pixels, size_t count, const uint8_t map[256],
                                  int minCodeSize, LzwWriteFn write, void* context,
                                  bool quirk = true) {
  if (count == 0) return true;
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  const int initialWidth = minCodeSize + 1;

  using namespace reference;
  auto table = std::make_unique<HashTable>();
  table->Clear();
  int32_t* const keys = table->key;
  uint16_t* const codes = table->code;
  CodeWriter out(write, context);

  int nextFree = clearCode + 2;
  int width = initialWidth;
  int maxCode = (1 << width) - 1;  // largest code of the current width (4096 at 12 bits)
  bool clearFlag = false;

  // Writes one code, then widens the codes when the next free code no longer fits, or returns
  // to the initial width after a clear.
  auto output = [&](int code) {
    out.Put(static_cast<uint32_t>(code), width);
    if (nextFree > maxCode || clearFlag) {
      if (clearFlag) {
        width = initialWidth;
        maxCode = (1 << width) - 1;
        clearFlag = false;
      } else {
        ++width;
        maxCode = width == kLzwMaxCodeWidth ? kLzwMaxCodes : (1 << width) - 1;
      }
    }
  };

  int prefix = map[pixels[0]];
  output(clearCode);
  for (size_t n = 1; n < count; ++n) {
    const int p = map[pixels[n]];
    const int32_t key = (p << kLzwMaxCodeWidth) + prefix;
    int i = (p << kHashShift) ^ prefix;
    if (keys[i] == key) {
      prefix = codes[i];
      continue;
    }
    if (keys[i] >= 0) {
      const int step = i == 0 ? 1 : kHashSize - i;
      bool found = false;
      for (;;) {
        i -= step;
        if (i < 0) i += kHashSize;
        if (keys[i] == key) {
          found = true;
          break;
        }
        if (keys[i] < 0 || (quirk && keys[i] == 0)) break;
      }
      if (found) {
        prefix = codes[i];
        continue;
      }
    }
    output(prefix);
    if (!out.ok()) return false;
    prefix = p;
    if (nextFree < kLzwMaxCodes) {
      codes[i] = static_cast<uint16_t>(nextFree++);
      keys[i] = key;
    } else {
      table->Clear();
      nextFree = clearCode + 2;
      clearFlag = true;
      output(clearCode);
    }
  }
  output(prefix);
  output(endCode);
  out.Finish();
  return out.ok();
}

inline bool AppendBytes(void* context, const uint8_t* bytes, size_t size) {
  auto* file = static_cast<std::vector<uint8_t>*>(context);
  file->insert(file->end(), bytes, bytes + size);
  return true;
}

// The reference's whole output as one byte string.
inline std::vector<uint8_t> EncodeGifLzwReference(const uint8_t* pixels, size_t count, const uint8_t map[256],
                                                  int minCodeSize, bool quirk = true) {
  std::vector<uint8_t> file;
  EncodeGifLzwReference(pixels, count, map, minCodeSize, AppendBytes, &file, quirk);
  return file;
}

}  // namespace pixavue::test
