/*
 * Keeps the options in force as two immutable shared blocks behind one mutex, and converts both
 * blocks to and from the settings file's little-endian bytes. Readers take a snapshot pointer. A
 * change copies the current block, edits the copy and publishes a new block, so anyone still
 * holding an older snapshot keeps an unchanged record. The option block is 27 words in a fixed
 * order followed by three text fields at fixed offsets; the slide-show block is eight words.
 */
#include "settings/settings.h"

#include <cstring>
#include <mutex>

namespace pixavue {

namespace {

// The published blocks: replaced whole under the lock, never changed in place.
std::mutex g_publishMutex;
// Both pointers start at default-constructed blocks, so a snapshot taken before any settings file
// is read still points at a valid record.
std::shared_ptr<const Settings> g_published = std::make_shared<const Settings>();
std::shared_ptr<const SlideShowOptions> g_publishedShow = std::make_shared<const SlideShowOptions>();

}  // namespace

std::shared_ptr<const Settings> SettingsSnapshot() {
  std::lock_guard lock(g_publishMutex);
  return g_published;
}

std::shared_ptr<const SlideShowOptions> SlideShowSnapshot() {
  std::lock_guard lock(g_publishMutex);
  return g_publishedShow;
}

void PublishSettings(const Settings& settings) {
  // The new block is built before the lock is taken, so the lock covers only the pointer swap. The
  // replaced block lives on for as long as any snapshot still holds it.
  auto block = std::make_shared<const Settings>(settings);
  std::lock_guard lock(g_publishMutex);
  g_published = std::move(block);
}

void PublishSlideShowOptions(const SlideShowOptions& options) {
  auto block = std::make_shared<const SlideShowOptions>(options);
  std::lock_guard lock(g_publishMutex);
  g_publishedShow = std::move(block);
}

void ChangeSettings(const std::function<void(Settings&)>& change) {
  // The edit happens on a private copy, so a reader sees either the old block or the whole edited
  // one, never a partly edited record.
  Settings copy = *SettingsSnapshot();
  change(copy);
  PublishSettings(copy);
}

void ChangeSlideShowOptions(const std::function<void(SlideShowOptions&)>& change) {
  SlideShowOptions copy = *SlideShowSnapshot();
  change(copy);
  PublishSlideShowOptions(copy);
}

Settings Os2BitmapOptions(const Settings& options) {
  Settings bitmap = options;
  bitmap.saveFormat = kSaveOs2Bmp;
  bitmap.rleEncode = 0;
  return bitmap;
}

namespace {

void PutWord(uint8_t* p, int32_t v) {
  // Converting to unsigned first keeps the shifts well defined for negative values: kNeverSaved,
  // -1000, is 0xFFFFFC18 and is stored as the bytes 18 FC FF FF.
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetWord(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// The 27 words at the start of the option block, in file order.
template <typename S, typename F>
void ForEachWord(S& s, F&& f) {
  // Word i sits at block offset 4*i. So ignoreExifOrientation (index 15) is at 60 and ditherMethod
  // (index 26) is at 104, and the words end at 108, where startupDir begins. Reordering this list
  // changes the file layout.
  int32_t* words[] = {
      &s.browseMode,          &s.confirmOnDelete,    &s.saveAtDisplayedSize, &s.fixedWindowSize,
      &s.overrideSystemColors, &s.showLoadProgress,  &s.jpegSaveSmooth,      &s.saveLowPriority,
      &s.aggressivePalette,   &s.showInfoOnStartup,  &s.jpegSaveOptimize,    &s.lowPriorityRead,
      &s.iconifyOnSave,       &s.displaySystemPalette, &s.rleEncode,         &s.ignoreExifOrientation,
      &s.checkQuantizeNeeded, &s.noTitleBarOnStartup, &s.jpegQuality,        &s.saveFormat,
      &s.saveColors,          &s.sortOrder,          &s.windowSizing,        &s.cropValue,
      &s.jpegSmoothFactor,    &s.jpegDither,         &s.ditherMethod};
  static_assert(sizeof words / sizeof words[0] == 27);
  for (int i = 0; i < 27; ++i) f(i * 4, *words[i]);
}

// startupDir (100 bytes) covers 108..207, the ten 250-byte quick directories cover 208..2707, and
// the 32-byte mask covers 2708..2739, which fills the 2740-byte block exactly.
constexpr int kStartupDirOffset = 108;
constexpr int kQuickDirsOffset = 208;
constexpr int kFileMaskOffset = 2708;

}  // namespace

void PackOptionBlock(const Settings& settings, uint8_t out[kOptionBlockSize]) {
  std::memset(out, 0, kOptionBlockSize);
  // ForEachWord hands out int32_t references, so it needs a modifiable record; packing therefore
  // works on a copy of the const argument.
  Settings copy = settings;
  ForEachWord(copy, [&](int offset, int32_t& v) { PutWord(out + offset, v); });
  std::memcpy(out + kStartupDirOffset, settings.startupDir, sizeof settings.startupDir);
  std::memcpy(out + kQuickDirsOffset, settings.quickDirs, sizeof settings.quickDirs);
  std::memcpy(out + kFileMaskOffset, settings.fileMask, sizeof settings.fileMask);
}

void UnpackOptionBlock(const uint8_t in[kOptionBlockSize], Settings& settings) {
  ForEachWord(settings, [&](int offset, int32_t& v) { v = GetWord(in + offset); });
  // The texts are copied byte for byte, including any bytes after their terminator.
  std::memcpy(settings.startupDir, in + kStartupDirOffset, sizeof settings.startupDir);
  std::memcpy(settings.quickDirs, in + kQuickDirsOffset, sizeof settings.quickDirs);
  std::memcpy(settings.fileMask, in + kFileMaskOffset, sizeof settings.fileMask);
  // Texts from the file are used as C strings: make sure each one ends inside its field.
  settings.startupDir[sizeof settings.startupDir - 1] = 0;
  // Each of the ten quick directories is cut at byte 249 as well, so an entry holding 250 non-zero
  // bytes loses its last character.
  for (auto& dir : settings.quickDirs) dir[sizeof dir - 1] = 0;
  settings.fileMask[sizeof settings.fileMask - 1] = 0;
}

void PackSlideShowBlock(const SlideShowOptions& o, uint8_t out[kSlideShowBlockSize]) {
  // The order is loop at 0 through seconds at 28. UnpackSlideShowBlock must list the same eight
  // fields in the same order.
  const int32_t words[8] = {o.loop,        o.timed,        o.randomize,  o.fixedWindow,
                            o.lowPriority, o.systemColors, o.sizingMode, o.seconds};
  for (int i = 0; i < 8; ++i) PutWord(out + 4 * i, words[i]);
}

// The values are taken as stored, with no range checks; for example, seconds may come back
// negative from a damaged file.
void UnpackSlideShowBlock(const uint8_t in[kSlideShowBlockSize], SlideShowOptions& o) {
  int32_t* words[8] = {&o.loop,        &o.timed,        &o.randomize,  &o.fixedWindow,
                       &o.lowPriority, &o.systemColors, &o.sizingMode, &o.seconds};
  for (int i = 0; i < 8; ++i) *words[i] = GetWord(in + 4 * i);
}

}  // namespace pixavue
