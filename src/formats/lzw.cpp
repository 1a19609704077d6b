#include "formats/lzw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace pixavue {

namespace {

constexpr int kSubBlockBytes = 254;
constexpr size_t kChunkPixels = 1 << 12;  // pixels encoded between two hand-overs of sub-blocks

// The hash that first defined the encoder's output, shared by its two users below: 5003 slots,
// the primary slot of (prefix, pixel), and the step of a search from a taken slot.
constexpr int kHashSlots = 5003;
inline int PrimarySlot(uint32_t prefix, uint32_t pixel) { return static_cast<int>(pixel << 4 ^ prefix); }
inline int ProbeStep(int primary) { return primary == 0 ? 1 : kHashSlots - primary; }
inline int NextProbe(int slot, int step) {
  slot -= step;
  return slot < 0 ? slot + kHashSlots : slot;
}

// The encoder's output was first defined by an open-addressing hash of 5003 slots: the string
// (prefix, pixel) has the key pixel << 12 | prefix and the primary slot (pixel << 4) XOR prefix;
// when that slot is taken, the search steps downwards by 5003 - slot (by 1 from slot 0), and a
// slot holding key 0, the string (0, 0), ends a search like a free one. The last rule changes
// the output now and then, and the output must stay as it was. Its whole effect:
//   - a string that is in the table is always found (every slot a search passes was taken, by a
//     key other than 0, before the string was added, and slots are only emptied together);
//   - a new string whose search meets the slot of (0, 0) before a free slot takes that slot, and
//     (0, 0) drops out of the table.
// Strings are found here through a child table instead, and the 5003 slots are kept only to know
// whether (0, 0) is still in the table. That matters only when (0, 0) is looked up, so the slots
// of new strings are worked out then, in the order the strings were added.
class SlotRule {
 public:
  void Clear(uint32_t firstCode) {
    std::memset(taken_, 0, sizeof taken_);
    zeroSlot_ = -1;
    zeroCode_ = 0;
    placed_ = firstCode;
  }

  // The code of (0, 0), or 0 when it is not in the table, once the strings added up to code
  // `end` have their slots (added[code] is pixel << 12 | prefix of each).
  [[gnu::noinline]] uint32_t ZeroCode(const uint32_t* added, uint32_t end) {
    for (; placed_ < end; ++placed_) {
      const uint32_t at = added[placed_];
      if (Place(PrimarySlot(at & 0xFFF, at >> 12)) < 0) {
        zeroSlot_ = -1;
        zeroCode_ = 0;
      }
    }
    return zeroCode_;
  }
  // (0, 0) was added as `code` right after ZeroCode(added, code) found it missing.
  void AddZero(uint32_t code) {
    zeroSlot_ = Place(0);
    zeroCode_ = code;
    placed_ = code + 1;
  }

 private:
  // The slot the hash gave a new string: its primary slot if free, else the first free slot of
  // its search, or -1 when the search meets the slot of (0, 0) first (the string takes it).
  int Place(int slot) {
    if (!Taken(slot)) {
      Take(slot);
      return slot;
    }
    const int step = ProbeStep(slot);
    for (;;) {
      slot = NextProbe(slot, step);
      if (slot == zeroSlot_) return -1;
      if (!Taken(slot)) {
        Take(slot);
        return slot;
      }
    }
  }
  bool Taken(int slot) const { return taken_[slot >> 6] >> (slot & 63) & 1; }
  void Take(int slot) { taken_[slot >> 6] |= uint64_t{1} << (slot & 63); }

  uint64_t taken_[(kHashSlots + 63) / 64];  // a bit per slot: small, so the search stays in cache
  int zeroSlot_ = -1;     // the slot of (0, 0) while it is in the table
  uint32_t zeroCode_ = 0;  // its code then
  uint32_t placed_ = 0;   // strings below this code have their slots in taken_
};

// Bytes of packed codes, handed over in sub-blocks of kSubBlockBytes with their length byte.
class SubBlocks {
 public:
  SubBlocks(LzwWriteFn write, void* context) : write_(write), context_(context) {}

