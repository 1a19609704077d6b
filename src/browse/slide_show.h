// The slide-show player: shows a list of pictures one after another, on a timer or when the
// user asks for the next one, in order or at random, once or in a loop. It runs on a worker
// thread of its own; "Pause SlideShow" closes its pause gate, "Stop SlideShow" requests stop and
// wakes its wait at once, "Next" posts the advance event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "settings/settings.h"

namespace pixavue {

// What the player asks of the program (the shell runs these on the GUI thread).
class SlideShowHost {
 public:
  virtual ~SlideShowHost() = default;
  // Slide-show menus; warnings off (load errors are not shown); the load-cancel flag cleared;
  // "Display Using System Palette" remembered.
  virtual void BeginShow() = 0;
  // Puts the show's display options in force for the next picture: the system colours, the
  // fixed-window flag and the sizing mode.
  virtual void ApplyShowOptions(const SlideShowOptions& options) = 0;
  // Makes `path` the current picture, loads and shows it, and returns once it is drawn. A file
  // that is no picture (a script or macro among them) shows the built-in picture; false then.
  virtual bool ShowPicture(const std::string& path) = 0;
  // Whether the wait after a picture also comes after one that could not be shown (true: the
  // show's pace stays as set). Without it such a file is passed over at once, and a pass that
  // shows nothing ends the show.
  virtual bool WaitAfterUnreadable() { return true; }
  // Everything back: the fixed-window flag and the sizing mode from the settings, the system
  // colours as remembered, the normal menus, the Open File dialog, warnings on, the load-cancel
  // flag cleared.
  virtual void EndShow() = 0;
};

// The advance event: posted by the timer's end, "Next", a double click and "Stop".
EventSemaphore& SlideShowAdvance();

// The random generator of randomised shows: a number in 0 .. 32767.
using SlideShowRandom = std::function<int()>;
// The picture a randomised show takes for draw r (0..32767) out of `count`: r x count / 32767,
// at most count - 1.
size_t RandomSlide(int r, size_t count);

// Plays `names` on the calling thread (the slide-show worker): a pass shows every picture
// (or, randomised, as many random draws) with the options read before each picture from
// `options` (default: the published slide-show options), waiting after each as they say;
// passes repeat while "Loop" is on. Ends at the end of a pass without "Loop", or when stopped.
// An empty list ends at once.
void PlaySlideShow(const std::vector<std::string>& names, SlideShowHost& host,
                   WorkerControl& control,
                   const std::function<SlideShowOptions()>& options = {},
                   SlideShowRandom random = {});

// "Stop SlideShow" for the running player (`control` is its worker): opens the pause gate,
// requests stop and wakes its wait.
void StopSlideShow(WorkerControl& control);

}  // namespace pixavue
