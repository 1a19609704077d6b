// "Smooth": a small box filter computed in true colour, reduced back to 256 colours with the
// quick quantizer. Two filters: a 3 x 3 mean blended with the unfiltered pixel by a weighting
// factor, and a plain 2 x 2 mean.
#pragma once

#include <cstdint>
#include <functional>

#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue {

// The factor that selects the 2 x 2 mean; 0..100 select the weighted 3 x 3 filter.
constexpr int kSmoothTwoByTwo = 101;

// The "Smoothing" dialog's values: the weighting factor (the share in per cent of the unfiltered
// pixel; 0 is a pure mean) and "Use 9 points". Kept for the run, not in the settings file.
struct SmoothingChoice {
  int factor = 50;
  bool ninePoints = true;
  // The factor handed to the smoothing: 101 when "Use 9 points" is off.
  int ThreadFactor() const { return ninePoints ? factor : kSmoothTwoByTwo; }
};
// The values last confirmed with OK (GUI thread only).
SmoothingChoice& LastSmoothingChoice();

// The filter: writes width x height RGB pixels (same row order as `pixels`) to `rgb`. Edge
// pixels reuse their own row or column for the missing neighbours. With factor F in 0..100 each
// channel is trunc((100 - F) / 100 x S / 9 + F / 100 x centre), computed exactly, S being the
// sum over the 3 x 3 neighbourhood; with 101 it is the mean of the pixel, its left neighbour and
// the two pixels of the previous row ((sum) >> 2). Polls the stop signal per row; false when it
// stopped (rgb is then incomplete).
bool SmoothToRgb(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* red,
                 const uint8_t* green, const uint8_t* blue, int factor, uint8_t* rgb);

enum class SmoothStatus {
  kDone,
  kNoPicture,
  kNoMemory,  // "Unable to malloc in Smoothing" was shown
  kStopped,   // the stop signal, the user's cancel, or the quantizer gave up
};

// A smoothed picture: new pixels (same size and row order as the source) and their palette.
struct SmoothedPicture {
  Block pixels;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  int32_t colorCount = 0;
};

// Smooths a picture into `out`: the filter, the quick quantizer (605) and palette compaction
// and ordering, with the calling job's options. The source is only read, so a failed or stopped
// smoothing leaves the picture as it was and never without pixels; `out` is filled only on
// kDone.
SmoothStatus SmoothPicture(const uint8_t* pixels, int32_t width, int32_t height,
                           const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                           int factor, const Settings& options, SmoothedPicture& out);

// The work of the smoothing worker on the current picture: clears the load-cancel flag, shows
// "Doing Smooth" with the menus busy and the loading flag set, smooths, swaps the result in under
// the picture mutex, then puts the title, the menus and the flag back. The display is left to the
// caller (the new display palette and the redraw).
SmoothStatus SmoothCurrentPicture(int factor, const Settings& options);

// Starts SmoothCurrentPicture on the smoothing worker (its slot, regular priority, delta -1),
// with a snapshot of the options in force, and calls `finished` on that worker with the result
// when it ends (the caller's display step).
// False when a smoothing runs already or the program is ending.
bool StartSmoothing(int factor, std::function<void(SmoothStatus)> finished = {});

}  // namespace pixavue