  uint8_t* end() { return bytes_ + used_; }
  void SetEnd(uint8_t* end) { used_ = static_cast<size_t>(end - bytes_); }
  // Hands over the whole sub-blocks collected and keeps the rest.
  void Drain() {
    size_t at = 0;
    for (; used_ - at >= kSubBlockBytes; at += kSubBlockBytes) Emit(bytes_ + at, kSubBlockBytes);
    std::memmove(bytes_, bytes_ + at, used_ - at);
    used_ -= at;
  }
  // Hands over everything, the last sub-block short.
  void Finish() {
    Drain();
    if (used_ > 0) Emit(bytes_, used_);
    used_ = 0;
  }
  bool ok() const { return ok_; }

 private:
  void Emit(const uint8_t* bytes, size_t size) {
    block_[0] = static_cast<uint8_t>(size);
    std::memcpy(block_ + 1, bytes, size);
    if (ok_) ok_ = write_(context_, block_, size + 1);
  }

  LzwWriteFn write_;
  void* context_;
  size_t used_ = 0;
  bool ok_ = true;
  // A chunk writes at most two codes of 12 bits per pixel, 4 bytes at a time.
  uint8_t bytes_[kSubBlockBytes + kChunkPixels * 3 + 16];
  uint8_t block_[1 + kSubBlockBytes];
};

// The strings in a child table: the code of string (prefix, pixel) at pixel << 12 | prefix, 0
// when absent. Pixel-major, so that the strings of a flat area lie close together. (0, 0) is
// never entered: looking it up always comes to the slot rule. The table is 2 MiB from calloc,
// whose pages stay untouched until used.
class ChildTable {
 public:
  struct Found {
    uint32_t code;  // 0 when the string is not in the table
    uint32_t at;    // where to add it
  };

  explicit ChildTable(uint32_t firstCode)
      : child_(static_cast<uint16_t*>(std::calloc(size_t{kLzwMaxCodes} << 8, sizeof(uint16_t)))),
        state_(std::make_unique_for_overwrite<State>()),
        firstCode_(firstCode) {
    if (!child_) throw std::bad_alloc();
    state_->slots.Clear(firstCode);
  }

  // Codes below `nextFree` are in the table.
  Found Find(uint32_t prefix, uint32_t p, uint32_t nextFree) {
    const uint32_t at = p << 12 | prefix;
    uint32_t code = child_[at];
    if (code == 0 && at == 0) code = state_->slots.ZeroCode(state_->added, nextFree);
    return {code, at};
  }
  void Add(const Found& where, uint32_t code) {
    if (where.at != 0)
      child_[where.at] = static_cast<uint16_t>(code);
    else
      state_->slots.AddZero(code);
    state_->added[code] = where.at;
  }
  void Clear(uint32_t nextFree) {
    for (uint32_t c = firstCode_; c < nextFree; ++c) child_[state_->added[c]] = 0;
    state_->slots.Clear(firstCode_);
  }

 private:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };
  struct State {
    SlotRule slots;
    uint32_t added[kLzwMaxCodes];  // child-table index of every code added since the last clear
  };

  std::unique_ptr<uint16_t[], FreeDeleter> child_;
  std::unique_ptr<State> state_;
  const uint32_t firstCode_;
};

// The strings in the 5003-slot hash itself: each slot holds key << 12 | code, 0 when free. A
// small picture is encoded with it: it needs 20 KB where the child table touches a page for
// almost every pixel value.
class HashTable {
 public:
  struct Found {
    uint32_t code;  // 0 when the string is not in the table
    int slot;       // where to add it
    uint32_t key;   // and its key << 12
  };

  HashTable() { Clear(); }

  Found Find(uint32_t prefix, uint32_t p, uint32_t /*nextFree*/) const {
    const uint32_t want = (p << 12 | prefix) << 12;
    int i = PrimarySlot(prefix, p);
    uint32_t e = slots_[i];
    // A slot holds the string when its key matches and it is not free (the key 0 of (0, 0)
    // matches a free slot's bits otherwise).
    if ((e ^ want) < 4096 && (e & 0xFFF) != 0) return {e & 0xFFF, 0, 0};
    if (e != 0) {
      const int step = ProbeStep(i);
      for (;;) {
        i = NextProbe(i, step);
        e = slots_[i];
        if ((e ^ want) < 4096 && (e & 0xFFF) != 0) return {e & 0xFFF, 0, 0};
        if (e < 4096) break;  // free, or the slot of (0, 0): the search ends
      }
    }
    return {0, i, want};
  }
  void Add(const Found& where, uint32_t code) { slots_[where.slot] = where.key | code; }
  void Clear(uint32_t /*nextFree*/ = 0) { std::memset(slots_, 0, sizeof slots_); }

