#include "formats/lzw.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixavue {

namespace {

constexpr int kSubBlockBytes = 254;
constexpr size_t kChunkPixels = 1 << 15;  // pixels matched before their codes are packed

// The encoder's output was first defined by an open-addressing hash of 5003 slots: the string
// (prefix, pixel) has the key pixel * 4096 + prefix and the primary slot (pixel << 4) XOR
// prefix; when that slot is taken, the search steps downwards by 5003 - slot (by 1 from slot 0),
// and a slot holding key 0, the string (0, 0), ends a search like an empty one. The last rule
// changes the output, and the output must stay as it was. Its whole effect:
//   - a string that is in the table is always found (every slot a search passes was taken, by a
//     key other than 0, before the string was added, and slots are only emptied together);
//   - a new string whose search meets the slot of (0, 0) before an empty slot takes that slot,
//     and (0, 0) drops out of the table.
// So strings are found here through a faster table, and the 5003 slots are only kept to know
// whether (0, 0) is still in the table. That matters only when (0, 0) is looked up, so the slots
// of new strings are worked out then, in the order the strings were added.
class SlotRule {
 public:
  void Clear(int firstCode) {
    std::memset(taken_, 0, sizeof taken_);
    zeroSlot_ = -1;
    zeroCode_ = 0;
    placed_ = firstCode;
  }
  // The code of (0, 0) after the strings added up to code `end` (keys[code] their keys), or 0.
  int ZeroCode(const uint32_t* keys, int end) {
    for (; placed_ < end; ++placed_) {
      const uint32_t key = keys[placed_];
      if (Place(static_cast<int>(((key >> 12) << 4) ^ (key & 0xFFF))) < 0) {
        zeroCode_ = 0;
        zeroSlot_ = -1;
      }
    }
    return zeroCode_;
  }
  // (0, 0) was added as `code`, right after ZeroCode(keys, code) found it missing.
  void AddZero(int code) {
    zeroSlot_ = Place(0);
    zeroCode_ = code;
    placed_ = code + 1;
  }

 private:
  static constexpr int kSlots = 5003;

  // The slot the hash gave a new string: its primary slot if free, else the first free slot of
  // its search, or -1 when the search meets the slot of (0, 0) first (the string takes it).
  int Place(int slot) {
    if (!taken_[slot]) {
      taken_[slot] = 1;
      return slot;
    }
    const int step = slot == 0 ? 1 : kSlots - slot;
    for (;;) {
      slot -= step;
      if (slot < 0) slot += kSlots;
      if (slot == zeroSlot_) return -1;
      if (!taken_[slot]) {
        taken_[slot] = 1;
        return slot;
      }
    }
  }

  uint8_t taken_[kSlots];
  int zeroSlot_ = -1;  // the slot of (0, 0) while it is in the table
  int zeroCode_ = 0;   // its code then
  int placed_ = 0;     // strings below this code have their slots
};

// The strings other than (0, 0): buckets of 8 entries, each (key << 12) | code, 0 for a free
// entry. A key is pixel << 12 | prefix, never 0 here. A string goes to the first free entry of
// its bucket, or of the next buckets when that one is full; entries are only freed together, so
// a search that meets a bucket with a free entry can stop there.
class Buckets {
 public:
  static constexpr int kBits = 10;
  static constexpr uint32_t kCount = 1u << kBits;

  static uint32_t BucketOf(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kBits); }
  uint32_t* Bucket(uint32_t b) { return entries_ + b * 8; }
  void Clear() { std::memset(entries_, 0, sizeof entries_); }

  // Slow search past bucket b, which is full and does not hold the key: the code, or 0.
  int FindBeyond(uint32_t b, uint32_t key) const {
    for (;;) {
      b = (b + 1) & (kCount - 1);
      const uint32_t* e = entries_ + b * 8;
      bool free = false;
      for (int i = 0; i < 8; ++i) {
        if (e[i] != 0 && (e[i] >> 12) == key) return static_cast<int>(e[i] & 0xFFF);
        free |= e[i] == 0;
      }
      if (free) return 0;
    }
  }
  // Adds the key past the full bucket b.
  void AddBeyond(uint32_t b, uint32_t key, int code) {
    for (;;) {
      b = (b + 1) & (kCount - 1);
      uint32_t* e = entries_ + b * 8;
      for (int i = 0; i < 8; ++i)
        if (e[i] == 0) {
          e[i] = key << 12 | static_cast<uint32_t>(code);
          return;
        }
    }
  }

