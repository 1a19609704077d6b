#include "color/fine_quantize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/alerts.h"
#include "core/picture.h"

namespace pixavue {

namespace {

// A zero-filled table from calloc, null when memory runs out.
template <typename T>
struct Table {
  std::unique_ptr<T[], decltype(&std::free)> data{nullptr, &std::free};
  explicit Table(size_t count) : data(static_cast<T*>(std::calloc(count ? count : 1, sizeof(T))), &std::free) {}
  explicit operator bool() const { return data != nullptr; }
  T& operator[](size_t i) { return data[i]; }
  const T& operator[](size_t i) const { return data[i]; }
};

// Pixel loops poll the cancel flag once per this many pixels.
constexpr size_t kChunk = 65536;

// ---- Histogram and Wu's cut -----------------------------------------------------------------

constexpr int kBits = 6;
constexpr int kSide = 1 << kBits;  // cells a channel
constexpr int kPlane = kSide + 1;  // moment tables have a zero plane in front on each axis
constexpr size_t kCells = size_t{kSide} * kSide * kSide;
constexpr size_t kMomentCells = size_t{kPlane} * kPlane * kPlane;

inline size_t CellOf(const uint8_t* p) {
  return (size_t{p[0]} >> (8 - kBits) << (2 * kBits)) | (size_t{p[1]} >> (8 - kBits) << kBits) |
         (p[2] >> (8 - kBits));
}

// Pixel count, colour sums and the sum of squared channel values.
struct Moment {
  int64_t w, r, g, b, sq;
  Moment& operator+=(const Moment& o) {
    w += o.w, r += o.r, g += o.g, b += o.b, sq += o.sq;
    return *this;
  }
  Moment operator-(const Moment& o) const { return {w - o.w, r - o.r, g - o.g, b - o.b, sq - o.sq}; }
};

inline size_t At(int r, int g, int b) { return (size_t(r) * kPlane + size_t(g)) * kPlane + size_t(b); }

// A box of cells: lower bounds exclusive, upper bounds inclusive, in moment-table coordinates.
struct Box {
  int lo[3], hi[3];
  double variance;  // 0 when the box cannot be split
};

// The moments of the cells in a box, from the cumulative table by inclusion and exclusion.
Moment Sum(const Table<Moment>& m, const Box& x) {
  const int r0 = x.lo[0], r1 = x.hi[0], g0 = x.lo[1], g1 = x.hi[1], b0 = x.lo[2], b1 = x.hi[2];
  Moment s = m[At(r1, g1, b1)];
  s += m[At(r1, g0, b0)];
  s += m[At(r0, g1, b0)];
  s += m[At(r0, g0, b1)];
  return s - m[At(r1, g1, b0)] - m[At(r1, g0, b1)] - m[At(r0, g1, b1)] - m[At(r0, g0, b0)];
}

double Variance(const Moment& s) {
  if (s.w <= 0) return 0;
  const double r = double(s.r), g = double(s.g), b = double(s.b);
  return double(s.sq) - (r * r + g * g + b * b) / double(s.w);
}

// The sum of squared colour sums over pixel counts of the two parts: the larger, the less
// variance the split leaves.
inline double SplitScore(const Moment& part, const Moment& whole) {
  const Moment rest = whole - part;
  if (part.w <= 0 || rest.w <= 0) return -1;
  auto score = [](const Moment& s) {
    const double r = double(s.r), g = double(s.g), b = double(s.b);
    return (r * r + g * g + b * b) / double(s.w);
  };
  return score(part) + score(rest);
}

// Splits `a` where the two parts leave the least variance; the upper part goes to `b`. False
// when no split leaves pixels on both sides.
bool Cut(const Table<Moment>& m, Box& a, Box& b) {
  const Moment whole = Sum(m, a);
  double best = -1;
  int bestAxis = -1, bestAt = 0;
  for (int axis = 0; axis < 3; ++axis) {
    Box part = a;
    for (int at = a.lo[axis] + 1; at < a.hi[axis]; ++at) {
      part.hi[axis] = at;
      const double score = SplitScore(Sum(m, part), whole);
      if (score > best) best = score, bestAxis = axis, bestAt = at;
    }
  }
  if (bestAxis < 0) return false;
  b = a;
  a.hi[bestAxis] = bestAt;
  b.lo[bestAxis] = bestAt;
  return true;
}

// ---- Nearest palette colour ------------------------------------------------------------------

// The palette sorted along its widest channel: a search starts at the query's place in that
// order and walks outwards until the distance along the channel alone exceeds the best found.
class NearestColour {
 public:
  void Build(const std::vector<float>& r, const std::vector<float>& g, const std::vector<float>& b) {
    const size_t n = r.size();
    float lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    const std::vector<float>* channels[3] = {&r, &g, &b};
    for (int c = 0; c < 3; ++c)
      for (float v : *channels[c]) lo[c] = std::min(lo[c], v), hi[c] = std::max(hi[c], v);
    axis_ = 0;
    for (int c = 1; c < 3; ++c)
      if (hi[c] - lo[c] > hi[axis_] - lo[axis_]) axis_ = c;
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return (*channels[axis_])[x] < (*channels[axis_])[y]; });
    entries_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const int k = order[i];
      entries_[i] = {{r[k], g[k], b[k]}, k};
    }
  }

  // Index of the nearest colour (squared RGB distance; the lowest index wins ties).
  int Find(float r, float g, float b, float* distance = nullptr) const {
    const float q[3] = {r, g, b};
    const float key = q[axis_];
    const int n = static_cast<int>(entries_.size());
    // The first entry not below the key.
    int start = static_cast<int>(
        std::lower_bound(entries_.begin(), entries_.end(), key,
                         [this](const Entry& e, float k) { return e.c[axis_] < k; }) -
        entries_.begin());
    float best = 3 * 256.0f * 256.0f;
    int bestIndex = entries_.empty() ? 0 : entries_[0].index;
    auto visit = [&](const Entry& e) {
      const float dr = e.c[0] - q[0], dg = e.c[1] - q[1], db = e.c[2] - q[2];
      const float d = dr * dr + dg * dg + db * db;
      if (d < best || (d == best && e.index < bestIndex)) best = d, bestIndex = e.index;
    };
    for (int up = start, down = start - 1; up < n || down >= 0;) {
      if (up < n) {
        const float gap = entries_[up].c[axis_] - key;
        if (gap * gap > best) {
          up = n;
        } else {
          visit(entries_[up++]);
        }
      }
      if (down >= 0) {
        const float gap = key - entries_[down].c[axis_];
        if (gap * gap > best) {
          down = -1;
        } else {
          visit(entries_[down--]);
        }
      }
    }
    if (distance) *distance = best;
    return bestIndex;
  }

 private:
  struct Entry {
    float c[3];
    int index;
  };
  std::vector<Entry> entries_;
  int axis_ = 0;
};

