#include "color/system_dither.h"

#include <time.h>

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/byte_source.h"
#include "core/atomic_file.h"
#include "platform/platform.h"
#include "platform/system_palette.h"
#include "platform/threads.h"
#include "core/memory.h"
#include "core/alerts.h"
#include "core/app_paths.h"
#include "core/picture.h"
#include "core/thread_slots.h"

namespace pixavue {

namespace {

constexpr SystemPaletteSnapshot PlatformSnapshot() {
  SystemPaletteSnapshot s;
  for (int i = 0; i < 256; ++i) {
    uint32_t c = kSystemRealColors[i];
    s.rgb[i][0] = static_cast<uint8_t>(c >> 16);
    s.rgb[i][1] = static_cast<uint8_t>(c >> 8);
    s.rgb[i][2] = static_cast<uint8_t>(c);
  }
  return s;
}

// The snapshot colours as separate int planes, and which entries repeat an earlier colour:
// such an entry never wins a search (the lower index wins ties), so searches skip it.
struct SnapshotPlanes {
  int32_t r[256], g[256], b[256];
  bool repeat[256];
  explicit SnapshotPlanes(const SystemPaletteSnapshot& s) {
    for (int i = 0; i < 256; ++i) {
      r[i] = s.rgb[i][0];
      g[i] = s.rgb[i][1];
      b[i] = s.rgb[i][2];
      repeat[i] = false;
      for (int j = 0; j < i && !repeat[i]; ++j)
        repeat[i] = r[j] == r[i] && g[j] == g[i] && b[j] == b[i];
    }
  }
};

// The snapshot entry nearest to (r, g, b) by squared RGB distance; the lowest index wins ties.
inline int NearestEntry(const SnapshotPlanes& s, int r, int g, int b) {
  int32_t best = 200000000;
  int result = 0;
  for (int i = 0; i < 256; ++i) {
    int32_t dr = s.r[i] - r, dg = s.g[i] - g, db = s.b[i] - b;
    int32_t d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

// Keeps, in their order, those of the n candidates that can be the first nearest one for some
// colour of the box lo .. lo + size - 1 (on every axis): every candidate whose distance to the
// box is at most the smallest "farthest distance" of any candidate to the box. A candidate left
// out is strictly farther than that one from every colour of the box, so searching the kept
// ones in order gives the same answer as searching all n in order.
void PruneForBox(const SnapshotPlanes& s, const int lo[3], int size, const uint8_t* in, int n,
                 std::vector<uint8_t>& out) {
  const int32_t* plane[3] = {s.r, s.g, s.b};
  int32_t nearest[256];
  int32_t bound = INT32_MAX;
  for (int k = 0; k < n; ++k) {
    int i = in[k];
    int32_t dn = 0, df = 0;
    for (int c = 0; c < 3; ++c) {
      int v = plane[c][i], hi = lo[c] + size - 1;
      int outside = v < lo[c] ? lo[c] - v : (v > hi ? v - hi : 0);
      int far = v - lo[c] > hi - v ? v - lo[c] : hi - v;
      dn += outside * outside;
      df += far * far;
    }
    nearest[k] = dn;
    if (df < bound) bound = df;
  }
  out.clear();
  for (int k = 0; k < n; ++k)
    if (nearest[k] <= bound) out.push_back(in[k]);
}

// The snapshot entries that can be nearest to some colour of a cell, ascending, without repeats
// of an earlier colour (which never win, the lower index winning ties): searching them in order
// finds what a full search finds.
void CellNearCandidates(const SnapshotPlanes& s, int cell, std::vector<uint8_t>& out) {
  const int lo[3] = {(cell >> 6) * 32, ((cell >> 3) & 7) * 32, (cell & 7) * 32};
  uint8_t distinct[256];
  int n = 0;
  for (int i = 0; i < 256; ++i)
    if (!s.repeat[i]) distinct[n++] = static_cast<uint8_t>(i);
  PruneForBox(s, lo, 32, distinct, n, out);
}

// The first entry of `list` nearest to (r, g, b).
inline int NearestInList(const SnapshotPlanes& s, const std::vector<uint8_t>& list, int r, int g,
                         int b) {
  int32_t best = 2000000000;
  int result = list[0];
  for (uint8_t i : list) {
    int32_t dr = s.r[i] - r, dg = s.g[i] - g, db = s.b[i] - b;
    int32_t d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// Constant-initialised, so it is valid before any other static initialiser runs.
constinit SystemPaletteSnapshot g_systemPaletteSnapshot = PlatformSnapshot();

void TakeSystemPaletteSnapshot(SystemPaletteSnapshot& snapshot) { snapshot = PlatformSnapshot(); }

bool LoadSystemPaletteSnapshot(const std::string& palPath) {
  ByteSource file;
  if (file.OpenFile(palPath.c_str(), kPaletteFileSize)) {
    // Read() zero-fills whatever a short file lacks.
    file.Read(&g_systemPaletteSnapshot.rgb[0][0], kPaletteFileSize);
    return false;
  }
  TakeSystemPaletteSnapshot(g_systemPaletteSnapshot);
  AtomicFile out;
  if (out.Open(palPath)) {
    out.Write(g_systemPaletteSnapshot.rgb, kPaletteFileSize);
    out.Commit();  // a snapshot that cannot be kept is simply taken again next time
  }
  return true;
}

bool AskToBuildDitherTable() {
  std::string why =
      "Either Pixavue.pal has been deleted or this is the first time Pixavue has run. Pixavue "
      "would like to create Pixavue.dth, the table it uses when dithering pictures to the system "
      "colors. Creating it can take up to an hour, and you may put it off: deleting Pixavue.pal "
      "brings this question back.";
  std::string ask = " Create Pixavue.dth now?";
  return AskYesNo("Install or Pixavue.dth message", why + ask, false);
}

bool ComputeDitherTable(const SystemPaletteSnapshot& snapshot, DitherTable& table, bool pauses,
                        bool (*progress)(int cell, void* context), void* context) {
  std::memset(&table, 0, sizeof table);
  SnapshotPlanes planes(snapshot);

  // Inside pass: every snapshot entry joins the list of the cell it lies in, ascending.
  int length[kDitherCells] = {};
  for (int i = 0; i < 256; ++i) {
    int cell = DitherCell(snapshot.rgb[i][0], snapshot.rgb[i][1], snapshot.rgb[i][2]);
    table.lists[cell][length[cell]++] = static_cast<uint8_t>(i);
  }

  // Surface pass: the nearest entry of every point on the cell's surface joins the list.
  constexpr int kSamples = 6144, kBatch = 192;
  static_assert(kSamples % kBatch == 0);
  uint8_t samples[kSamples][3];
  std::vector<uint8_t> near;
  near.reserve(256);
  for (int cell = 0; cell < kDitherCells; ++cell) {
    if (progress && !progress(cell, context)) return false;
    bool listed[256] = {};
    for (int k = 0; k < length[cell]; ++k) listed[table.lists[cell][k]] = true;

    int r0 = (cell >> 6) * 32, g0 = ((cell >> 3) & 7) * 32, b0 = (cell & 7) * 32;
    int n = 0;
    auto add = [&](int r, int g, int b) {
      samples[n][0] = static_cast<uint8_t>(r);
      samples[n][1] = static_cast<uint8_t>(g);
      samples[n][2] = static_cast<uint8_t>(b);
      ++n;
    };
    for (int o : {0, 31})
      for (int b = 0; b < 32; ++b)
        for (int g = 0; g < 32; ++g) add(r0 + o, g0 + g, b0 + b);
    for (int o : {0, 31})
      for (int b = 0; b < 32; ++b)
        for (int r = 0; r < 32; ++r) add(r0 + r, g0 + o, b0 + b);
    for (int o : {0, 31})
      for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g) add(r0 + r, g0 + g, b0 + o);

    // Searching only the entries that can win in this cell gives the full search's answer.
    CellNearCandidates(planes, cell, near);
    for (int start = 0; start < kSamples; start += kBatch) {
      if (pauses) SleepMs(1);
      for (int s = start; s < start + kBatch; ++s) {
        int nearest = NearestInList(planes, near, samples[s][0], samples[s][1], samples[s][2]);
        if (!listed[nearest]) {
          listed[nearest] = true;
          table.lists[cell][length[cell]++] = static_cast<uint8_t>(nearest);
        }
      }
    }
  }

  // A list of all 256 entries does not fit the count byte: count 0 makes the reader search the
  // whole snapshot, which covers the same entries.
  for (int cell = 0; cell < kDitherCells; ++cell)
    table.counts[cell] = length[cell] >= 256 ? 0 : static_cast<uint8_t>(length[cell]);
  return true;
}

bool WriteDitherTable(const std::string& path, const DitherTable& table) {
  AtomicFile out;
  if (!out.Open(path)) return false;
  out.Write(table.counts, sizeof table.counts);
  out.Write(table.lists, sizeof table.lists);
  return out.Commit();
}

namespace {

bool ShowBuildProgress(int cell, void*) {
  SetStatusTitleF("Install is %d%% Done.", cell * 100 / (kDitherCells - 1));
  return !StopSignalled();
}

// Stops an in-memory build when the load it serves is cancelled or its worker stopped.
bool LoadGoesOn(int, void*) { return !LoadCancelled(); }

}  // namespace

void BuildDitherTable(const std::string& ditherTablePath, const DitherTableBuildPacing& pacing) {
  for (int waited = 0; waited < pacing.startDelayMs && !StopSignalled(); waited += 50)
    SleepMs(pacing.startDelayMs - waited < 50 ? pacing.startDelayMs - waited : 50);

  bool built = false;
  Block area;
  if (!StopSignalled() && CheckSwapperSpace(area, sizeof(DitherTable)) == 0) {
    auto* table = reinterpret_cast<DitherTable*>(area.data());
    built = ComputeDitherTable(g_systemPaletteSnapshot, *table, pacing.batchPauses,
                               ShowBuildProgress, nullptr);
    if (built) WriteDitherTable(ditherTablePath, *table);  // failure: the next dither says so
  }
  area.Reset();

  if (built) CurrentPlatform().SetStatusTitle(kDitherTableReadyTitle);
}

void BuildDitherTable() { BuildDitherTable(g_paths.ditherTable); }

int LoadDitherTable(const std::string& path, DitherTable& table, bool report) {
  std::memset(&table, 0, sizeof table);
  ByteSource file;
  if (!file.OpenFile(path.c_str(), sizeof table)) {
    if (report && g_warnings)
      ViewerAlert("Pixavue.dth file not found, delete Pixavue.pal file to create Pixavue.dth.  "
                  "Dithering will proceed.");
    return 1;
  }
  file.Read(table.counts, sizeof table.counts);
  size_t got = file.Read(&table.lists[0][0], sizeof table.lists);
  if (got < sizeof table.lists) {
    std::memset(table.counts, 0, sizeof table.counts);
    if (report && g_warnings)
      ViewerAlert("Pixavue.dth file corrupt, delete Pixavue.pal file to recreate.  "
                  "Dithering will proceed.");
    return 2;
  }
  return 0;
}

uint32_t DitherSeed() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<uint32_t>(ms / 10000 + 1);
}

namespace {

// The search lists of the dither, per sub-cell of 8 x 8 x 8 colours (32 x 32 x 32 of them),
// with their colours, so that the per-pixel search reads one short contiguous run, most often of
// a single entry. Each is its cell's list pruned for the sub-cell (which keeps the answer of
// searching the cell's list in order). A cell the table gives no list (count 0: no table, a
// short table, or a list that did not fit) starts from the entries that can be nearest in it,
// ascending, which gives exactly the full search's answer. Lists are made when a sub-cell is
// first met, so a picture pays only for the colours it reaches.
struct Candidate {
  uint8_t r, g, b, index;
};

struct SubList {
  uint32_t offset = 0;  // into SearchLists::all
  uint32_t count = 0;   // 0: not made yet (a made list is never empty)
};

constexpr int kSubCells = 32 * 32 * 32;
inline int SubCell(int r, int g, int b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

class SearchLists {
 public:
  SearchLists(const DitherTable* table, const SystemPaletteSnapshot& s, const SnapshotPlanes& planes)
      : table_(table), snap_(s), planes_(planes), subs_(kSubCells) {
    all_.reserve(4096);
    kept_.reserve(256);
  }

  // The list of a sub-cell; the pointer stays valid until the next call.
  const Candidate* Find(int sub, uint32_t& count) {
    SubList list = subs_[sub];
    if (list.count == 0) list = Make(sub);
    count = list.count;
    return all_.data() + list.offset;
  }

 private:
  SubList Make(int sub) {
    const int lo[3] = {(sub >> 10) * 8, ((sub >> 5) & 31) * 8, (sub & 31) * 8};
    const int cell = DitherCell(lo[0], lo[1], lo[2]);
    if (!cellMade_[cell]) {
      int count = table_ ? table_->counts[cell] : 0;
      if (count > 0) {
        cells_[cell].assign(table_->lists[cell], table_->lists[cell] + count);
      } else {
        CellNearCandidates(planes_, cell, cells_[cell]);
      }
      cellMade_[cell] = true;
    }
    const std::vector<uint8_t>& list = cells_[cell];
    PruneForBox(planes_, lo, 8, list.data(), static_cast<int>(list.size()), kept_);
    SubList made;
    made.offset = static_cast<uint32_t>(all_.size());
    made.count = static_cast<uint32_t>(kept_.size());
    for (uint8_t i : kept_) all_.push_back({snap_.rgb[i][0], snap_.rgb[i][1], snap_.rgb[i][2], i});
    subs_[sub] = made;
    return made;
  }

  const DitherTable* table_;
  const SystemPaletteSnapshot& snap_;
  const SnapshotPlanes& planes_;
  std::vector<SubList> subs_;
  std::vector<Candidate> all_;
  std::vector<uint8_t> cells_[kDitherCells];
  bool cellMade_[kDitherCells] = {};
  std::vector<uint8_t> kept_;
};

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

int DitherWithTable(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                    int32_t height, int32_t* colorCount, const DitherTable* table, uint32_t seed,
                    bool showProgress) {
  if (!pixels || width <= 0 || height <= 0) return 1;
  const SystemPaletteSnapshot& snap = g_systemPaletteSnapshot;
  const SnapshotPlanes planes(snap);
  SearchLists lists(table, snap, planes);

  // Two error rows (current and next) of width + 3 slots with red, green and blue side by side
  // (six rows' worth); pixel x uses slot x + 1, so the neighbours of the first and last pixel
  // have slots of their own.
  const size_t slots = static_cast<size_t>(width) + 3;
  Block rows;
  if (CheckSwapperSpace(rows, 6 * slots * sizeof(int32_t)) != 0) return 1;
  int32_t* cur = reinterpret_cast<int32_t*>(rows.data());
  int32_t* nxt = cur + 3 * slots;

  // Errors carry 10 fraction bits (1024 = one colour step); the first row starts with random
  // errors below one step.
  std::mt19937 random(seed);
  for (size_t x = 0; x < static_cast<size_t>(width) + 2; ++x)
    for (int c = 0; c < 3; ++c) cur[3 * x + c] = static_cast<int32_t>(random() % 2048) - 1024;

  const uint8_t* pal[3] = {red, green, blue};
  int lastShown = -10;
  for (int32_t row = 0; row < height; ++row) {
    if (LoadCancelled()) return 2;
    uint8_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
    const bool leftToRight = (row & 1) == 0;
    const ptrdiff_t step = leftToRight ? 1 : -1;
    ptrdiff_t x = leftToRight ? 0 : width - 1;
    // The 7/16 share for the pixel ahead travels in `carry` rather than through the current
    // row; the shares for the next row gather in `below` (the slot below this pixel) and
    // `behindBelow` (the slot before it) and are stored once complete. The arithmetic is the
    // same as adding every share into the rows.
    int32_t carry[3] = {0, 0, 0}, below[3] = {0, 0, 0}, behindBelow[3] = {0, 0, 0};
    for (int32_t left = width; left > 0; --left, x += step) {
      const uint8_t p = line[x];
      const ptrdiff_t here = x + 1;
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = Clamp255(pal[c][p] + (cur[3 * here + c] + carry[c]) / 1024);

      uint32_t count;
      const Candidate* list = lists.Find(SubCell(v[0], v[1], v[2]), count);
      const Candidate* pick = list;
      if (count > 1) {
        int32_t best = 2000000000;
        for (uint32_t k = 0; k < count; ++k) {
          const Candidate& cand = list[k];
          int32_t dr = cand.r - v[0], dg = cand.g - v[1], db = cand.b - v[2];
          int32_t d = dr * dr + dg * dg + db * db;
          if (d < best) {
            best = d;
            pick = &cand;
          }
        }
      }
      line[x] = pick->index;

      const int chosen[3] = {pick->r, pick->g, pick->b};
      for (int c = 0; c < 3; ++c) {
        const int32_t err = (v[c] - chosen[c]) * 1024;
        carry[c] = err * 7 / 16;
        nxt[3 * (here - step) + c] = behindBelow[c] + err * 3 / 16;  // now complete
        behindBelow[c] = below[c] + err * 5 / 16;
        below[c] = err / 16;
      }
    }
    // The last two slots of the next row: below the last pixel and beyond it (x has moved one
    // past the last pixel). Every slot the next row reads has now been stored.
    for (int c = 0; c < 3; ++c) {
      nxt[3 * (x + 1 - step) + c] = behindBelow[c];
      nxt[3 * (x + 1) + c] = below[c];
    }
    std::swap(cur, nxt);

    if (showProgress) {
      int percent = static_cast<int>(static_cast<int64_t>(row) * 100 / height);
      if (percent > lastShown + 4) {
        SetStatusTitleF("FS Dither %d%% done.", percent);
        lastShown = percent;
      }
    }
  }

  for (int i = 0; i < 256; ++i) {
    red[i] = snap.rgb[i][0];
    green[i] = snap.rgb[i][1];
    blue[i] = snap.rgb[i][2];
  }
  *colorCount = 256;
  return 0;
}

int DitherToSystem(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                   int32_t height, int32_t* colorCount, bool showProgress,
                   const std::string& ditherTablePath) {
  if (!pixels || width <= 0 || height <= 0) return 1;
  if (LoadCancelled()) return 2;
  Block area;
  if (CheckSwapperSpace(area, sizeof(DitherTable)) != 0) return LoadCancelled() ? 2 : 1;
  auto* table = reinterpret_cast<DitherTable*>(area.data());
  // Where nobody could act on "delete Pixavue.pal" (batch mode, headless tools), and while the
  // background build is still making the table, a missing or short table is computed here
  // instead, quietly: without the build's pauses it takes a small fraction of a second. Batch
  // mode keeps it beside the palette file for the next run.
  const bool batch = InBatchMode();
  const bool makeHere = batch || g_ditherTableSlot.Busy();
  if (LoadDitherTable(ditherTablePath, *table, !makeHere) != 0 && makeHere) {
    if (!ComputeDitherTable(g_systemPaletteSnapshot, *table, false, LoadGoesOn)) return 2;
    if (batch && !ditherTablePath.empty()) WriteDitherTable(ditherTablePath, *table);
  }
  return DitherWithTable(pixels, red, green, blue, width, height, colorCount, table, DitherSeed(),
                         showProgress);
}

int DitherToSystem(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                   int32_t height, int32_t* colorCount, bool showProgress) {
  return DitherToSystem(pixels, red, green, blue, width, height, colorCount, showProgress,
                        g_paths.ditherTable);
}

int DitherCurrentPicture() {
  // The command shows its progress whatever "Show Load Progress" says.
  std::lock_guard lock(PictureMutex());
  return DitherToSystem(g_picture.pixels.data(), g_picture.red, g_picture.green, g_picture.blue,
                        g_picture.width, g_picture.height, &g_picture.colorCount, true);
}

int MapToSystemByDistance(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue,
                          int32_t width, int32_t height, int32_t* colorCount) {
  if (!pixels || width <= 0 || height <= 0) return 1;
  const SystemPaletteSnapshot& snap = g_systemPaletteSnapshot;
  const SnapshotPlanes planes(snap);
  // Every index gets a mapping, not only those below the colour count, so that a stray pixel
  // index cannot keep a colour the new palette does not have.
  uint8_t map[256];
  for (int i = 0; i < 256; ++i)
    map[i] = static_cast<uint8_t>(NearestEntry(planes, red[i], green[i], blue[i]));
  size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < total; ++i) pixels[i] = map[pixels[i]];
  for (int i = 0; i < 256; ++i) {
    red[i] = snap.rgb[i][0];
    green[i] = snap.rgb[i][1];
    blue[i] = snap.rgb[i][2];
  }
  *colorCount = 256;
  return 0;
}

int MapToSystemByDistance() {
  std::lock_guard lock(PictureMutex());
  return MapToSystemByDistance(g_picture.pixels.data(), g_picture.red, g_picture.green,
                               g_picture.blue, g_picture.width, g_picture.height,
                               &g_picture.colorCount);
}

}  // namespace pixavue
