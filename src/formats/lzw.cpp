#include "formats/lzw.h"

#include <algorithm>
#include <iterator>

#include "core/memory.h"

namespace pixavue {

namespace {

// Open-addressing hash for the encoder's string table. 5003 is a prime a little above 4096
// codes; the primary slot (pixel << 4) XOR prefix stays below 4096.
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

// Where the classic compress hash (5003 slots) would keep each string. Only the occupancy of a
// slot matters to the output: a slot whose key is 0 (the string "root 0, then pixel 0") ends a
// probe like an empty one, and the next new string is stored over it.
enum SlotState : uint8_t { kSlotEmpty = 0, kSlotKeyZero, kSlotTaken };

}  // namespace

bool EncodeGifLzw(const uint8_t* pixels, size_t count, const uint8_t map[256], int minCodeSize,
                  LzwWriteFn write, void* context, bool* noMemory) {
  if (noMemory) *noMemory = false;
  if (count == 0) return true;
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  const int initialWidth = minCodeSize + 1;

  // The string table: child[(prefix << minCodeSize) | pixel] is the code of the string prefix +
  // pixel, 0 when there is none (codes start above the end code). One read finds a string; the
  // hash slots are followed only when a string is added, to know when the slot of key 0 is
  // taken over: that string then leaves the table, exactly as in the hash. Prefixes stay below
  // the roots plus one code per pixel, which bounds the table for small pictures.
  const size_t rows = std::min<size_t>(kLzwMaxCodes, static_cast<size_t>(clearCode) + 2 + count);
  Block table = Block::Allocate((rows << minCodeSize) * sizeof(uint16_t));
  if (!table) {
    if (noMemory) *noMemory = true;
    return false;
  }
  uint16_t* const child = reinterpret_cast<uint16_t*>(table.data());
  uint32_t entryOf[kLzwMaxCodes];  // the child index of each code, to empty the table quickly
  uint8_t slots[kHashSize] = {};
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
    const uint32_t entry = (static_cast<uint32_t>(prefix) << minCodeSize) | static_cast<uint32_t>(p);
    if (const uint16_t code = child[entry]) {
      prefix = code;
      continue;
    }
    // A new string: the slot the hash gives it, (pixel << 4) XOR prefix, then steps of
    // 5003 - slot downwards past occupied slots.
    int i = (p << kHashShift) ^ prefix;
    if (slots[i] != kSlotEmpty) {
      const int step = i == 0 ? 1 : kHashSize - i;
      do {
        i -= step;
        if (i < 0) i += kHashSize;
      } while (slots[i] == kSlotTaken);
    }
    output(prefix);
    if (!out.ok()) return false;
    prefix = p;
    if (nextFree < kLzwMaxCodes) {
      if (slots[i] == kSlotKeyZero) child[0] = 0;  // its string is stored over
      slots[i] = entry == 0 ? kSlotKeyZero : kSlotTaken;
      child[entry] = static_cast<uint16_t>(nextFree);
      entryOf[nextFree++] = entry;
    } else {
      for (int code = clearCode + 2; code < nextFree; ++code) child[entryOf[code]] = 0;
      std::fill(std::begin(slots), std::end(slots), kSlotEmpty);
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

}  // namespace pixavue