// ---- k-means over the histogram's cells ------------------------------------------------------

struct CellColour {
  float r, g, b, w;
};

constexpr int kMaxRounds = 6;
constexpr double kEnoughGain = 0.001;  // stop when a round lowers the error by less than 0.1 %

// Moves each palette colour to the weighted mean of the cells nearest to it. Returns the mean
// squared distance of a pixel (its cell's colour) to its palette colour, or -1 when cancelled.
double Refine(const std::vector<CellColour>& cells, std::vector<float>& pr, std::vector<float>& pg,
              std::vector<float>& pb) {
  const size_t k = pr.size();
  NearestColour nearest;
  double lastError = -1, pixels = 0;
  for (const CellColour& c : cells) pixels += c.w;
  for (int round = 0; round < kMaxRounds; ++round) {
    if (LoadCancelled()) return -1;
    nearest.Build(pr, pg, pb);
    std::vector<double> sr(k), sg(k), sb(k), sw(k);
    double error = 0;
    for (const CellColour& c : cells) {
      float d;
      const int i = nearest.Find(c.r, c.g, c.b, &d);
      sr[i] += double(c.r) * c.w, sg[i] += double(c.g) * c.w, sb[i] += double(c.b) * c.w;
      sw[i] += c.w;
      error += double(d) * c.w;
    }
    for (size_t i = 0; i < k; ++i) {
      if (sw[i] <= 0) continue;  // a colour no cell is nearest to stays where it is
      pr[i] = float(sr[i] / sw[i]), pg[i] = float(sg[i] / sw[i]), pb[i] = float(sb[i] / sw[i]);
    }
    const bool enough = lastError >= 0 && lastError - error < kEnoughGain * lastError;
    lastError = error;
    if (enough) break;
  }
  return pixels > 0 ? lastError / pixels : 0;
}

