// Reduction of true-colour pictures to an 8-bit index buffer and a palette.
//
// Four methods (Quick 3-3-2 with error diffusion, Best median cut on an exact histogram, Slow
// median cut on a 5-bit histogram with error diffusion, Gray) and an exact mapping for pictures
// that already have few enough colours. Error diffusion is Floyd-Steinberg (7/16 right, 3/16
// below left, 5/16 below, 1/16 below right), left to right on every row.
//
// Working state lives in this file and in blocks owned by one call; only one quantization runs
// at a time. Nothing here writes to the source buffer.
#include "color/quantize.h"

#include "color/fine_quantize.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"
#include "core/alerts.h"
#include "core/picture.h"

namespace pixavue {
namespace {

enum class Outcome { kDone, kNotApplicable, kCancelled, kNoMemory };

// Zero-filled working table of `count` elements of a trivially constructible type, owned by
// `block`. Returns nullptr when memory runs out.
template <typename T>
T* AllocateTable(Block& block, size_t count) {
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  block = Block::Allocate(count * sizeof(T));
  return reinterpret_cast<T*>(block.data());
}

// ---- Progress --------------------------------------------------------------------------------

// One phase's progress texts: a text for each step k = 0, 10, ..., 100 once the work done
// reaches k per cent, only while "Show Load Progress" is on. Sums are 64-bit, so percentages of
// 128-megapixel pictures do not overflow.
class PhaseProgress {
 public:
  PhaseProgress(bool enabled, const char* format, uint64_t total, bool withColors = false)
      : format_(format), total_(total ? total : 1), withColors_(withColors), enabled_(enabled) {}
  PhaseProgress(const Settings& options, const char* format, uint64_t total,
                bool withColors = false)
      : PhaseProgress(options.showLoadProgress != 0, format, total, withColors) {}

  // Shows the texts of every step that `done` units reach. Returns the number of units at
  // which the next step falls due (beyond the total when all are shown or progress is off).
  uint64_t Reach(uint64_t done, int colors = 0) {
    if (!enabled_) return UINT64_MAX;
    while (step_ <= 100 && done * 100 >= static_cast<uint64_t>(step_) * total_) {
      if (withColors_)
        SetStatusTitleF(format_, step_, colors);
      else
        SetStatusTitleF(format_, step_);
      step_ += 10;
    }
    if (step_ > 100) return UINT64_MAX;
    return (static_cast<uint64_t>(step_) * total_ + 99) / 100;
  }

 private:
  const char* format_;
  uint64_t total_;
  bool withColors_;
  bool enabled_;
  int step_ = 0;
};

// Shows a phase text (a progress text, so only with "Show Load Progress").
void ShowPhase(const Settings& options, const char* text) {
  if (options.showLoadProgress) SetStatusTitle(text);
}

// Pixel loops that report progress and poll the cancel flag work in chunks of at most this
// many pixels.
constexpr size_t kChunk = 65536;

// ---- Error diffusion shares --------------------------------------------------------------------

// share_k(e) = sign(e) x floor((k x |e| + 8) / 16) for k = 1, 3, 5, 7 and e = -256..255: the
// Floyd-Steinberg sixteenths rounded to nearest, halves away from zero.
struct ErrorShares {
  struct Share {
    int16_t seven, five, three, one;
  };
  Share at[512];  // index e + 256
};

const ErrorShares& Shares() {
  static const ErrorShares shares = [] {
    ErrorShares s{};
    for (int e = -256; e <= 255; ++e) {
      int m = e < 0 ? -e : e;
      int sign = e < 0 ? -1 : 1;
      ErrorShares::Share& x = s.at[e + 256];
      x.seven = static_cast<int16_t>(sign * ((7 * m + 8) / 16));
      x.five = static_cast<int16_t>(sign * ((5 * m + 8) / 16));
      x.three = static_cast<int16_t>(sign * ((3 * m + 8) / 16));
      x.one = static_cast<int16_t>(sign * ((m + 8) / 16));
    }
    return s;
  }();
  return shares;
}

// Error diffusion to the next row. Each error's shares travel packed in one 64-bit word:
// three 16-bit lanes hold 3/16, 5/16 and 1/16 of it, each plus kShareBias so that no lane is
// negative, and the top bytes carry 7/16 (for the right neighbour) and, for Quick, the index
// bits. One rolling word per channel collects what the next row receives: adding a pixel's
// shares completes column x - 1 in the low lane (its 1/16 from x - 2, 5/16 from x - 1 and 3/16
// from x), and shifting right by 16 moves on one column. Next-row values thus carry a bias of
// 3 x kShareBias; every pixel receives at most 112 + 80 + 48 + 16 = 256 in size, so 16 bits
// hold them.
constexpr int kShareBias = 128;
constexpr int kBelowBias = 3 * kShareBias;
constexpr uint64_t kShareLanes = 0xFFFFFFFFFFFFull;             // the three share lanes
constexpr uint64_t kFirstPending = uint64_t{kShareBias} << 16;  // column 0 gets no 1/16 from -1

inline uint64_t PackShares(const ErrorShares::Share& s, int bits) {
  return uint64_t(s.three + kShareBias) | uint64_t(s.five + kShareBias) << 16 |
         uint64_t(s.one + kShareBias) << 32 | uint64_t(static_cast<uint8_t>(s.seven)) << 48 |
         uint64_t(bits) << 56;
}
inline int SevenOf(uint64_t packed) { return static_cast<int8_t>(packed >> 48); }

// Adds one pixel's packed shares to a channel's rolling word and stores the finished column
// x - 1 (for x = 0 the spare column in front of the row).
inline void DiffuseBelow(uint64_t& pending, uint64_t packed, int16_t* column) {
  uint64_t t = pending + (packed & kShareLanes);
  *column = static_cast<int16_t>(t & 0xFFFF);
  pending = t >> 16;
}
// The last column of the row (no 3/16 comes from beyond the right edge).
inline void FinishBelow(uint64_t pending, int16_t* column) {
  *column = static_cast<int16_t>((pending & 0xFFFF) + kShareBias);
}

// The biased errors received by the current and by the next row: three channels per pixel,
// with a spare pixel in front of column 0.
struct DiffusionRows {
  Block block;
  int16_t* current = nullptr;
  int16_t* next = nullptr;

