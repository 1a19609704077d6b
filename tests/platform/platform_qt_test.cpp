// The Qt platform's rules for boxes and GUI work asked for by worker threads: boxes are shown on
// the GUI thread only, never once the program is ending or without an application object, and a
// worker never waits for an event loop that has been left. Each case runs in a child process of
// its own, which makes the application object it needs (or none).
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/platform_qt.h"
#include "platform/threads.h"

namespace pixavue {
namespace {

using namespace std::chrono_literals;

MessageRequest Question() {
  MessageRequest r;
  r.title = "Warning Error";
  r.text = "Read as Targa ?";
  r.buttons = MsgButtons::YesNo;
  r.defaultAnswer = kAnswerNo;
  return r;
}

// Runs the GUI thread's event loop until `done` holds (or `limit` passes), calling `tick` every
// 5 ms. False on time-out.
bool RunUntil(const std::function<bool()>& done, const std::function<void()>& tick = [] {},
              std::chrono::milliseconds limit = 10s) {
  QEventLoop loop;
  QTimer timer;
  bool met = false;
  const auto end = std::chrono::steady_clock::now() + limit;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    tick();
    met = done();
    if (met || std::chrono::steady_clock::now() > end) loop.quit();
  });
  timer.start(5);
  loop.exec();
  return met;
}

QApplication* MakeApplication(const char* platformName) {
  setenv("QT_QPA_PLATFORM", platformName, 1);
  static int argc = 1;
  static char name[] = "platform_qt_test";
  static char* argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}

class QtPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

// Without an application object no widget may be made on any thread: a worker's question gets
// the default answer.
TEST_F(QtPlatformTest, AQuestionWithoutAnApplicationGetsTheDefaultAnswer) {
  EXPECT_EXIT(
      {
        QtPlatform platform;
        int answer = -1;
        std::thread worker([&] { answer = platform.ShowMessage(Question()); });
        worker.join();
        std::fprintf(stderr, "answer %d\n", answer);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "answer 7");
}

// With a display, a worker's box is made and shown on the GUI thread. A box still open when the
// program begins to end is left with the default answer; afterwards no box is made at all.
TEST_F(QtPlatformTest, WorkerBoxesAreShownOnTheGuiThreadAndNoneOnceTheProgramEnds) {
  EXPECT_EXIT(
      {
        MakeApplication("minimal");
        QtPlatform platform;
        std::atomic<int> answer{-1};
        auto ask = [&] { answer = platform.ShowMessage(Question()); };

        // 1. Answered by the user.
        std::thread first(ask);
        bool onGuiThread = false;
        RunUntil([&] { return answer != -1; },
                 [&] {
                   auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                   if (!box) return;
                   onGuiThread = box->thread() == qApp->thread() && box->text() == "Read as Targa ?";
                   box->button(QMessageBox::Yes)->click();
                 });
        first.join();
        std::fprintf(stderr, "first %d %s\n", answer.load(), onGuiThread ? "gui" : "elsewhere");

        // 2. The program begins to end while the box is up (as the window's close does, from
        //    the box's own event loop).
        answer = -1;
        std::thread second(ask);
        RunUntil([] { return false; }, [&] {
          if (!QApplication::activeModalWidget() || ShutdownBegun()) return;
          BeginShutdown();
          QCoreApplication::exit(0);
        });
        second.join();
        std::fprintf(stderr, "second %d\n", answer.load());

        // 3. Once it is ending, a question is answered at once and nothing is shown (the event
        //    loop has been left for good: a worker waiting for it would wait for ever).
        answer = -1;
        std::thread third(ask);
        for (int i = 0; i < 400 && answer == -1; ++i) std::this_thread::sleep_for(5ms);
        if (answer == -1) {
          std::fprintf(stderr, "third blocked\n");
          std::_Exit(1);
        }
        third.join();
        std::fprintf(stderr, "third %d %s\n", answer.load(),
                     QApplication::activeModalWidget() ? "box" : "no box");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "first 6 gui\n(.|\n)*second 7\nthird 7 no box\n");
}

// A question that settles while its box is open (a save that ends while "complete before
// termination?" is asked) closes by itself with its settled answer.
TEST_F(QtPlatformTest, AQuestionThatSettlesClosesItsBox) {
  EXPECT_EXIT(
      {
        MakeApplication("minimal");
        QtPlatform platform;
        std::atomic<bool> saveEnded{false};
        std::atomic<int> answer{-1};
        MessageRequest question = Question();
        question.settled = [&] { return saveEnded.load(); };
        question.settledAnswer = kAnswerYes;
        std::thread worker([&] { answer = platform.ShowMessage(question); });
        bool seen = false;
        const bool answered = RunUntil([&] { return answer != -1; }, [&] {
          if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) seen = true;
          if (seen) saveEnded = true;
        });
        worker.join();
        std::fprintf(stderr, "%s %s %d %s\n", seen ? "shown" : "never shown",
                     answered ? "answered" : "still open", answer.load(),
                     QApplication::activeModalWidget() ? "box" : "no box");
        // Settled before it is asked: no box at all.
        std::fprintf(stderr, "again %d\n", platform.ShowMessage(question));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "shown answered 6 no box\nagain 6\n");
}

// Display work that a worker hands to the GUI thread: when the GUI thread has left its event loop
// for good and the program ends, the worker stops waiting, and the work is never done later.
TEST_F(QtPlatformTest, AWorkerStopsWaitingForTheGuiThreadWhenTheProgramEnds) {
  EXPECT_EXIT(
      {
        MakeApplication("offscreen");
        QtPlatform platform;
        struct Window : MainWindowHooks {
          std::atomic<int> layouts{0};
          void SetTitle(const QString&) override {}
          void LayoutAndShow() override { ++layouts; }
          void RebuildDisplay() override {}
          void Dispatch(int) override {}
          void SetMenuState(int) override {}
          void CloseRequested() override {}
        } window;
        platform.SetMainWindow(&window);

        std::atomic<bool> returned{false};
        std::thread worker([&] {
          platform.LayoutAndShow();
          returned = true;
        });
        std::this_thread::sleep_for(100ms);  // no event is processed: the loop has been left
        const bool waited = !returned;
        BeginShutdown();
        for (int i = 0; i < 200 && !returned; ++i) std::this_thread::sleep_for(5ms);
        const bool stopped = returned;
        if (!stopped) {
          std::fprintf(stderr, "kept waiting\n");
          std::_Exit(1);
        }
        worker.join();
        RunUntil([] { return false; }, [] {}, 50ms);  // the posted work, if it were still done
        std::fprintf(stderr, "%s, stopped, layouts %d\n", waited ? "waited" : "did not wait",
                     window.layouts.load());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "waited, stopped, layouts 0");
}

}  // namespace
}  // namespace pixavue