// ---- Error diffusion ---------------------------------------------------------------------------

// How much of a pixel's error is diffused, in sixteenths, by how much the picture varies around
// it: the sum over the channels of the second differences across and along the rows. Smooth
// areas get 14/16; from a variation of kBusy on, nothing.
constexpr int kFullStrength = 14;
constexpr int kBusy = 80;
constexpr int kMaxVariation = 3 * 2 * 510;
// A channel's diffused error is held to twice the palette's typical error (its root mean square
// per channel), and to at least 8 levels: large errors at colours the palette cannot reach do not
// run on through the picture, while a palette of few colours still dithers its whole spacing.
constexpr double kErrorsKept = 2.0;
constexpr int kMinDiffused = 8;

// The nearest colour of every colour, cached at 7 bits a channel (the search answers for the
// middle of the cell, off by at most one level).
constexpr int kCacheBits = 7;

void StrengthRow(const uint8_t* up, const uint8_t* row, const uint8_t* down, int32_t width,
                 const uint8_t* strengthOf, int16_t* variation, uint8_t* out) {
  const int32_t n = 3 * width;
  // Second differences of each sample across the rows and along the row; the first and last
  // pixels of a row repeat themselves for their missing neighbour.
  for (int32_t j = 0; j < n; ++j)
    variation[j] = static_cast<int16_t>(std::abs(2 * row[j] - up[j] - down[j]));
  for (int32_t j = 3; j < n - 3; ++j)
    variation[j] = static_cast<int16_t>(variation[j] + std::abs(2 * row[j] - row[j - 3] - row[j + 3]));
  for (int32_t j = 0; j < 3 && j < n; ++j) {
    variation[j] = static_cast<int16_t>(variation[j] + std::abs(row[j] - (j + 3 < n ? row[j + 3] : row[j])));
    if (n - 1 - j >= 3)
      variation[n - 1 - j] = static_cast<int16_t>(variation[n - 1 - j] + std::abs(row[n - 1 - j] - row[n - 4 - j]));
  }
  for (int32_t x = 0; x < width; ++x)
    out[x] = strengthOf[variation[3 * x] + variation[3 * x + 1] + variation[3 * x + 2]];
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The palette index of a colour, through the cache.
class Mapper {
 public:
  Mapper(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const NearestColour& nearest)
      : cache_(size_t{1} << (3 * kCacheBits)), nearest_(nearest) {
    for (int i = 0; i < 256; ++i) colour_[i][0] = red[i], colour_[i][1] = green[i], colour_[i][2] = blue[i];
  }
  explicit operator bool() const { return bool(cache_); }
  int Index(int r, int g, int b) {
    constexpr int kShift = 8 - kCacheBits;
    const size_t key = (size_t(r >> kShift) << (2 * kCacheBits)) | (size_t(g >> kShift) << kCacheBits) |
                       size_t(b >> kShift);
    int index = cache_[key] - 1;
    if (index < 0) {
      constexpr int kMiddle = 1 << kShift >> 1;
      constexpr int kMask = ~((1 << kShift) - 1);
      index = nearest_.Find(float((r & kMask) + kMiddle), float((g & kMask) + kMiddle),
                            float((b & kMask) + kMiddle));
      cache_[key] = static_cast<uint16_t>(index + 1);
    }
    return index;
  }
  const int* Colour(int index) const { return colour_[index]; }

 private:
  Table<uint16_t> cache_;  // index + 1; 0 while not searched
  const NearestColour& nearest_;
  int colour_[256][3];
};

// One row of error diffusion in the direction kStep (1: left to right, -1: right to left).
// Errors travel in 256ths of a level: a diffused error d (in sixteenths of a level) sends 7d
// to the next pixel of the row and 3d, 5d and d to the pixels below behind, at and ahead of
// it. `received` holds what the row above sent to this row; `passed` gets what this row sends
// to the next (each of its columns is written once, the spare ones at the ends included).
template <int kStep>
void DiffuseRow(const uint8_t* row, const int16_t* received, int16_t* passed,
                const uint8_t* strength, int32_t width, int maxDiffused, uint8_t* dst,
                Mapper& mapper) {
  int carry[3] = {0, 0, 0};   // from the previous pixel of the row
  int behind[3] = {0, 0, 0};  // for the column below the previous pixel, not yet complete
  int ahead[3] = {0, 0, 0};   // for the column below this pixel, so far
  ptrdiff_t x = kStep > 0 ? 0 : width - 1;
  for (int32_t k = 0; k < width; ++k, x += kStep) {
    const uint8_t* s = row + 3 * x;
    const int16_t* e = received + 3 * x;
    int v[3];
    for (int c = 0; c < 3; ++c) v[c] = Clamp255(s[c] + ((e[c] + carry[c] + 128) >> 8));
    const int index = mapper.Index(v[0], v[1], v[2]);
    dst[x] = static_cast<uint8_t>(index);
    const int* p = mapper.Colour(index);
    const int sx = strength[x];
    int16_t* back = passed + 3 * (x - kStep);
    for (int c = 0; c < 3; ++c) {
      const int d = std::clamp((v[c] - p[c]) * sx, -maxDiffused, maxDiffused);
      carry[c] = 7 * d;
      back[c] = static_cast<int16_t>(behind[c] + 3 * d);
      behind[c] = ahead[c] + 5 * d;
      ahead[c] = d;
    }
  }
  int16_t* last = passed + 3 * (x - kStep);
  for (int c = 0; c < 3; ++c) last[c] = static_cast<int16_t>(behind[c]);
}

}  // namespace