  bool Allocate(int32_t width) {
    size_t perRow = 3 * (static_cast<size_t>(width) + 1);
    int16_t* p = AllocateTable<int16_t>(block, 2 * perRow);
    if (!p) return false;
    std::fill(p, p + 2 * perRow, static_cast<int16_t>(kBelowBias));  // the first row receives 0
    current = p + 3;
    next = p + perRow + 3;
    return true;
  }
  void Swap() { std::swap(current, next); }
};

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Working values (a source byte plus received errors) lie in -256..511. Tables indexed by them
// span 1024 entries and the index is masked, so even a value out of that range cannot read
// outside the table.
constexpr int kWorkingBias = 256;
constexpr int kWorkingSpan = 1024;
inline size_t WorkingIndex(int v) {
  return static_cast<size_t>(v + kWorkingBias) & (kWorkingSpan - 1);
}

// ---- Exact mapping ("No Dithering") ------------------------------------------------------------

// Keys (0xRRGGBB) seen by the exact mapping: an open-addressing table of 1024 slots for at
// most 256 keys, so a lookup rarely probes more than one slot.
struct KeySet {
  uint32_t key[1024];  // key + 1; 0 for an empty slot
  uint8_t position[1024];

  static uint32_t Home(uint32_t key) { return (key * 2654435761u) >> 22; }
  // The slot holding `key`, or the empty slot where it would go.
  uint32_t Slot(uint32_t key) const {
    uint32_t s = Home(key);
    while (this->key[s] != 0 && this->key[s] != key + 1) s = (s + 1) & 1023;
    return s;
  }
};

// Maps the picture without loss when it has at most `limit` distinct colours; the palette is
// the colours sorted by 0xRRGGBB.
Outcome MapExactly(const uint8_t* rgb, size_t n, int limit, uint8_t* red, uint8_t* green,
                   uint8_t* blue, uint8_t* out, bool showProgress) {
  KeySet set;
  std::memset(set.key, 0, sizeof set.key);
  uint32_t keys[256];  // ascending
  int count = 0;
  uint32_t lastKey = UINT32_MAX;  // no colour has this key
  // The stop signal is polled once per chunk of pixels (a fraction of a millisecond of work),
  // which ends the pass as promptly as a poll per pixel would, at no cost in the inner loop.
  const uint8_t* p = rgb;
  for (size_t i = 0; i < n;) {
    if (LoadCancelled()) return Outcome::kCancelled;
    for (size_t end = std::min(n, i + kChunk); i < end; ++i, p += 3) {
      uint32_t key = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      if (key == lastKey) continue;
      lastKey = key;
      uint32_t slot = set.Slot(key);
      if (set.key[slot] != 0) continue;
      if (count == limit) return Outcome::kNotApplicable;
      set.key[slot] = key + 1;
      uint32_t* at = std::lower_bound(keys, keys + count, key);
      std::memmove(at + 1, at, static_cast<size_t>(keys + count - at) * sizeof(uint32_t));
      *at = key;
      ++count;
    }
  }
  for (int i = 0; i < count; ++i) set.position[set.Slot(keys[i])] = static_cast<uint8_t>(i);

  PhaseProgress progress(showProgress, "No Dithering %d%% done.", n);
  lastKey = UINT32_MAX;
  uint8_t lastIndex = 0;
  p = rgb;
  for (size_t i = 0; i < n;) {
    size_t end = std::min<uint64_t>({n, progress.Reach(i), i + kChunk});
    if (LoadCancelled()) return Outcome::kCancelled;
    for (; i < end; ++i, p += 3) {
      uint32_t key = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      if (key != lastKey) {
        lastKey = key;
        lastIndex = set.position[set.Slot(key)];
      }
      out[i] = lastIndex;
    }
  }
  progress.Reach(n);

  for (int i = 0; i < count; ++i) {
    red[i] = static_cast<uint8_t>(keys[i] >> 16);
    green[i] = static_cast<uint8_t>(keys[i] >> 8);
    blue[i] = static_cast<uint8_t>(keys[i]);
  }
  return Outcome::kDone;
}

// ---- Quick: fixed 3-3-2 palette with error diffusion -----------------------------------------

// Palette levels of the RRRGGGBB palette.
inline int QuickRedGreenLevel(int top3) { return (top3 * 8160 + 112) / 224; }
inline int QuickBlueLevel(int top2) { return (top2 * 16320 + 96) / 192; }

Outcome DitherQuick(const uint8_t* rgb, int32_t width, int32_t height, uint8_t* red, uint8_t* green,
                    uint8_t* blue, uint8_t* out, const Settings& options) {
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<uint8_t>(((i & 0xE0) * 255 + 112) / 224);
    green[i] = static_cast<uint8_t>((((i >> 2) & 7) * 8160 + 112) / 224);
    blue[i] = static_cast<uint8_t>(((i & 3) * 16320 + 96) / 192);
  }

