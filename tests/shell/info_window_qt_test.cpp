// The Image Information window on Qt's offscreen platform, driven by its control ids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/operations.h"
#include "core/picture.h"
#include "platform/control_ids_qt.h"
#include "settings/settings.h"
#include "shell/info_window_qt.h"
#include "support/test_support.h"
#include "support/qt_application.h"

namespace pixavue {
namespace {

// Fixture giving each test a new InfoWindow over a reset global picture and an empty operation
// list; TearDown destroys the window first, then clears the shared state, the reverse of SetUp's
// order.
class InfoWindowTest : public test::PixavueTest {
 protected:
  // Qt widgets need a QApplication to exist before any of them is constructed, so one is ensured
  // once for the whole suite rather than per test.
  static void SetUpTestSuite() {
    test::EnsureQtApplication();
  }
  // The picture and the list are reset before the window is built, so the new window starts from
  // an empty list and a blank picture rather than what an earlier test left.
  void SetUp() override {
    PixavueTest::SetUp();
    g_picture = Picture{};
    ClearOperationList();
    window_ = std::make_unique<InfoWindow>();
  }
  void TearDown() override {
    window_.reset();
    ClearOperationList();
    g_picture = Picture{};
    PixavueTest::TearDown();
  }
  // Finds a child by control id and also checks its "controlId" property matches; on a miss it
  // records a non-fatal failure and returns nullptr, so a caller that dereferences the result must
  // ASSERT_NE first, as the note and Hide checks do.
  template <class T>
  T* Control(int id) {
    T* control = FindControl<T>(window_.get(), id);
    EXPECT_NE(control, nullptr) << "control " << id;
    if (control) {
      EXPECT_EQ(control->property("controlId").toInt(), id);
    }
    return control;
  }
  // Returns "<missing>" for an absent label so the comparison fails with readable text instead of
  // dereferencing null.
  QString Text(int id) {
    QLabel* label = Control<QLabel>(id);
    return label ? label->text() : QString("<missing>");
  }
  // Item texts top to bottom; a missing list yields an empty result, which WaitForLines(0) would
  // treat as success.
  QStringList Lines() {
    QStringList lines;
    QListWidget* list = Control<QListWidget>(InfoWindow::kOperations);
    for (int i = 0; list && i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  // Lets queued notices of the operations list arrive until the list shows `count` lines.
  bool WaitForLines(int count) {
    // qWaitFor keeps processing events while it polls, which is what delivers the queued notices;
    // false after 5000 ms without the count.
    return QTest::qWaitFor([&] { return Lines().size() == count; }, 5000);
  }
  // Fills the picture fields a load would; the display resolution doubles the width, so 100 x 100
  // gives "200 x 100". The note field is left untouched.
  static void SetInfo(const char* file, int32_t w, int32_t h) {
    g_picture.loadName.Set(file);
    CopyText(g_picture.info.fileName, file);
    CopyText(g_picture.info.format, "GIF87a, not interlaced");
    SetText(g_picture.info.resolution, "%d x %d", w, h);
    SetText(g_picture.info.displayResolution, "%d x %d", 2 * w, h);
    CopyText(g_picture.info.colors, "Got all 16 colors.");
    g_picture.width = w;
    g_picture.height = h;
  }

  std::unique_ptr<InfoWindow> window_;
};

TEST_F(InfoWindowTest, ControlsCarryTheirIdsAndLabels) {
  EXPECT_EQ(window_->windowTitle(), "Pixavue Image Information");
  EXPECT_TRUE(window_->isHidden());  // created hidden
  const std::pair<int, const char*> labels[] = {
      {InfoWindow::kFileNameLabel, "Filename:"},   {InfoWindow::kFormatLabel, "Format:"},
      {InfoWindow::kResolutionLabel, "Resolution:"}, {InfoWindow::kDisplayResLabel, "Display Res:"},
      {InfoWindow::kDistScaleLabel, "Dist. & Scale:"}, {InfoWindow::kColorsLabel, "Colors:"}};
  // Each caption label must carry exactly its text, colon included.
  for (const auto& [id, text] : labels) EXPECT_EQ(Text(id), text) << id;
  for (int id : {InfoWindow::kFileName, InfoWindow::kFormat, InfoWindow::kResolution,
                 InfoWindow::kDisplayRes, InfoWindow::kDistScale, InfoWindow::kColors})
    Control<QLabel>(id);
  QLineEdit* note = Control<QLineEdit>(InfoWindow::kNote);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isReadOnly());
  // 155 is the note's character limit as the window sets it.
  EXPECT_EQ(note->maxLength(), 155);
  QPushButton* hide = Control<QPushButton>(InfoWindow::kHide);
  ASSERT_NE(hide, nullptr);
  EXPECT_EQ(hide->text(), "Hide");
  Control<QListWidget>(InfoWindow::kOperations);
}

// A 100 x 100 picture refreshed at 200 x 100 must read " 1.00,  2.00"; the same picture size
// refreshed at its own size reads " 0.00,  1.00", and a 0 x 0 refresh leaves the field empty.
TEST_F(InfoWindowTest, RefreshShowsThePictureTexts) {
  SetInfo("/home/me/pics/photo.gif", 100, 100);
  window_->Refresh(200, 100);
  // Only the last path component is shown, not the whole load path.
  EXPECT_EQ(Text(InfoWindow::kFileName), "photo.gif");
  EXPECT_EQ(Text(InfoWindow::kFormat), "GIF87a, not interlaced");
  EXPECT_EQ(Text(InfoWindow::kResolution), "100 x 100");
  EXPECT_EQ(Text(InfoWindow::kDisplayRes), "200 x 100");
  EXPECT_EQ(Text(InfoWindow::kDistScale), " 1.00,  2.00");
  EXPECT_EQ(Text(InfoWindow::kColors), "Got all 16 colors.");

  // A later refresh re-reads everything.
  SetInfo("Internal Image", 320, 200);
  // An empty format must clear the label, not keep the previous "GIF87a" text.
  CopyText(g_picture.info.format, "");
  window_->Refresh(320, 200);
  EXPECT_EQ(Text(InfoWindow::kFileName), "Internal Image");
  EXPECT_EQ(Text(InfoWindow::kFormat), "");
  EXPECT_EQ(Text(InfoWindow::kDistScale), " 0.00,  1.00");
  window_->Refresh(0, 0);
  EXPECT_EQ(Text(InfoWindow::kDistScale), "");
}

TEST_F(InfoWindowTest, NonAsciiNamesShowAsUtf8) {
  // The name is UTF-8 bytes in a char buffer.
  SetInfo("/home/me/Bilder/\xC3\x86r\xC3\xB8 \xE2\x98\x80.gif", 10, 10);  // "Ærø ☀.gif"
  window_->Refresh(10, 10);
  EXPECT_EQ(Text(InfoWindow::kFileName), QString::fromUtf8("\xC3\x86r\xC3\xB8 \xE2\x98\x80.gif"));
  // Nine UTF-16 units: Æ, r, ø, space, ☀ (a single unit) and ".gif"; reading the 13 bytes as
  // Latin-1 would give 13 characters instead.
  EXPECT_EQ(Text(InfoWindow::kFileName).size(), 9);
}

TEST_F(InfoWindowTest, NoteFieldShownOnlyWithANote) {
  QLineEdit* note = Control<QLineEdit>(InfoWindow::kNote);
  ASSERT_NE(note, nullptr);
  SetInfo("/a/b.gif", 10, 10);
  window_->Refresh(10, 10);
  EXPECT_TRUE(note->isHidden());

  CopyText(g_picture.info.note, "GIF file ended early, the rest of the picture is black");
  window_->Refresh(10, 10);
  EXPECT_FALSE(note->isHidden());
  EXPECT_EQ(note->text(), "GIF file ended early, the rest of the picture is black");

  // Zeroing the first byte makes the note an empty C string, which must hide the field again on
  // the next refresh.
  g_picture.info.note[0] = 0;  // the next load produced no note
  window_->Refresh(10, 10);
  EXPECT_TRUE(note->isHidden());
}

// List updates reach the window asynchronously, so every comparison waits for the expected count
// first; after a clear, the next add starts a new list of one.
TEST_F(InfoWindowTest, OperationsListFollowsAddAndClear) {
  AddOperation("Flipped vertically");
  AddOperation("Image Doubled");
  ASSERT_TRUE(WaitForLines(2));
  EXPECT_EQ(Lines(), (QStringList{"Flipped vertically", "Image Doubled"}));
  AddOperation("Saved Image");
  ASSERT_TRUE(WaitForLines(3));
  EXPECT_EQ(Lines().last(), "Saved Image");
  ClearOperationList();
  ASSERT_TRUE(WaitForLines(0));
  AddOperation("Zoomed In");
  ASSERT_TRUE(WaitForLines(1));
  EXPECT_EQ(Lines(), QStringList{"Zoomed In"});
}

TEST_F(InfoWindowTest, OperationsFromAnotherThreadArriveInOrder) {
  // The clear and all 200 adds happen off the GUI thread; joining before waiting means every
  // notice is already queued.
  std::thread worker([] {
    ClearOperationList();
    for (int i = 0; i < 200; ++i) AddOperation("step " + std::to_string(i));
  });
  worker.join();
  ASSERT_TRUE(WaitForLines(200));
  const QStringList lines = Lines();
  // Each line must match its index, so notices must neither be dropped nor reordered.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(lines[i], QString("step %1").arg(i));
}

TEST_F(InfoWindowTest, WindowCanGoWhileAnotherThreadAddsLines) {
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    // The stop flag limits how long the worker keeps adding, up to 20000 lines, once the window is
    // gone.
    for (int i = 0; i < 20000 && !stop; ++i) AddOperation("busy");
  });
  QTest::qWait(20);
  window_.reset();  // notices in flight must not reach the destroyed window
  QTest::qWait(20);
  stop = true;
  worker.join();
  // Flushes notices still queued for the old window before a new one exists.
  QCoreApplication::processEvents();
  window_ = std::make_unique<InfoWindow>();  // a new window shows the whole list at once
  // The new window must show every line present in the list at its creation.
  EXPECT_EQ(Lines().size(), static_cast<int>(OperationList().size()));
}

TEST_F(InfoWindowTest, HideClearsTheOptionAndHandsTheFocusBack) {
  // Hiding must also emit hideRequested exactly once, counted by the spy.
  QSignalSpy hidden(window_.get(), &InfoWindow::hideRequested);
  window_->ShowAndActivate();
  EXPECT_EQ(SettingsSnapshot()->showInfoOnStartup, 1);
  // Waiting for exposure makes sure the window is mapped before the button is clicked.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTest::mouseClick(Control<QPushButton>(InfoWindow::kHide), Qt::LeftButton);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(SettingsSnapshot()->showInfoOnStartup, 0);
  EXPECT_EQ(hidden.count(), 1);
}

TEST_F(InfoWindowTest, FollowsTheMainWindowAndTheOption) {
  window_->ShowAndActivate();
  // Following a minimised main window hides this one without turning the option off.
  window_->FollowMainWindow(true);  // minimised
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(SettingsSnapshot()->showInfoOnStartup, 1);
  window_->FollowMainWindow(false);  // restored: the option is on
  EXPECT_TRUE(window_->isVisible());

  // close() hides the window but, unlike Hide, leaves showInfoOnStartup at 1.
  window_->close();  // the program's own close only hides
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(SettingsSnapshot()->showInfoOnStartup, 1);

  // With the option off, a restored main window does not bring this window back.
  ChangeSettings([&](Settings& s) { s.showInfoOnStartup = 0; });
  window_->FollowMainWindow(false);
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(InfoWindowTest, HelpKeyAsksForItsPanel) {
  QSignalSpy help(window_.get(), &InfoWindow::helpRequested);
  window_->ShowAndActivate();
  // F1 must emit helpRequested with 984 whether the window or the list has focus; F2 emits
  // nothing, hence a count of two.
  QTest::keyClick(window_.get(), Qt::Key_F1);
  // From the list too: the key is not the list's.
  QTest::keyClick(Control<QListWidget>(InfoWindow::kOperations), Qt::Key_F1);
  QTest::keyClick(window_.get(), Qt::Key_F2);
  ASSERT_EQ(help.count(), 2);
  EXPECT_EQ(help[0][0].toInt(), 984);
  EXPECT_EQ(help[1][0].toInt(), 984);
}

}  // namespace
}  // namespace pixavue