 private:
  uint32_t slots_[kHashSlots];
};

// Pictures up to this many pixels use the hash: the child table's page faults cost more there
// than its faster search saves.
constexpr size_t kChildTableFrom = size_t{1} << 18;

template <class Strings>
bool Encode(Strings& strings, const uint8_t* pixels, size_t count, const uint8_t map[256],
            int minCodeSize, LzwWriteFn write, void* context) {
  const uint32_t clearCode = 1u << minCodeSize;
  const uint32_t firstCode = clearCode + 2;
  const int initialWidth = minCodeSize + 1;
  auto blocks = std::make_unique<SubBlocks>(write, context);

  uint32_t nextFree = firstCode;
  int width = initialWidth;
  uint32_t maxCode = (1u << width) - 1;  // largest code of the current width (4096 at 12 bits)
  uint64_t bits = 0;                     // codes not yet stored, least significant bit first
  int held = 0;
  uint8_t* q = blocks->end();
  // Writes one code at the current width; four bytes go out once 32 bits are held.
  auto put = [&](uint32_t code) {
    bits |= static_cast<uint64_t>(code) << held;
    held += width;
    if (held >= 32) {
      const uint32_t low = static_cast<uint32_t>(bits);
      q[0] = static_cast<uint8_t>(low);
      q[1] = static_cast<uint8_t>(low >> 8);
      q[2] = static_cast<uint8_t>(low >> 16);
      q[3] = static_cast<uint8_t>(low >> 24);
      q += 4;
      bits >>= 32;
      held -= 32;
    }
  };
  // A string goes out; the width grows when the next free code no longer fits.
  auto output = [&](uint32_t code) {
    put(code);
    if (nextFree > maxCode) {
      ++width;
      maxCode = width == kLzwMaxCodeWidth ? kLzwMaxCodes : (1u << width) - 1;
    }
  };

  put(clearCode);
  uint32_t prefix = map[pixels[0]];
  for (size_t start = 1; start < count; start += kChunkPixels) {
    const size_t end = std::min(count, start + kChunkPixels);
    for (size_t n = start; n < end; ++n) {
      const uint32_t p = map[pixels[n]];
      const typename Strings::Found found = strings.Find(prefix, p, nextFree);
      if (found.code != 0) {
        prefix = found.code;
        continue;
      }
      output(prefix);
      if (nextFree < kLzwMaxCodes) {
        strings.Add(found, nextFree++);
      } else {
        // All 4096 codes are used: a clear code (still at 12 bits), and the table starts again.
        put(clearCode);
        width = initialWidth;
        maxCode = (1u << width) - 1;
        strings.Clear(nextFree);
        nextFree = firstCode;
      }
      prefix = p;
    }
    blocks->SetEnd(q);
    blocks->Drain();
    if (!blocks->ok()) return false;
    q = blocks->end();
  }
  output(prefix);
  put(clearCode + 1);
  for (; held > 0; held -= 8) {  // the last byte padded with zero bits
    *q++ = static_cast<uint8_t>(bits);
    bits >>= 8;
  }
  blocks->SetEnd(q);
  blocks->Finish();
  return blocks->ok();
}

}  // namespace

bool EncodeGifLzw(const uint8_t* pixels, size_t count, const uint8_t map[256], int minCodeSize,
                  LzwWriteFn write, void* context) {
  if (count == 0) return true;
  if (count >= kChildTableFrom) return EncodeGifLzwChildTable(pixels, count, map, minCodeSize, write, context);
  auto table = std::make_unique<HashTable>();
  return Encode(*table, pixels, count, map, minCodeSize, write, context);
}

bool EncodeGifLzwChildTable(const uint8_t* pixels, size_t count, const uint8_t map[256],
                            int minCodeSize, LzwWriteFn write, void* context) {
  if (count == 0) return true;
  ChildTable table((1u << minCodeSize) + 2);
  return Encode(table, pixels, count, map, minCodeSize, write, context);
}

}  // namespace pixavue