  // Per working value v (source plus received errors, -256..511): the packed shares of the
  // error of the clamped value (clamped value - palette level) with the index bits on top, so
  // the pixel loop needs one table read per channel and no clamping.
  struct ValueTables {
    uint64_t red[kWorkingSpan], green[kWorkingSpan], blue[kWorkingSpan];
  };
  static const ValueTables tables = [] {
    const ErrorShares& shares = Shares();
    ValueTables t{};
    for (int i = 0; i < kWorkingSpan; ++i) {
      int v = Clamp255(i - kWorkingBias);
      t.red[i] = PackShares(shares.at[v - QuickRedGreenLevel(v >> 5) + 256], v & 0xE0);
      t.green[i] = PackShares(shares.at[v - QuickRedGreenLevel(v >> 5) + 256], (v & 0xE0) >> 3);
      t.blue[i] = PackShares(shares.at[v - QuickBlueLevel(v >> 6) + 256], v >> 6);
    }
    return t;
  }();

  DiffusionRows rows;
  if (!rows.Allocate(width)) return Outcome::kNoMemory;
  const size_t w = static_cast<size_t>(width);
  PhaseProgress progress(options, "Dithered %d%%.", static_cast<uint64_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    if (LoadCancelled()) return Outcome::kCancelled;
    progress.Reach(static_cast<uint64_t>(y));
    const uint8_t* src = rgb + static_cast<size_t>(y) * w * 3;
    uint8_t* dst = out + static_cast<size_t>(y) * w;
    const int16_t* err = rows.current;
    int16_t* below = rows.next;
    int carryR = 0, carryG = 0, carryB = 0;
    uint64_t pendingR = kFirstPending, pendingG = kFirstPending, pendingB = kFirstPending;
    for (size_t x = 0, x3 = 0; x < w; ++x, x3 += 3) {
      uint64_t r = tables.red[WorkingIndex(src[x3] + err[x3] - kBelowBias + carryR)];
      uint64_t g = tables.green[WorkingIndex(src[x3 + 1] + err[x3 + 1] - kBelowBias + carryG)];
      uint64_t b = tables.blue[WorkingIndex(src[x3 + 2] + err[x3 + 2] - kBelowBias + carryB)];
      dst[x] = static_cast<uint8_t>((r | g | b) >> 56);
      carryR = SevenOf(r);
      carryG = SevenOf(g);
      carryB = SevenOf(b);
      DiffuseBelow(pendingR, r, below + x3 - 3);
      DiffuseBelow(pendingG, g, below + x3 - 2);
      DiffuseBelow(pendingB, b, below + x3 - 1);
    }
    FinishBelow(pendingR, below + 3 * w - 3);
    FinishBelow(pendingG, below + 3 * w - 2);
    FinishBelow(pendingB, below + 3 * w - 1);
    rows.Swap();
  }
  progress.Reach(static_cast<uint64_t>(height));
  return Outcome::kDone;
}

// ---- Gray ---------------------------------------------------------------------------------------

// One row of grey levels. On x86-64 with GCC it is also built for AVX2, where the compiler
// vectorises the three-byte pixels; the variant is chosen once when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
__attribute__((target_clones("avx2", "default")))
#endif
void GrayRow(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t width) {
  size_t x = 0;
  // Blocks of a fixed 32 pixels, which the compiler vectorises without a remainder loop.
  for (; x + 32 <= width; x += 32) {
    const uint8_t* __restrict s = src + 3 * x;
    uint8_t* __restrict d = dst + x;
    for (int i = 0; i < 32; ++i)
      d[i] = static_cast<uint8_t>((11 * s[3 * i] + 16 * s[3 * i + 1] + 5 * s[3 * i + 2]) >> 5);
  }
  for (; x < width; ++x)
    dst[x] =
        static_cast<uint8_t>((11 * src[3 * x] + 16 * src[3 * x + 1] + 5 * src[3 * x + 2]) >> 5);
}

Outcome MapGray(const uint8_t* rgb, int32_t width, int32_t height, uint8_t* red, uint8_t* green,
                uint8_t* blue, uint8_t* out) {
  for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
  const size_t w = static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    if (LoadCancelled()) return Outcome::kCancelled;
    GrayRow(rgb + static_cast<size_t>(y) * w * 3, out + static_cast<size_t>(y) * w, w);
  }
  return Outcome::kDone;
}

// ---- Best: exact histogram, luminance-weighted median cut, nearest-colour mapping -----------

constexpr int kHashBuckets = 6553;
constexpr int kHistogramPool = 32767;

inline int HashOf(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<int>((r * 33023u + g * 30013u + b * 27011u) % kHashBuckets);
}

// Distinct colours and their pixel counts: 6553 hash buckets of chains through one pool of
// 32767 entries. A new colour goes to the head of its bucket's chain. After the median cut
// each entry also records its palette index, so the table doubles as the colour-to-index memo
// of the mapping pass.
struct ColorHistogram {
  struct Entry {
    uint32_t key;    // red << 16 | green << 8 | blue
    uint32_t count;  // pixels
    int32_t next;    // next entry in the chain, -1 at the end
    uint8_t index;   // palette index, set after the cut
  };
  int32_t head[kHashBuckets];
  Entry pool[kHistogramPool];
  int32_t used;