 private:
  alignas(64) uint32_t entries_[kCount * 8];
};

// Looks the key up in bucket e (8 entries): sets `code` (0 when absent), `free` to the first free
// entry (8 when none).
inline void Probe(const uint32_t* e, uint32_t key, int& code, int& free) {
#if defined(__SSE2__)
  const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(e));
  const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(e + 4));
  const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFFF000u));
  const __m128i want = _mm_set1_epi32(static_cast<int>(key << 12));
  const __m128i zero = _mm_setzero_si128();
  const __m128i hitA = _mm_cmpeq_epi32(_mm_and_si128(a, high), want);
  const __m128i hitB = _mm_cmpeq_epi32(_mm_and_si128(b, high), want);
  __m128i v = _mm_or_si128(_mm_and_si128(a, hitA), _mm_and_si128(b, hitB));
  v = _mm_or_si128(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_or_si128(v, _mm_shuffle_epi32(v, 0xB1));
  code = _mm_cvtsi128_si32(v) & 0xFFF;
  const unsigned freeMask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi32(_mm_cmpeq_epi32(a, zero), _mm_cmpeq_epi32(b, zero))));
  free = __builtin_ctz(freeMask | 0x10000u) >> 1;
#else
  uint32_t found = 0;
  free = 8;
  for (int i = 7; i >= 0; --i) {
    found |= (e[i] >> 12) == key ? e[i] : 0;
    free = e[i] == 0 ? i : free;
  }
  code = static_cast<int>(found & 0xFFF);
#endif
}

// Packs codes least significant bit first into sub-blocks of kSubBlockBytes, following the code
// width as the table grows: a code is written at the current width; the width grows when the
// next free code no longer fits, and returns to the initial width after a clear code.
class CodePacker {
 public:
  CodePacker(int minCodeSize, LzwWriteFn write, void* context)
      : write_(write),
        context_(context),
        clearCode_(1 << minCodeSize),
        firstCode_(clearCode_ + 2),
        initialWidth_(minCodeSize + 1),
        width_(initialWidth_),
        maxCode_((1 << initialWidth_) - 1),
        nextFree_(firstCode_) {}

  // Codes the matcher wrote out: each either a string followed by the string added after it
  // (while the table has room), or the clear code.
  void Pack(const uint16_t* codes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t code = codes[i];
      Put(code);
      if (static_cast<int>(code) == clearCode_) {
        width_ = initialWidth_;
        maxCode_ = (1 << width_) - 1;
        nextFree_ = firstCode_;
      } else {
        Grow();
        if (nextFree_ < kLzwMaxCodes) ++nextFree_;
      }
    }
    Drain();
  }
  void PutFirstClear() { Put(static_cast<uint32_t>(clearCode_)); }
  // The last string and the end code, then the bits still held (the last byte padded with zero
  // bits) and the partial sub-block.
  void Finish(int prefix) {
    Put(static_cast<uint32_t>(prefix));
    Grow();
    Put(static_cast<uint32_t>(clearCode_ + 1));
    while (held_ > 0) {
      bytes_[used_++] = static_cast<uint8_t>(bits_);
      bits_ >>= 8;
      held_ = held_ > 8 ? held_ - 8 : 0;
    }
    Drain();
    if (used_ > 0) Emit(bytes_, used_);
    used_ = 0;
  }
  bool ok() const { return ok_; }

 private:
  void Put(uint32_t code) {
    bits_ |= static_cast<uint64_t>(code) << held_;
    held_ += width_;
    if (held_ >= 32) {
      const uint32_t low = static_cast<uint32_t>(bits_);
      std::memcpy(bytes_ + used_, &low, 4);  // little-endian order is the stream's bit order
      used_ += 4;
      bits_ >>= 32;
      held_ -= 32;
    }
  }
  void Grow() {
    if (nextFree_ > maxCode_) {
      ++width_;
      maxCode_ = width_ == kLzwMaxCodeWidth ? kLzwMaxCodes : (1 << width_) - 1;
    }
  }
  // Writes the whole sub-blocks collected and keeps the rest.
  void Drain() {
    size_t at = 0;
    for (; used_ - at >= kSubBlockBytes; at += kSubBlockBytes) Emit(bytes_ + at, kSubBlockBytes);
    std::memmove(bytes_, bytes_ + at, used_ - at);
    used_ -= at;
  }
  void Emit(const uint8_t* bytes, size_t size) {
    block_[0] = static_cast<uint8_t>(size);
    std::memcpy(block_ + 1, bytes, size);
    if (ok_) ok_ = write_(context_, block_, size + 1);
  }

  LzwWriteFn write_;
  void* context_;
  const int clearCode_;
  const int firstCode_;
  const int initialWidth_;
  int width_;
  int maxCode_;  // largest code of the current width (4096 at 12 bits)
  int nextFree_;
  uint64_t bits_ = 0;
  int held_ = 0;
  size_t used_ = 0;
  bool ok_ = true;
  // A chunk writes at most two codes per pixel, each at most 12 bits.
  uint8_t bytes_[kChunkPixels * 3 + kSubBlockBytes + 16];
  uint8_t block_[1 + kSubBlockBytes];
};

