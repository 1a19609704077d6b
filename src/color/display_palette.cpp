#include "color/display_palette.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/system_palette.h"
#include "settings/settings.h"
#include "core/alerts.h"
#include "core/thread_slots.h"

namespace pixavue {

SystemColorTable g_systemColorTable;
InitialPalette g_initialPalette;

namespace {

std::atomic<int32_t> g_freePaletteSlots{256};
std::atomic<uint64_t> g_nextPaletteSerial{1};

// Guards the window's selection and the capture of the initial palette: the load thread, the
// dither thread and the main thread all build palettes.
std::mutex& WindowPaletteMutex() {
  static std::mutex mutex;
  return mutex;
}
PaletteHandle g_windowPalette;

// The entries of the palette now in effect for the window (the default palette when none is
// selected).
void CaptureInitialPalette() {
  if (g_initialPalette.captured) return;
  if (g_windowPalette) {
    g_initialPalette.count = g_windowPalette->count;
    std::memcpy(g_initialPalette.entries, g_windowPalette->entries,
                sizeof g_initialPalette.entries);
  } else {
    g_initialPalette.count = 256;
    for (int i = 0; i < 256; ++i) g_initialPalette.entries[i] = kSystemRealColors[i];
  }
  g_initialPalette.captured = true;
}

bool IsSystemColor(uint8_t r, uint8_t g, uint8_t b) {
  for (int i = 0; i < g_systemColorTable.count; ++i) {
    if (g_systemColorTable.red[i] == r && g_systemColorTable.green[i] == g &&
        g_systemColorTable.blue[i] == b)
      return true;
  }
  return false;
}

}  // namespace

PaletteHandle CreatePalette(const uint32_t* entries, int32_t count, uint32_t options) {
  if (!entries || count < 1 || count > 256) return nullptr;
  auto* palette = new (std::nothrow) LogicalPalette;
  if (!palette) return nullptr;
  palette->serial = g_nextPaletteSerial.fetch_add(1);
  palette->options = options;
  palette->count = count;
  std::memcpy(palette->entries, entries, sizeof(uint32_t) * count);
  try {
    return PaletteHandle(palette);
  } catch (const std::bad_alloc&) {  // the shared count could not be allocated (palette freed)
    return nullptr;
  }
}

int32_t FreePaletteSlots() { return g_freePaletteSlots.load(); }

void CountSystemColorsFrom(const uint32_t* colors, int count) {
  g_systemColorTable = SystemColorTable{};
  int32_t free = 256;
  uint32_t seen[41];
  int distinct = 0;
  for (int i = 0; i < count && distinct < 41; ++i) {
    uint32_t c = colors[i] & 0xFFFFFF;
    bool repeat = false;
    for (int j = 0; j < distinct && !repeat; ++j) repeat = seen[j] == c;
    if (repeat) continue;
    seen[distinct] = c;
    g_systemColorTable.red[distinct] = static_cast<uint8_t>(c >> 16);
    g_systemColorTable.green[distinct] = static_cast<uint8_t>(c >> 8);
    g_systemColorTable.blue[distinct] = static_cast<uint8_t>(c);
    ++distinct;
    --free;
  }
  g_systemColorTable.count = distinct;
  g_freePaletteSlots.store(free);
}

void CountSystemColors() {
  uint32_t colors[kSystemColorIndexCount];
  for (int index = kFirstSystemColorIndex; index <= kLastSystemColorIndex; ++index)
    colors[index - kFirstSystemColorIndex] = QuerySystemColor(index);
  CountSystemColorsFrom(colors, kSystemColorIndexCount);
}

PaletteHandle SelectedWindowPalette() {
  std::lock_guard lock(WindowPaletteMutex());
  return g_windowPalette;
}

void SelectWindowPalette(PaletteHandle palette) {
  PaletteHandle old;
  {
    std::lock_guard lock(WindowPaletteMutex());
    old = std::move(g_windowPalette);
    g_windowPalette = std::move(palette);
  }
  // `old` is released here, outside the lock: the palette that was selected before is deleted.
}

PaletteHandle BuildDisplayPalette(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                  int32_t n, PaletteMode mode, const Settings& options,
                                  PictureInfo& info) {
  {
    std::lock_guard lock(WindowPaletteMutex());
    CaptureInitialPalette();
  }

  if (mode == PaletteMode::ResetAndBuild || mode == PaletteMode::ResetOnly) {
    PaletteHandle initial =
        CreatePalette(g_initialPalette.entries, g_initialPalette.count,
                      kPalettePureColor | kPaletteOverrideDefaults);
    // A failed creation leaves the selection as it was. Realising the palette changes no
    // colours on a true-colour display, so nothing more is needed (in batch mode nothing would
    // be realised anyway).
    if (initial) SelectWindowPalette(std::move(initial));
    if (mode == PaletteMode::ResetOnly) return nullptr;
  }

  // Entries beyond 256 do not exist; a count outside 1..256 makes the creation below fail.
  int32_t usable = n < 0 ? 0 : (n > 256 ? 256 : n);
  int32_t freeSlots = FreePaletteSlots();
  uint32_t creation = kPalettePureColor;
  if (freeSlots >= n) {
    SetText(info.colors, "Got all %d colors.", n);
  } else {
    int32_t matched = 0;
    for (int32_t i = 0; i < usable; ++i)
      if (IsSystemColor(red[i], green[i], blue[i])) ++matched;
    int32_t shown = freeSlots + matched;
    if (shown >= n) {
      SetText(info.colors, "Lucky stiff, got all %d colors.", n);
    } else if (options.overrideSystemColors) {
      SetText(info.colors, "Got all %d, killed %d sys colors.", n, n - shown);
      creation |= kPaletteOverrideDefaults;
    } else {
      SetText(info.colors, "Got %d out of %d.", shown, n);
    }
  }

  uint32_t entries[256];
  for (int32_t i = 0; i < usable; ++i)
    entries[i] = static_cast<uint32_t>(red[i]) << 16 | static_cast<uint32_t>(green[i]) << 8 | blue[i];
  PaletteHandle palette = CreatePalette(entries, n, creation);
  // A worker that is being stopped (or a program that is ending) gives up without a word.
  if (!palette && g_warnings && !StopSignalled()) ViewerAlert("Couldn't create palette");
  return palette;
}

bool AggressivePaletteInEffect(const Settings& options) {
  return options.aggressivePalette != 0 && !g_ditherTableSlot.Busy();
}

void ResetDisplayPaletteStateForTesting() {
  std::lock_guard lock(WindowPaletteMutex());
  g_initialPalette = InitialPalette{};
  g_windowPalette.reset();
}

}  // namespace pixavue
