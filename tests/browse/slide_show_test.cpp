// The slide-show player with a recording host: order, random draws, loops, the timer at 0
// seconds, manual advance, Stop during a long wait, pause, and the end of a show.
#include "browse/slide_show.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace pixavue {
namespace {

// Records every host callback as a string under a mutex, so Events() can be read while other test
// threads are running. shown is atomic because helper threads poll it.
class RecordingShowHost : public SlideShowHost {
 public:
  void BeginShow() override { Add("begin"); }
  void ApplyShowOptions(const SlideShowOptions& o) override {
    // Only the first call is recorded, with its sizing mode, so the expected lists hold however
    // often the player applies options.
    if (applied++ == 0) Add("options " + std::to_string(o.sizingMode));
  }
  bool ShowPicture(const std::string& path) override {
    Add(path);
    shown++;
    // onShow runs inside ShowPicture, letting a test stop or pause the show at a known picture.
    if (onShow) onShow(path);
    return true;
  }
  void EndShow() override { Add("end"); }
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex);
    return events;
  }
  std::function<void(const std::string&)> onShow;
  std::atomic<int> shown{0};
  int applied = 0;

 private:
  void Add(const std::string& e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
  }
  std::mutex mutex;
  std::vector<std::string> events;
};

// Any option not set here keeps its default; the events show the default sizing mode is 504.
SlideShowOptions Timed(int seconds, bool loop = false) {
  SlideShowOptions o;
  o.timed = 1;
  o.seconds = seconds;
  o.loop = loop ? 1 : 0;
  return o;
}

TEST(SlideShow, OnePassInOrderWithoutWaiting) {
  RecordingShowHost host;
  WorkerControl control;
  PlaySlideShow({"/a", "/b", "/c"}, host, control, [] { return Timed(0); });
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"begin", "options 504", "/a", "/b", "/c", "end"}));

  RecordingShowHost empty;
  // An empty list produces no callbacks at all, not even "begin" and "end".
  PlaySlideShow({}, empty, control, [] { return Timed(0); });
  EXPECT_TRUE(empty.Events().empty());
}

TEST(SlideShow, RandomDrawsMayRepeat) {
  EXPECT_EQ(RandomSlide(0, 3), 0u);
  EXPECT_EQ(RandomSlide(10922, 3), 0u);  // 10922 x 3 / 32767 = 0
  EXPECT_EQ(RandomSlide(10923, 3), 1u);
  EXPECT_EQ(RandomSlide(32767, 3), 2u);  // 3 is clamped to count - 1
  EXPECT_EQ(RandomSlide(32767, 1), 0u);

  RecordingShowHost host;
  WorkerControl control;
  SlideShowOptions o = Timed(0);
  o.randomize = 1;
  // The draws 32767, 32767 and 0 map to slides 2, 2 and 0, giving "/c", "/c", "/a". The show still
  // ends after three pictures, one per name.
  const int draws[] = {32767, 32767, 0};
  int next = 0;
  PlaySlideShow({"/a", "/b", "/c"}, host, control, [&] { return o; }, [&] { return draws[next++]; });
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"begin", "options 504", "/c", "/c", "/a", "end"}));
}

TEST(SlideShow, LoopRunsUntilStop) {
  RecordingShowHost host;
  WorkerControl control;
  // Stop is requested inside the seventh ShowPicture. That picture is still recorded before "end",
  // so "/a" appears four times and "/b" three.
  host.onShow = [&](const std::string&) {
    if (host.shown == 7) StopSlideShow(control);
  };
  PlaySlideShow({"/a", "/b"}, host, control, [] { return Timed(0, true); });
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"begin", "options 504", "/a", "/b", "/a", "/b",
                                                     "/a", "/b", "/a", "end"}));
}

TEST(SlideShow, StopWakesALongWaitAtOnce) {
  RecordingShowHost host;
  WorkerControl control;
  // The stopper waits for the first picture and then 50 ms more, so Stop lands inside the
  // 300-second wait. The 60-second bound shows the wait was woken rather than run out, and "/b" is
  // never shown.
  std::thread stopper([&] {
    while (host.shown == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopSlideShow(control);
  });
  const auto start = std::chrono::steady_clock::now();
  PlaySlideShow({"/a", "/b"}, host, control, [] { return Timed(300); });
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"begin", "options 504", "/a", "end"}));
}

TEST(SlideShow, ManualShowsAdvanceOnNext) {
  RecordingShowHost host;
  WorkerControl control;
  SlideShowOptions manual = Timed(300);
  manual.timed = 0;
  // Waiting until each picture has appeared before posting makes exactly one advance follow each
  // of the three pictures.
  std::thread next([&] {
    for (int shown = 1; shown <= 3; ++shown) {
      while (host.shown < shown) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      SlideShowAdvance().Post();  // "Next"
    }
  });
  PlaySlideShow({"/a", "/b", "/c"}, host, control, [&] { return manual; });
  next.join();
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"begin", "options 504", "/a", "/b", "/c", "end"}));
}

TEST(SlideShow, PausedShowWaitsForRestart) {
  RecordingShowHost host;
  WorkerControl control;
  std::atomic<bool> restarted{false};
  bool secondAfterRestart = false;
  std::thread restarter;
  // Pause is called inside the first ShowPicture. restarted is set before Resume, so "/b" sees
  // true only if the player held back until the restart, even with a 0-second wait.
  host.onShow = [&](const std::string& path) {
    if (path == "/a") {
      control.Pause();  // "Pause SlideShow" while the first picture is shown
      restarter = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        restarted = true;
        control.Resume();
      });
    } else {
      secondAfterRestart = restarted.load();
    }
  };
  PlaySlideShow({"/a", "/b"}, host, control, [] { return Timed(0); });
  // The restarter thread is created inside the callback, so it can only be joined after the show
  // returns.
  restarter.join();
  EXPECT_TRUE(secondAfterRestart);
}

}  // namespace
}  // namespace pixavue