  void Clear() {
    std::fill(head, head + kHashBuckets, -1);
    used = 0;
  }
  // The entry of a colour, or -1.
  int32_t Find(uint32_t r, uint32_t g, uint32_t b) const {
    uint32_t key = (r << 16) | (g << 8) | b;
    for (int32_t e = head[HashOf(r, g, b)]; e >= 0; e = pool[e].next)
      if (pool[e].key == key) return e;
    return -1;
  }
};

// One entry of the flat colour list the median cut works on.
struct ListColor {
  uint8_t red, green, blue;
  uint32_t count;
};

// A box of the median cut: a run of the colour list.
struct CutBox {
  size_t first;
  size_t colors;
  uint64_t pixels;
};

enum class CountResult { kFits, kOverflow, kCancelled, kNoMemory };

// Once the precision is reduced to at most kDirectMax, every reduced colour has a slot in a
// (s + 1)^3 table that holds its histogram entry + 1 (0: none yet), later its palette index.
// It only speeds up finding entries; the hash chains are kept as they are for the colour list.
constexpr int kDirectMax = 127;
struct DirectSlots {
  Block block;
  uint16_t* slot = nullptr;
  uint32_t side = 0;  // s + 1; 0 while the precision is above kDirectMax

  inline uint32_t At(uint32_t r, uint32_t g, uint32_t b) const { return (r * side + g) * side + b; }
  // Prepares an empty table for maximum value s; false when memory runs out.
  bool Prepare(int maxValue) {
    if (maxValue > kDirectMax) return true;
    side = static_cast<uint32_t>(maxValue) + 1;
    size_t count = static_cast<size_t>(side) * side * side;
    if (!slot) return (slot = AllocateTable<uint16_t>(block, count)) != nullptr;
    std::memset(slot, 0, count * sizeof(uint16_t));
    return true;
  }
};

// Counts the colours of all pixels, each byte reduced through `reduce`.
CountResult CountColors(const uint8_t* rgb, size_t n, const uint8_t* reduce, int maxValue,
                        ColorHistogram& h, DirectSlots& direct, const Settings& options) {
  h.Clear();
  if (!direct.Prepare(maxValue)) return CountResult::kNoMemory;
  PhaseProgress progress(options, "Histogram %d%% done, %d colors.", n, true);
  uint32_t lastKey = UINT32_MAX;
  int32_t lastEntry = -1;
  const uint8_t* p = rgb;
  for (size_t i = 0; i < n;) {
    if (LoadCancelled()) return CountResult::kCancelled;
    size_t end = std::min<uint64_t>({n, progress.Reach(i, h.used), i + kChunk});
    for (; i < end; ++i, p += 3) {
      uint32_t r = reduce[p[0]], g = reduce[p[1]], b = reduce[p[2]];
      uint32_t key = (r << 16) | (g << 8) | b;
      if (key == lastKey) {
        ++h.pool[lastEntry].count;
        continue;
      }
      int32_t e;
      uint16_t* slot = nullptr;
      if (direct.side) {
        slot = &direct.slot[direct.At(r, g, b)];
        e = static_cast<int32_t>(*slot) - 1;
      } else {
        e = h.Find(r, g, b);
      }
      if (e < 0) {
        if (h.used == kHistogramPool) return CountResult::kOverflow;
        int bucket = HashOf(r, g, b);
        e = h.used++;
        h.pool[e] = {key, 0, h.head[bucket], 0};
        h.head[bucket] = e;
        if (slot) *slot = static_cast<uint16_t>(e + 1);
      }
      ++h.pool[e].count;
      lastKey = key;
      lastEntry = e;
    }
  }
  progress.Reach(n, h.used);
  return CountResult::kFits;
}

inline uint8_t Channel(const ListColor& c, int axis) {
  return axis == 0 ? c.red : (axis == 1 ? c.green : c.blue);
}

// Splits box `b` of the colour list at the weighted median of its widest channel; the lower
// part stays in `b`, the upper part is returned. `scratch` holds at least b.colors entries.
CutBox SplitBox(CutBox& b, ListColor* list, ListColor* scratch) {
  ListColor* c = list + b.first;
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (size_t i = 0; i < b.colors; ++i) {
    for (int a = 0; a < 3; ++a) {
      int v = Channel(c[i], a);
      lo[a] = std::min(lo[a], v);
      hi[a] = std::max(hi[a], v);
    }
  }
  // Ranges weighted by the channels' share of luminance.
  long wr = 77L * (hi[0] - lo[0]), wg = 150L * (hi[1] - lo[1]), wb = 29L * (hi[2] - lo[2]);
  int axis = (wr >= wg && wr >= wb) ? 0 : (wg < wb ? 2 : 1);

  // Stable counting sort by the axis channel (equal values keep their list order).
  size_t start[257] = {};
  for (size_t i = 0; i < b.colors; ++i) ++start[Channel(c[i], axis) + 1];
  for (int v = 0; v < 256; ++v) start[v + 1] += start[v];
  for (size_t i = 0; i < b.colors; ++i) scratch[start[Channel(c[i], axis)]++] = c[i];
  std::copy(scratch, scratch + b.colors, c);

  // The lower part takes the first colour, then more while its pixels are below half the
  // box's; the upper part keeps at least one colour.
  uint64_t half = b.pixels / 2;
  uint64_t sum = c[0].count;
  size_t lower = 1;
  while (lower < b.colors - 1 && sum < half) sum += c[lower++].count;

  CutBox upper{b.first + lower, b.colors - lower, b.pixels - sum};
  b.colors = lower;
  b.pixels = sum;
  return upper;
}