struct EncoderState {
  Buckets buckets;
  SlotRule slots;
  uint32_t keys[kLzwMaxCodes + 1];  // the key of every code added (+1: written ahead on a find)
  uint16_t codes[kChunkPixels * 2 + 2];  // codes of one chunk, before packing
};

}  // namespace

bool EncodeGifLzw(const uint8_t* pixels, size_t count, const uint8_t map[256], int minCodeSize,
                  LzwWriteFn write, void* context) {
  if (count == 0) return true;
  const int clearCode = 1 << minCodeSize;
  const int firstCode = clearCode + 2;

  auto state = std::make_unique<EncoderState>();
  auto packer = std::make_unique<CodePacker>(minCodeSize, write, context);
  Buckets& buckets = state->buckets;
  SlotRule& slots = state->slots;
  uint32_t* const keys = state->keys;
  uint16_t* const codes = state->codes;
  buckets.Clear();
  slots.Clear(firstCode);
  packer->PutFirstClear();

  int nextFree = firstCode;
  uint32_t prefix = map[pixels[0]];
  uint32_t dummy = 0;
  for (size_t start = 1; start < count; start += kChunkPixels) {
    const size_t end = std::min(count, start + kChunkPixels);
    size_t out = 0;
    for (size_t n = start; n < end; ++n) {
      const uint32_t p = map[pixels[n]];
      const uint32_t key = p << 12 | prefix;
      if (key == 0) {
        // (0, 0): found or added by the slot rule.
        const int zero = slots.ZeroCode(keys, nextFree);
        if (zero != 0) {
          prefix = static_cast<uint32_t>(zero);
          continue;
        }
        codes[out++] = 0;
        if (nextFree < kLzwMaxCodes) {
          keys[nextFree] = 0;
          slots.AddZero(nextFree++);
        } else {
          codes[out++] = static_cast<uint16_t>(clearCode);
          buckets.Clear();
          slots.Clear(firstCode);
          nextFree = firstCode;
        }
        continue;  // prefix stays 0, the pixel
      }
      const uint32_t b = Buckets::BucketOf(key);
      uint32_t* const e = buckets.Bucket(b);
      int code, free;
      Probe(e, key, code, free);
      if (code == 0 && (free == 8 || nextFree == kLzwMaxCodes)) {
        // Rare: the bucket is full, or the table is.
        if (free == 8) code = buckets.FindBeyond(b, key);
        if (code != 0) {
          prefix = static_cast<uint32_t>(code);
          continue;
        }
        codes[out++] = static_cast<uint16_t>(prefix);
        if (nextFree < kLzwMaxCodes) {
          buckets.AddBeyond(b, key, nextFree);
          keys[nextFree++] = key;
        } else {
          codes[out++] = static_cast<uint16_t>(clearCode);
          buckets.Clear();
          slots.Clear(firstCode);
          nextFree = firstCode;
        }
        prefix = p;
        continue;
      }
      // Without branches on found / not found: a missing string writes its prefix out and is
      // added as the next code (the store goes to `dummy` when the string was found).
      const bool missing = code == 0;
      codes[out] = static_cast<uint16_t>(prefix);
      out += missing;
      uint32_t* const slot = missing ? e + free : &dummy;
      *slot = key << 12 | static_cast<uint32_t>(nextFree);
      keys[nextFree] = key;
      nextFree += missing;
      prefix = missing ? p : static_cast<uint32_t>(code);
    }
    packer->Pack(codes, out);
    if (!packer->ok()) return false;
  }
  packer->Finish(static_cast<int>(prefix));
  return packer->ok();
}

}  // namespace pixavue
