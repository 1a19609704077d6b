/*
 * Runs a slide show on the slide-show worker's own thread. PlaySlideShow shows each name through
 * the host and then waits as the options say. It reads those options again before every picture.
 * StopSlideShow, called from another thread, ends the show: it requests stop, reopens the pause
 * gate and posts the advance event. The single advance event is a function-local static that both
 * sides reach through SlideShowAdvance.
 */
#include "browse/slide_show.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace pixavue {

namespace {

constexpr auto kWaitStep = std::chrono::seconds(1);

// Waits after a picture: until the advance event (manual), up to `seconds` one-second steps
// (timed; the steps do not count while the show is paused), or not at all.
void WaitAfterPicture(const SlideShowOptions& o, WorkerControl& control) {
  EventSemaphore& advance = SlideShowAdvance();
  if (o.timed == 0) {
    // Manual: waits only for a post, but checks for stop once a second, so a stop is noticed
    // within a second even when nothing is posted.
    while (!advance.WaitFor(kWaitStep))
      if (control.StopRequested() || StopSignalled()) break;
  } else {
    // Timed: each step waits up to one second for a post. A seconds value of 0 or less means there
    // is no wait at all.
    for (int32_t step = 0; step < o.seconds; ++step) {
      if (advance.WaitFor(kWaitStep)) break;
      if (control.CheckPoint() || StopSignalled()) break;
    }
  }
  // Cleared after every wait, so several posts during one wait (two quick Next presses) advance
  // only one picture.
  advance.Reset();
}

SlideShowRandom DefaultRandom() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t ms = int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  // The seed changes every ten seconds of uptime. The shared_ptr lets every copy of the returned
  // function draw from one engine.
  auto engine = std::make_shared<std::minstd_rand>(static_cast<uint32_t>(ms / 10000 + 1));
  return [engine] { return std::uniform_int_distribution<int>(0, 32767)(*engine); };
}

}  // namespace

EventSemaphore& SlideShowAdvance() {
  static EventSemaphore advance;
  return advance;
}

size_t RandomSlide(int r, size_t count) {
  if (count == 0) return 0;
  // The value is widened to 64 bits before the multiply. For example, r 16383 with 5 files gives
  // 81915 / 32767 = 2, and r 32767 gives 5, which the min turns back into 4.
  const uint64_t index = static_cast<uint64_t>(std::clamp(r, 0, 32767)) * count / 32767;
  return std::min<uint64_t>(index, count - 1);
}

void PlaySlideShow(const std::vector<std::string>& names, SlideShowHost& host,
                   WorkerControl& control, const std::function<SlideShowOptions()>& options,
                   SlideShowRandom random) {
  if (names.empty()) return;
  auto current = [&] { return options ? options() : *SlideShowSnapshot(); };
  if (!random) random = DefaultRandom();
  auto stopped = [&] { return control.StopRequested() || StopSignalled(); };

  host.BeginShow();
  SlideShowAdvance().Reset();
  bool loop = true;
  while (loop && !stopped()) {
    bool shownAny = false;
    for (size_t i = 0; i < names.size(); ++i) {
      if (control.CheckPoint() || StopSignalled()) break;
      // Options are read before every picture, so a change made during the show applies from the
      // next picture.
      const SlideShowOptions o = current();
      host.ApplyShowOptions(o);
      SetThreadPriority(control.Tid(), o.lowPriority ? PriorityClass::Idle : PriorityClass::Regular,
                        o.lowPriority ? 31 : 0);
      // Each randomised draw is independent, so a pass can repeat some pictures and skip others.
      const size_t index = o.randomize ? RandomSlide(random(), names.size()) : i;
      const bool shown = host.ShowPicture(names[index]);
      if (stopped()) break;
      shownAny = shownAny || shown;
      if (!shown && !host.WaitAfterUnreadable()) continue;  // passed over at once
      WaitAfterPicture(o, control);
      if (stopped()) break;
    }
    // A list of files none of which can be shown would otherwise go round without a pause.
    loop = current().loop != 0 && (shownAny || host.WaitAfterUnreadable());
  }
  host.EndShow();
}

void StopSlideShow(WorkerControl& control) {
  // Stop is requested before the gate reopens, so a paused worker already sees the stop when it
  // wakes. The post ends any wait in progress.
  control.RequestStop();
  control.Resume();
  SlideShowAdvance().Post();
}

}  // namespace pixavue