Outcome DitherBest(const uint8_t* rgb, int32_t width, int32_t height, int limit, uint8_t* red,
                   uint8_t* green, uint8_t* blue, uint8_t* out, const Settings& options) {
  const size_t w = static_cast<size_t>(width);
  const size_t n = w * static_cast<size_t>(height);
  Block histBlock;
  ColorHistogram* hist = AllocateTable<ColorHistogram>(histBlock, 1);
  if (!hist) return Outcome::kNoMemory;

  // Precision reduction when the colours do not fit: every byte v becomes v x d / s with s the
  // current maximum (255 at first) and d = s >> 1, repeatedly. The reductions are applied
  // through one table that composes them, so the source itself is never touched.
  uint8_t reduce[256];
  for (int v = 0; v < 256; ++v) reduce[v] = static_cast<uint8_t>(v);
  int maxValue = 255;
  DirectSlots direct;
  ShowPhase(options, "Doing histogram");
  for (;;) {
    CountResult result = CountColors(rgb, n, reduce, maxValue, *hist, direct, options);
    if (result == CountResult::kFits) break;
    if (result == CountResult::kCancelled) return Outcome::kCancelled;
    if (result == CountResult::kNoMemory) return Outcome::kNoMemory;
    int reduced = maxValue >> 1;  // 16 levels a channel always fit, so this ends by 15
    for (int v = 0; v < 256; ++v) reduce[v] = static_cast<uint8_t>(reduce[v] * reduced / maxValue);
    maxValue = reduced;
  }

  ShowPhase(options, "Median Cutting Histogram");
  const size_t colorCount = static_cast<size_t>(hist->used);
  Block listBlock, scratchBlock, boxBlock;
  ListColor* list = AllocateTable<ListColor>(listBlock, colorCount);
  ListColor* scratch = AllocateTable<ListColor>(scratchBlock, colorCount);
  CutBox* boxes = AllocateTable<CutBox>(boxBlock, static_cast<size_t>(limit));
  if (!list || !scratch || !boxes) return Outcome::kNoMemory;
  size_t k = 0;
  for (int bucket = 0; bucket < kHashBuckets; ++bucket) {
    for (int32_t e = hist->head[bucket]; e >= 0; e = hist->pool[e].next) {
      uint32_t key = hist->pool[e].key;
      list[k++] = {static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
                   static_cast<uint8_t>(key), hist->pool[e].count};
    }
  }

  // Boxes stay sorted by pixel count, largest first; equal counts keep their order (stable
  // sort), so a new box goes after older boxes of the same size.
  int boxCount = 1;
  boxes[0] = {0, colorCount, n};
  while (boxCount < limit) {
    int pick = 0;
    while (pick < boxCount && boxes[pick].colors < 2) ++pick;
    if (pick == boxCount) break;
    boxes[boxCount++] = SplitBox(boxes[pick], list, scratch);
    std::stable_sort(boxes, boxes + boxCount,
                     [](const CutBox& a, const CutBox& b) { return a.pixels > b.pixels; });
  }

  // Representatives: the count-weighted mean of each box (64-bit sums: a 128-megapixel picture
  // overflows 32 bits), in list order; the rest of the palette is black.
  int pr[256] = {}, pg[256] = {}, pb[256] = {};
  for (int i = 0; i < boxCount; ++i) {
    uint64_t sr = 0, sg = 0, sb = 0;
    for (size_t j = boxes[i].first; j < boxes[i].first + boxes[i].colors; ++j) {
      sr += uint64_t{list[j].red} * list[j].count;
      sg += uint64_t{list[j].green} * list[j].count;
      sb += uint64_t{list[j].blue} * list[j].count;
    }
    pr[i] = std::min<int>(static_cast<int>(sr / boxes[i].pixels), maxValue);
    pg[i] = std::min<int>(static_cast<int>(sg / boxes[i].pixels), maxValue);
    pb[i] = std::min<int>(static_cast<int>(sb / boxes[i].pixels), maxValue);
  }

  // Nearest palette entry (all `limit` entries, first wins ties) of every distinct colour.
  // Every pixel's colour is in the histogram, so this is the same as searching on first use.
  for (int32_t e = 0; e < hist->used; ++e) {
    ColorHistogram::Entry& entry = hist->pool[e];
    int r = static_cast<int>(entry.key >> 16), g = static_cast<int>((entry.key >> 8) & 0xFF),
        b = static_cast<int>(entry.key & 0xFF);
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < limit; ++i) {
      int dr = r - pr[i], dg = g - pg[i], db = b - pb[i];
      int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    entry.index = static_cast<uint8_t>(best);
    if (direct.side) direct.slot[direct.At(r, g, b)] = static_cast<uint16_t>(best);
  }

  PhaseProgress progress(options, "Mapping colors %d%% done.", static_cast<uint64_t>(height));
  uint32_t lastKey = UINT32_MAX;
  uint8_t lastIndex = 0;
  for (int32_t y = 0; y < height; ++y) {
    if (LoadCancelled()) return Outcome::kCancelled;
    progress.Reach(static_cast<uint64_t>(y));
    const uint8_t* src = rgb + static_cast<size_t>(y) * w * 3;
    uint8_t* dst = out + static_cast<size_t>(y) * w;
    if (direct.side) {
      for (size_t x = 0; x < w; ++x, src += 3)
        dst[x] = static_cast<uint8_t>(
            direct.slot[direct.At(reduce[src[0]], reduce[src[1]], reduce[src[2]])]);
      continue;
    }
    for (size_t x = 0; x < w; ++x, src += 3) {
      uint32_t r = reduce[src[0]], g = reduce[src[1]], b = reduce[src[2]];
      uint32_t key = (r << 16) | (g << 8) | b;
      if (key != lastKey) {
        lastKey = key;
        lastIndex = hist->pool[hist->Find(r, g, b)].index;
      }
      dst[x] = lastIndex;
    }
  }
  progress.Reach(static_cast<uint64_t>(height));

  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<uint8_t>(pr[i] * 255 / maxValue);
    green[i] = static_cast<uint8_t>(pg[i] * 255 / maxValue);
    blue[i] = static_cast<uint8_t>(pb[i] * 255 / maxValue);
  }
  return Outcome::kDone;
}

