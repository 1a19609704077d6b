// The one picture the program holds, its texts, and the process-wide switches.
//
// Shared state is plain global data, as the program's threads are kept apart by rules (one
// load at a time, menus disabled while a worker owns the picture). Flags that one thread sets
// and another polls are atomics so that the polling is well defined.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/threads.h"
#include "core/memory.h"

namespace pixavue {

constexpr const char* kProgramTitle = "Pixavue V1.22a";
constexpr const char* kInternalImageName = "Internal Image";

// Fixed-size texts of the current picture, in this order (372 bytes in all).
struct PictureInfo {
  char fileName[70];
  char format[40];
  char resolution[20];
  char displayResolution[30];
  char colors[60];
  char note[152];
};
static_assert(sizeof(PictureInfo) == 372);

// Formats into a fixed text field, cutting the text to fit (always zero-terminated).
template <size_t N>
void SetText(char (&field)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));
template <size_t N>
void SetText(char (&field)[N], const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(field, N, format, args);
  va_end(args);
}
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}
void ClearInfo(PictureInfo& info);

// A text that one thread sets while another may read it: copied in and out under a lock.
class SharedText {
 public:
  SharedText() = default;
  SharedText(const SharedText& other) : text_(other.Get()) {}
  SharedText& operator=(const SharedText& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }
  void Set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  std::string Get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  bool Is(const char* text) const {
    std::lock_guard lock(mutex_);
    return text_ == text;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// A picture of palette indices: width x height of them, bottom row first, rows packed without
// gaps; a palette of `colorCount` entries in three separate arrays.
struct IndexedPicture {
  Block pixels;
  int32_t width = 0;
  int32_t height = 0;
  int32_t colorCount = 0;
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
};

// The current picture: its pixels and palette, its name and its information.
struct Picture : IndexedPicture {
  // Full path of the current file, whatever its length: the file is always opened by this
  // name ("Internal Image" while the built-in picture is shown). Texts shown to the user
  // (info.fileName, the title) are shortened copies.
  SharedText loadName;
  PictureInfo info = {};
};

// The unzoomed picture kept while zoomed in.
struct ZoomBackup {
  Block pixels;
  int32_t width = 0;
  int32_t height = 0;
  bool zoomed = false;
};

// Rubber-band selection in client coordinates (origin lower left); all zero when none.
struct SelectionRect {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool empty() const { return x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0; }
};

extern Picture g_picture;
extern ZoomBackup g_zoom;
extern SelectionRect g_selection;

// Taken by every change of the current picture that can race with the save worker's copy.
std::mutex& PictureMutex();

// Shared switches.
extern std::atomic<bool> g_warnings;      // message boxes of load and display errors allowed
extern std::atomic<bool> g_loadCancel;    // the user asked to abort a read
extern std::atomic<bool> g_loading;       // from the start of a load until the display is rebuilt
extern std::atomic<bool> g_redrawBusy;    // the display bitmap is being rebuilt or drawn

// Batch mode: present while an unattended conversion runs (no window is ever shown).
struct BatchState {
  bool active = false;
  std::string input;
  std::string output;
  bool slow = false;
};
extern BatchState g_batch;
inline bool InBatchMode() { return g_batch.active; }

// The one stop signal of every long loop that works for a load (readers once per row, the
// quantizers and the dither to the system colours): true when the user cancelled the load, when
// the calling worker was asked to stop, or when the program is ending.
inline bool LoadCancelled() {
  return g_loadCancel.load(std::memory_order_relaxed) || StopSignalled();
}

}  // namespace pixavue
