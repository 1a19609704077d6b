// What all image readers share: the calling convention, the picture size limit, notes,
// progress texts, error messages and the hand-off of true-colour data to colour reduction.
//
// A reader decodes one file into width x height palette indices, bottom row first, with a
// palette of up to 256 colours. It returns the pixel block, or an empty block when no picture
// was read (it has then told the user why, when warnings are on, and released everything).
#pragma once

#include <cstdint>
#include <string>

#include "core/alerts.h"
#include "core/byte_source.h"
#include "core/memory.h"
#include "core/picture.h"
#include "core/picture_size.h"
#include "core/pixel_ops.h"
#include "settings/settings.h"

namespace pixavue {

// path, width, height, red, green, blue, colour count (nullptr for readers that have no such
// argument), info, and the options of the load (the snapshot its worker took when it started:
// progress, colour reduction). A reader never reads the options in force itself.
using ReaderFn = Block (*)(const char* path, int32_t* width, int32_t* height, uint8_t* red,
                           uint8_t* green, uint8_t* blue, int32_t* colorCount, PictureInfo* info,
                           const Settings& options);

// ---- Texts -----------------------------------------------------------------------------------
// Writes the note text (the last note written stays).
void SetNote(PictureInfo& info, const char* format, ...) __attribute__((format(printf, 2, 3)));
// File name text: the path as passed in, cut to fit; or only its base name.
void SetFileNameText(PictureInfo& info, const char* path, bool baseNameOnly = false);
// Resolution text "%d x %d".
void SetResolutionText(PictureInfo& info, int32_t width, int32_t height);

// ---- Progress ----------------------------------------------------------------------------------
// Title-bar progress for row-based readers: shows `format` (e.g. "PCX %d%% read.") at every row
// whose percentage is a multiple of 5, only when the options have "Show Load Progress" on.
class RowProgress {
 public:
  RowProgress(const char* format, int64_t total, const Settings& options);
  void Row(int64_t done);  // call once per row with the number of rows done

 private:
  const char* format_;
  int64_t total_;
  int lastShown_ = -1;
  bool enabled_;
};
// Shows a progress text filled with `percent` when the options have "Show Load Progress" on.
void ShowProgress(const Settings& options, const char* format, int percent);

// ---- True colour -----------------------------------------------------------------------------
// Reduces a width x height x 3 RGB buffer (red, green, blue per pixel) to 256 colours: shows
// `phaseText` in the title (when not null), runs QuantizeTrueColor with `method` and `options`,
// releases the RGB buffer and returns the index buffer (empty on failure or cancel). The row
// order is kept.
Block ReduceTrueColor(Block& rgb, int32_t width, int32_t height, uint8_t* red, uint8_t* green,
                      uint8_t* blue, int32_t method, const char* phaseText,
                      const Settings& options);

}  // namespace pixavue