// ---- Slow: 5-bit histogram, box median cut, inverse colour map, error diffusion -------------

inline int CellOf(int r5, int g5, int b5) { return (r5 << 10) | (g5 << 5) | b5; }

// Pixel counts per 5-bit colour; after mapping, each cell holds its palette index or -1.
struct SlowHistogram {
  int32_t cell[32 * 32 * 32];
};

// A box of 5-bit colours (bounds inclusive) in the free or the used list.
struct SlowBox {
  int32_t next, previous;
  int32_t lo[3], hi[3];  // red, green, blue
  uint64_t pixels;
};

// Candidates for the palette colours nearest to any colour of one 32 x 32 x 32 cube, sorted
// by their smallest possible distance to the cube. Filled on first use.
struct InverseMapCell {
  int32_t count;
  bool computed;
  uint8_t index[256];
  int32_t minDistance[256];
};

inline int WeightedDistance(int dr, int dg, int db) {
  return 20 * dr * dr + 39 * dg * dg + 8 * db * db;
}

// Working state of Slow (zero-filled when allocated).
struct SlowState {
  SlowHistogram* hist;
  InverseMapCell* cells;  // 8 x 8 x 8
  int colors;
  int pr[256], pg[256], pb[256];

  void FillCell(InverseMapCell& cell, int cr, int cg, int cb) const {
    const int lo[3] = {cr * 32, cg * 32, cb * 32};
    int inside = 0;
    int limit = INT_MAX;  // smallest farthest-corner distance of the colours inside
    auto farthest = [](int offset) { return offset <= 15 ? 31 - offset : offset; };
    for (int k = 0; k < colors; ++k) {
      int o[3] = {pr[k] - lo[0], pg[k] - lo[1], pb[k] - lo[2]};
      if (o[0] < 0 || o[0] > 31 || o[1] < 0 || o[1] > 31 || o[2] < 0 || o[2] > 31) continue;
      cell.index[inside] = static_cast<uint8_t>(k);
      cell.minDistance[inside] = 0;
      ++inside;
      limit = std::min(limit, WeightedDistance(farthest(o[0]), farthest(o[1]), farthest(o[2])));
    }
    int count = inside;
    auto gap = [](int v, int low) {
      return v < low ? low - v : (v > low + 31 ? v - (low + 31) : 0);
    };
    for (int k = 0; k < colors; ++k) {
      int g[3] = {gap(pr[k], lo[0]), gap(pg[k], lo[1]), gap(pb[k], lo[2])};
      if (g[0] == 0 && g[1] == 0 && g[2] == 0) continue;  // inside, already listed
      int d = WeightedDistance(g[0], g[1], g[2]);
      if (inside > 0 && d >= limit) continue;
      // Insert in ascending order after equal distances (a stable order).
      int at = count;
      while (at > inside && cell.minDistance[at - 1] > d) {
        cell.index[at] = cell.index[at - 1];
        cell.minDistance[at] = cell.minDistance[at - 1];
        --at;
      }
      cell.index[at] = static_cast<uint8_t>(k);
      cell.minDistance[at] = d;
      ++count;
    }
    cell.count = count;
    cell.computed = true;
  }

  // The palette index nearest (weighted) to colour (r, g, b).
  int Nearest(int r, int g, int b) {
    InverseMapCell& cell = cells[((r >> 5) << 6) | ((g >> 5) << 3) | (b >> 5)];
    if (!cell.computed) FillCell(cell, r >> 5, g >> 5, b >> 5);
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < cell.count && cell.minDistance[i] < bestDistance; ++i) {
      int k = cell.index[i];
      int d = WeightedDistance(r - pr[k], g - pg[k], b - pb[k]);
      if (d < bestDistance) {
        bestDistance = d;
        best = k;
      }
    }
    return best;
  }

  // For the dither loop, each cell's palette index with its colour: index | red << 8 |
  // green << 16 | blue << 24 (colours are at most 248, so kUnmapped is no cell's value).
  static constexpr uint32_t kUnmapped = 0xFFFFFFFF;
  uint32_t mapped[32 * 32 * 32];

  uint32_t Encode(int k) const {
    return uint32_t(k) | uint32_t(pr[k]) << 8 | uint32_t(pg[k]) << 16 | uint32_t(pb[k]) << 24;
  }
  void EncodeCells() {
    for (int c = 0; c < 32 * 32 * 32; ++c)
      mapped[c] = hist->cell[c] < 0 ? kUnmapped : Encode(hist->cell[c]);
  }
  // Resolves a cell that no source pixel fell in (it held -1) and stores its index.
  uint32_t ResolveCell(int c) {
    int k = Nearest((c >> 10) << 3, ((c >> 5) & 31) << 3, (c & 31) << 3);
    hist->cell[c] = k;
    return mapped[c] = Encode(k);
  }
};

