#include "formats/lzw.h"

#include <algorithm>
#include <memory>

namespace pixavue {

namespace {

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

// The string table. Strings are found through a child table: the strings one pixel longer than
// a root (a single pixel) sit in a direct table indexed by root and pixel; the children of a
// longer string are a short list (most strings have none or one). Every new string gets the next
// code, so codes are the table's insertion order.
//
// The encoder's output was first defined by an open-addressing hash of 5003 slots: string
// (prefix, pixel) has the key pixel * 4096 + prefix and the primary slot (pixel << 4) XOR
// prefix; when that slot is taken, the search steps downwards by 5003 - slot (by 1 from slot 0),
// and a slot holding key 0, the string (0, 0), ends a search like an empty one. That last rule
// changes the output, and the output must stay as it was, so its effect is reproduced here:
//   - a string that is in the table is always found (every slot a search passes was taken, by
//     a key other than 0, before the string was added, and slots are only emptied together);
//   - a new string whose search meets the slot of (0, 0) before an empty one takes that slot,
//     and (0, 0) drops out of the table.
// Only where the strings lie decides that, so the encoder keeps which slots are taken, and only
// while (0, 0) is in the table; until then the slots of new strings are worked out when (0, 0)
// arrives, from the codes added since the last clear, in order.
class StringTable {
 public:
  struct Node {
    uint16_t first;   // first child (a longer string only), 0 for none
    uint16_t next;    // next child of the same string
    uint16_t parent;  // the string this code extends
    uint16_t pixel;   // the pixel it adds
  };

  explicit StringTable(int minCodeSize)
      : shift_(minCodeSize), clearCode_(1 << minCodeSize), firstCode_(clearCode_ + 2) {
    std::fill_n(root_, static_cast<size_t>(clearCode_) << shift_, uint16_t{0});
    std::fill(std::begin(taken_), std::end(taken_), uint8_t{0});
    placed_ = firstCode_;
  }

  // The code of the string (prefix, p), or 0 when the table does not hold it.
  int Find(int prefix, int p) const {
    if (prefix < clearCode_) return root_[(prefix << shift_) | p];
    int code = node_[prefix].first;
    while (code != 0 && node_[code].pixel != p) code = node_[code].next;
    return code;
  }

  // Adds the string (prefix, p) as `code`, the next code.
  void Add(int code, int prefix, int p) {
    const bool isRoot = prefix < clearCode_;
    node_[code] = Node{0, isRoot ? uint16_t{0} : node_[prefix].first, static_cast<uint16_t>(prefix),
                       static_cast<uint16_t>(p)};
    if (isRoot)
      root_[(prefix << shift_) | p] = static_cast<uint16_t>(code);
    else
      node_[prefix].first = static_cast<uint16_t>(code);
    if (zeroSlot_ >= 0 || (prefix | p) == 0) PlaceNewString(code, prefix, p);
  }

  // Empties the table: the direct entries of the codes below `end`, and the slots.
  void Clear(int end) {
    for (int code = firstCode_; code < end; ++code) {
      const Node& n = node_[code];
      if (n.parent < clearCode_) root_[(n.parent << shift_) | n.pixel] = 0;
    }
    std::fill(std::begin(taken_), std::end(taken_), uint8_t{0});
    zeroSlot_ = -1;
    placed_ = firstCode_;
  }

 private:
  static constexpr int kSlots = 5003;
  static constexpr int kSlotShift = 4;

  static int PrimarySlot(int prefix, int p) { return (p << kSlotShift) ^ prefix; }

  // The slot the hash gave a new string: its primary slot if free, else the first free slot of
  // its search, or -1 when the search meets the slot of (0, 0) first.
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

  // Called for a new string while (0, 0) is in the table, and for (0, 0) itself.
  [[gnu::noinline]] void PlaceNewString(int code, int prefix, int p) {
    if (zeroSlot_ >= 0) {
      // Its search may end on the slot of (0, 0) and take it.
      if (Place(PrimarySlot(prefix, p)) < 0) {
        root_[0] = 0;
        zeroSlot_ = -1;
      }
    } else {
      // (0, 0) arrives: place the strings added before it, then find its own slot.
      for (; placed_ < code; ++placed_) Place(PrimarySlot(node_[placed_].parent, node_[placed_].pixel));
      zeroSlot_ = Place(0);
    }
    placed_ = code + 1;
  }

  const int shift_;
  const int clearCode_;
  const int firstCode_;
  int zeroSlot_ = -1;  // the slot of (0, 0) while that string is in the table
  int placed_ = 0;     // codes below this have their slots in taken_
  Node node_[kLzwMaxCodes];
  uint8_t taken_[kSlots];   // hash slots taken, up to code placed_
  uint16_t root_[256 * 256];  // child of root r by pixel p at (r << minCodeSize) | p
};

}  // namespace

bool EncodeGifLzw(const uint8_t* pixels, size_t count, const uint8_t map[256], int minCodeSize,
                  LzwWriteFn write, void* context) {
  if (count == 0) return true;
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  const int firstCode = clearCode + 2;
  const int initialWidth = minCodeSize + 1;

  auto table = std::make_unique<StringTable>(minCodeSize);
  CodeWriter out(write, context);

  int nextFree = firstCode;
  int width = initialWidth;
  int maxCode = (1 << width) - 1;  // largest code of the current width (4096 at 12 bits)

  // Writes one code, then widens the codes when the next free code no longer fits.
  auto output = [&](int code) {
    out.Put(static_cast<uint32_t>(code), width);
    if (nextFree > maxCode) {
      ++width;
      maxCode = width == kLzwMaxCodeWidth ? kLzwMaxCodes : (1 << width) - 1;
    }
  };

  int prefix = map[pixels[0]];
  out.Put(static_cast<uint32_t>(clearCode), width);
  for (size_t n = 1; n < count; ++n) {
    const int p = map[pixels[n]];
    const int code = table->Find(prefix, p);
    if (code != 0) {
      prefix = code;
      continue;
    }
    output(prefix);
    if (!out.ok()) return false;
    if (nextFree < kLzwMaxCodes) {
      table->Add(nextFree++, prefix, p);
    } else {
      // The table is full: a clear code (still at 12 bits), then the initial width again.
      table->Clear(nextFree);
      nextFree = firstCode;
      out.Put(static_cast<uint32_t>(clearCode), width);
      width = initialWidth;
      maxCode = (1 << width) - 1;
    }
    prefix = p;
  }
  output(prefix);
  output(endCode);
  out.Finish();
  return out.ok();
}

}  // namespace pixavue