FineResult ReduceFine(const uint8_t* rgb, int32_t width, int32_t height, int limit, uint8_t* red,
                      uint8_t* green, uint8_t* blue, uint8_t* out, bool showProgress) {
  limit = std::clamp(limit, 1, 256);
  const size_t w = static_cast<size_t>(width);
  const size_t n = w * static_cast<size_t>(height);

  // 1. Histogram: counts and sums per cell, then cumulative moments.
  Table<Moment> moments(kMomentCells);
  if (!moments) return FineResult::kNoMemory;
  {
    Table<Moment> cells(kCells);
    if (!cells) return FineResult::kNoMemory;
    const uint8_t* p = rgb;
    for (size_t i = 0; i < n;) {
      if (LoadCancelled()) return FineResult::kCancelled;
      for (const size_t end = std::min(n, i + kChunk); i < end; ++i, p += 3) {
        Moment& c = cells[CellOf(p)];
        ++c.w;
        c.r += p[0], c.g += p[1], c.b += p[2];
        c.sq += p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
      }
    }
    for (int r = 1; r <= kSide; ++r)
      for (int g = 1; g <= kSide; ++g)
        for (int b = 1; b <= kSide; ++b) {
          Moment s = cells[((size_t(r) - 1) << (2 * kBits)) | ((size_t(g) - 1) << kBits) | (size_t(b) - 1)];
          s += moments[At(r, g, b - 1)];  // along blue
          moments[At(r, g, b)] = s;
        }
    for (int r = 1; r <= kSide; ++r)
      for (int g = 1; g <= kSide; ++g)
        for (int b = 1; b <= kSide; ++b) moments[At(r, g, b)] += moments[At(r, g - 1, b)];
    for (int r = 1; r <= kSide; ++r)
      for (int g = 1; g <= kSide; ++g)
        for (int b = 1; b <= kSide; ++b) moments[At(r, g, b)] += moments[At(r - 1, g, b)];
  }

  // 2. Wu's cut: split the box of largest variance until there are `limit` boxes.
  std::vector<Box> boxes(1, Box{{0, 0, 0}, {kSide, kSide, kSide}, 0});
  boxes[0].variance = Variance(Sum(moments, boxes[0]));
  while (static_cast<int>(boxes.size()) < limit) {
    size_t pick = 0;
    for (size_t i = 1; i < boxes.size(); ++i)
      if (boxes[i].variance > boxes[pick].variance) pick = i;
    if (boxes[pick].variance <= 0) break;
    Box upper;
    if (!Cut(moments, boxes[pick], upper)) {
      boxes[pick].variance = 0;
      continue;
    }
    boxes.push_back(upper);
    for (Box* b : {&boxes[pick], &boxes.back()}) {
      const bool oneCell = b->hi[0] - b->lo[0] == 1 && b->hi[1] - b->lo[1] == 1 && b->hi[2] - b->lo[2] == 1;
      b->variance = oneCell ? 0 : Variance(Sum(moments, *b));
    }
  }
  std::vector<float> pr, pg, pb;
  for (const Box& b : boxes) {
    const Moment s = Sum(moments, b);
    if (s.w <= 0) continue;
    pr.push_back(float(double(s.r) / double(s.w)));
    pg.push_back(float(double(s.g) / double(s.w)));
    pb.push_back(float(double(s.b) / double(s.w)));
  }
  if (pr.empty()) return FineResult::kDone;  // no pixels

  // 3. k-means over the cells, each at the mean colour of its pixels.
  std::vector<CellColour> cellColours;
  for (int r = 1; r <= kSide; ++r)
    for (int g = 1; g <= kSide; ++g)
      for (int b = 1; b <= kSide; ++b) {
        const Moment s = Sum(moments, Box{{r - 1, g - 1, b - 1}, {r, g, b}, 0});
        if (s.w == 0) continue;
        const double cw = double(s.w);
        cellColours.push_back({float(s.r / cw), float(s.g / cw), float(s.b / cw), float(cw)});
      }
  moments = Table<Moment>(0);
  const double meanError = Refine(cellColours, pr, pg, pb);
  if (meanError < 0) return FineResult::kCancelled;
  // In sixteenths of a level.
  const int maxDiffused =
      16 * std::max(kMinDiffused, static_cast<int>(std::lround(kErrorsKept * std::sqrt(meanError / 3))));

  const int colours = static_cast<int>(pr.size());
  std::fill(red, red + 256, 0);
  std::fill(green, green + 256, 0);
  std::fill(blue, blue + 256, 0);
  std::vector<float> fr(colours), fg(colours), fb(colours);
  for (int i = 0; i < colours; ++i) {
    red[i] = static_cast<uint8_t>(Clamp255(static_cast<int>(std::lround(pr[i]))));
    green[i] = static_cast<uint8_t>(Clamp255(static_cast<int>(std::lround(pg[i]))));
    blue[i] = static_cast<uint8_t>(Clamp255(static_cast<int>(std::lround(pb[i]))));
    fr[i] = red[i], fg[i] = green[i], fb[i] = blue[i];
  }
  NearestColour nearest;
  nearest.Build(fr, fg, fb);

  // 4. Floyd-Steinberg, serpentine.
  Mapper mapper(red, green, blue, nearest);
  Table<int16_t> errorRows(2 * 3 * (w + 2));
  Table<int16_t> variation(3 * w);
  Table<uint8_t> strength(w);
  if (!mapper || !errorRows || !variation || !strength) return FineResult::kNoMemory;
  int16_t* received = &errorRows[3];  // one spare pixel at each end of each row
  int16_t* passed = &errorRows[3 * (w + 2) + 3];
  uint8_t strengthOf[kMaxVariation + 1];
  for (int v = 0; v <= kMaxVariation; ++v)
    strengthOf[v] = static_cast<uint8_t>(v >= kBusy ? 0 : (kFullStrength * (kBusy - v) + kBusy / 2) / kBusy);

  const size_t rowBytes = 3 * w;
  int lastShown = -1;
  for (int32_t y = 0; y < height; ++y) {
    if (LoadCancelled()) return FineResult::kCancelled;
    if (showProgress) {
      const int percent = static_cast<int>(int64_t{y} * 100 / height) / 10 * 10;
      if (percent != lastShown) SetStatusTitleF("Dithered %d%%.", lastShown = percent);
    }
    const uint8_t* row = rgb + size_t(y) * rowBytes;
    const uint8_t* up = y > 0 ? row - rowBytes : row;
    const uint8_t* down = y + 1 < height ? row + rowBytes : row;
    StrengthRow(up, row, down, width, strengthOf, &variation[0], &strength[0]);
    uint8_t* dst = out + size_t(y) * w;
    if (y % 2 == 0)
      DiffuseRow<1>(row, received, passed, &strength[0], width, maxDiffused, dst, mapper);
    else
      DiffuseRow<-1>(row, received, passed, &strength[0], width, maxDiffused, dst, mapper);
    std::swap(received, passed);
  }
  return FineResult::kDone;
}

}  // namespace pixavue