// Shrinks a box to the bounds of its non-empty cells.
void ShrinkBox(SlowBox& box, const SlowHistogram& h) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  for (int r = box.lo[0]; r <= box.hi[0]; ++r)
    for (int g = box.lo[1]; g <= box.hi[1]; ++g)
      for (int b = box.lo[2]; b <= box.hi[2]; ++b)
        if (h.cell[CellOf(r, g, b)] != 0) {
          lo[0] = std::min(lo[0], r), hi[0] = std::max(hi[0], r);
          lo[1] = std::min(lo[1], g), hi[1] = std::max(hi[1], g);
          lo[2] = std::min(lo[2], b), hi[2] = std::max(hi[2], b);
        }
  std::copy(lo, lo + 3, box.lo);
  std::copy(hi, hi + 3, box.hi);
}

Outcome DitherSlow(const uint8_t* rgb, int32_t width, int32_t height, int limit, uint8_t* red,
                   uint8_t* green, uint8_t* blue, uint8_t* out, const Settings& options) {
  const size_t w = static_cast<size_t>(width);
  const size_t n = w * static_cast<size_t>(height);
  Block stateBlock, histBlock, cellBlock, boxBlock;
  SlowState* slow = AllocateTable<SlowState>(stateBlock, 1);
  if (!slow) return Outcome::kNoMemory;
  SlowState& state = *slow;
  state.hist = AllocateTable<SlowHistogram>(histBlock, 1);
  state.cells = AllocateTable<InverseMapCell>(cellBlock, 8 * 8 * 8);
  SlowBox* boxes = AllocateTable<SlowBox>(boxBlock, static_cast<size_t>(limit));
  DiffusionRows rows;
  if (!state.hist || !state.cells || !boxes || !rows.Allocate(width)) return Outcome::kNoMemory;
  int32_t* cell = state.hist->cell;

  // Histogram. Counts stay below 2^31: the caller refuses larger pictures.
  const uint8_t* p = rgb;
  for (size_t i = 0; i < n;) {
    if (LoadCancelled()) return Outcome::kCancelled;
    size_t end = std::min(n, i + kChunk);
    for (; i < end; ++i, p += 3) ++cell[CellOf(p[0] >> 3, p[1] >> 3, p[2] >> 3)];
  }

  // All boxes start in the free list; a box taken from it goes to the head of the used list.
  for (int i = 0; i < limit; ++i) {
    boxes[i].next = i + 1 < limit ? i + 1 : -1;
    boxes[i].previous = i - 1;
  }
  int32_t freeHead = 0, usedHead = -1;
  auto takeBox = [&]() {
    int32_t b = freeHead;
    freeHead = boxes[b].next;
    if (freeHead >= 0) boxes[freeHead].previous = -1;
    boxes[b].next = usedHead;
    boxes[b].previous = -1;
    if (usedHead >= 0) boxes[usedHead].previous = b;
    usedHead = b;
    return b;
  };
  {
    SlowBox& first = boxes[takeBox()];
    for (int a = 0; a < 3; ++a) first.lo[a] = 0, first.hi[a] = 31;
    first.pixels = n;
    ShrinkBox(first, *state.hist);
  }

  while (freeHead >= 0 && !LoadCancelled()) {
    // The box with the most pixels among those that can be split; the first one wins ties.
    int32_t pick = -1;
    for (int32_t b = usedHead; b >= 0; b = boxes[b].next) {
      const SlowBox& box = boxes[b];
      bool splittable = box.lo[0] < box.hi[0] || box.lo[1] < box.hi[1] || box.lo[2] < box.hi[2];
      if (splittable && (pick < 0 || box.pixels > boxes[pick].pixels)) pick = b;
    }
    if (pick < 0) break;
    SlowBox& box = boxes[pick];
    int range[3] = {box.hi[0] - box.lo[0], box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]};
    int axis = (range[0] >= range[1] && range[0] >= range[2]) ? 0 : (range[1] < range[2] ? 2 : 1);

    uint64_t projection[32] = {};
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
      for (int g = box.lo[1]; g <= box.hi[1]; ++g)
        for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
          int at[3] = {r, g, b};
          projection[at[axis]] += static_cast<uint32_t>(cell[CellOf(r, g, b)]);
        }
    uint64_t half = box.pixels / 2, sum = 0;
    int plane = box.lo[axis];
    for (; plane <= box.hi[axis]; ++plane) {
      sum += projection[plane];
      if (sum >= half) break;
    }
    // At least one plane above the lower bound; the upper part is never empty (its upper
    // bound holds pixels, so the sum reaches half there at the latest).
    plane = std::clamp(plane, box.lo[axis] + 1, box.hi[axis]);
    uint64_t lowerPixels = 0;
    for (int v = box.lo[axis]; v < plane; ++v) lowerPixels += projection[v];

    SlowBox& lower = boxes[takeBox()];
    std::copy(box.lo, box.lo + 3, lower.lo);
    std::copy(box.hi, box.hi + 3, lower.hi);
    lower.hi[axis] = plane - 1;
    lower.pixels = lowerPixels;
    box.lo[axis] = plane;
    box.pixels -= lowerPixels;
    ShrinkBox(lower, *state.hist);
    ShrinkBox(box, *state.hist);
  }
  if (LoadCancelled()) return Outcome::kCancelled;

  // Palette: box centres, in used-list order; entries past the boxes are left as they were.
  for (int32_t b = usedHead; b >= 0; b = boxes[b].next) {
    int k = state.colors++;
    state.pr[k] = (boxes[b].lo[0] + boxes[b].hi[0]) * 4;
    state.pg[k] = (boxes[b].lo[1] + boxes[b].hi[1]) * 4;
    state.pb[k] = (boxes[b].lo[2] + boxes[b].hi[2]) * 4;
    red[k] = static_cast<uint8_t>(state.pr[k]);
    green[k] = static_cast<uint8_t>(state.pg[k]);
    blue[k] = static_cast<uint8_t>(state.pb[k]);
  }

  ShowPhase(options, "Mapping Colors");
  for (int c = 0; c < 32 * 32 * 32; ++c)
    cell[c] =
        cell[c] == 0 ? -1 : state.Nearest((c >> 10) << 3, ((c >> 5) & 31) << 3, (c & 31) << 3);

  ShowPhase(options, "Doing Dither");
  state.EncodeCells();
  uint64_t packed[512];  // packed shares of the errors -256..255
  for (int e = 0; e < 512; ++e) packed[e] = PackShares(Shares().at[e], 0);
  PhaseProgress progress(options, "Dithered %d%%.", static_cast<uint64_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    if (LoadCancelled()) return Outcome::kCancelled;
    progress.Reach(static_cast<uint64_t>(y));
    const uint8_t* src = rgb + static_cast<size_t>(y) * w * 3;
    uint8_t* dst = out + static_cast<size_t>(y) * w;
    const int16_t* err = rows.current;
    int16_t* below = rows.next;
    int carryR = 0, carryG = 0, carryB = 0;
    uint64_t pendingR = kFirstPending, pendingG = kFirstPending, pendingB = kFirstPending;
    for (size_t x = 0, x3 = 0; x < w; ++x, x3 += 3) {
      int r = Clamp255(src[x3] + err[x3] - kBelowBias + carryR);
      int g = Clamp255(src[x3 + 1] + err[x3 + 1] - kBelowBias + carryG);
      int b = Clamp255(src[x3 + 2] + err[x3 + 2] - kBelowBias + carryB);
      int c = CellOf(r >> 3, g >> 3, b >> 3);
      uint32_t m = state.mapped[c];
      if (m == SlowState::kUnmapped) m = state.ResolveCell(c);
      dst[x] = static_cast<uint8_t>(m);
      uint64_t sr = packed[r - static_cast<int>((m >> 8) & 0xFF) + 256];
      uint64_t sg = packed[g - static_cast<int>((m >> 16) & 0xFF) + 256];
      uint64_t sb = packed[b - static_cast<int>(m >> 24) + 256];
      carryR = SevenOf(sr);
      carryG = SevenOf(sg);
      carryB = SevenOf(sb);
      DiffuseBelow(pendingR, sr, below + x3 - 3);
      DiffuseBelow(pendingG, sg, below + x3 - 2);
      DiffuseBelow(pendingB, sb, below + x3 - 1);
    }
    FinishBelow(pendingR, below + 3 * w - 3);
    FinishBelow(pendingG, below + 3 * w - 2);
    FinishBelow(pendingB, below + 3 * w - 1);
    rows.Swap();
  }
  progress.Reach(static_cast<uint64_t>(height));
  return Outcome::kDone;
}

}  // namespace

int QuantizeTrueColor(const uint8_t* rgb, int32_t width, int32_t height, int limit, uint8_t* red,
                      uint8_t* green, uint8_t* blue, Block& indices, int32_t method,
                      const Settings& options) {
  indices.Reset();
  if (!rgb || !red || !green || !blue || width <= 0 || height <= 0) return 1;
  if (limit > 256 || limit <= 0) limit = 256;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Pixel counts are kept in 32-bit cells; the reader limit (128 megapixels) is far below this.
  if (n > static_cast<size_t>(INT32_MAX)) return 1;
  Shares();

  Block out;
  if (CheckSwapperSpace(out, n) != 0) return 1;
  Outcome result;
  if (options.displaySystemPalette) {
    SetStatusTitle("Doing Quick Dither");
    result = DitherQuick(rgb, width, height, red, green, blue, out.data(), options);
  } else {
    result = Outcome::kNotApplicable;
    if (method != kDitherGray && options.checkQuantizeNeeded)
      result = MapExactly(rgb, n, limit, red, green, blue, out.data(),
                          options.showLoadProgress != 0);
    // A cancelled exact pass ends the work here: the result is discarded anyway.
    if (result == Outcome::kNotApplicable) {
      switch (method) {
        case kDitherQuick:
          SetStatusTitle("Doing Quick Dither");
          result = DitherQuick(rgb, width, height, red, green, blue, out.data(), options);
          break;
        case kDitherBest:
          SetStatusTitle("Doing Best Dither");
          result = DitherBest(rgb, width, height, limit, red, green, blue, out.data(), options);
          break;
        case kDitherGray:
          SetStatusTitle("Doing Gray Dither");
          result = MapGray(rgb, width, height, red, green, blue, out.data());
          break;
        case kDitherFine: {
          SetStatusTitle("Doing Fine Dither");
          const FineResult fine = ReduceFine(rgb, width, height, limit, red, green, blue,
                                             out.data(), options.showLoadProgress != 0);
          result = fine == FineResult::kDone        ? Outcome::kDone
                   : fine == FineResult::kCancelled ? Outcome::kCancelled
                                                    : Outcome::kNoMemory;
          break;
        }
        default:
          SetStatusTitle("Doing Slow Dither");
          result = DitherSlow(rgb, width, height, limit, red, green, blue, out.data(), options);
          break;
      }
    }
  }
  if (result != Outcome::kDone || LoadCancelled()) return 1;
  indices = std::move(out);
  return 0;
}

}  // namespace pixavue
