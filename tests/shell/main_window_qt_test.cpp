// The main window on Qt's offscreen platform, driven as a user drives it: keys, mouse, menus,
// drops, and every command through the real dispatcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <memory>
#include <set>
#include <tuple>

#include "browse/open_file_dialog_qt.h"
#include "browse/slide_show.h"
#include "color/display_palette.h"
#include "core/app_paths.h"
#include "core/operations.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/control_ids_qt.h"
#include "platform/platform_qt.h"
#include "print/print_dialog_qt.h"
#include "settings/settings.h"
#include "core/memory.h"
#include "settings/settings_file.h"
#include "formats/jpeg_writer.h"
#include "shell/commands.h"
#include "shell/display.h"
#include "shell/help_qt.h"
#include "shell/info_window_qt.h"
#include "shell/key_tables.h"
#include "shell/loader.h"
#include "shell/main_window_qt.h"
#include "shell/menus_qt.h"
#include "support/test_support.h"
#include "support/qt_application.h"
#include "transform/file_icon.h"

namespace pixavue {
namespace {

// Processes events until `done` holds or `ms` have passed.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A width x height picture with 16 colours in stripes.
void SetPicture(int32_t width, int32_t height) {
  std::lock_guard lock(PictureMutex());
  Picture& pic = g_picture;
  pic.width = width;
  pic.height = height;
  pic.colorCount = 16;
  pic.pixels.Reset();
  ASSERT_EQ(CheckSwapperSpace(pic.pixels, static_cast<size_t>(width) * height), 0);
  for (int32_t i = 0; i < width * height; ++i) pic.pixels[i] = static_cast<uint8_t>((i % width) % 16);
  for (int i = 0; i < 16; ++i) {
    pic.red[i] = static_cast<uint8_t>(i * 16);
    pic.green[i] = static_cast<uint8_t>(255 - i * 16);
    pic.blue[i] = static_cast<uint8_t>(100 + i);
  }
  pic.loadName.Set("/pics/test.gif");
}

std::array<int32_t, 4> Corners(const SelectionRect& s) { return {s.x1, s.y1, s.x2, s.y2}; }

// A binary PGM of width x height.
void WritePgm(const std::string& path, int width, int height) {
  std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int i = 0; i < width * height; ++i) bytes += static_cast<char>((i * 37) & 255);
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::EnsureQtApplication();
  }
  void SetUp() override {
    PublishSettings(Settings{});
    PublishSlideShowOptions(SlideShowOptions{});
    g_warnings = true;
    g_loadCancel = false;
    g_selection = SelectionRect{};
    g_zoom = ZoomBackup{};
    platform_.SetMessageHook([this](const MessageRequest& r) {
      messages_.push_back(r);
      if (getenv("DBG")) fprintf(stderr, "MSG %s: %s\n", r.title.c_str(), r.text.c_str());
      return r.defaultAnswer;
    });
    SetPlatform(&platform_);
    ClearOperationList();
    // A palette snapshot exists: no first-start question.
    g_paths.settings = paths_.File("Pixavue.ini");
    g_paths.palette = paths_.File("Pixavue.pal");
    g_paths.ditherTable = paths_.File("Pixavue.dth");
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(test::WriteFileBytes(g_paths.palette, palette));
  }
  void TearDown() override {
    // Workers that drive the window end before it goes (they wait for this thread's events).
    for (ThreadSlot* slot : {&g_slidePlayerSlot, &g_scriptSlot, &g_pipeSlot}) {
      slot->RequestStop();
      slot->Resume();
    }
    SlideShowAdvance().Post();
    WaitFor([] { return !g_slidePlayerSlot.Busy() && !g_scriptSlot.Busy() && !g_pipeSlot.Busy(); });
    g_loadSlot.Wait(std::chrono::seconds(10));
    g_systemColorSlot.Wait(std::chrono::seconds(10));
    window_.reset();
    SetPlatform(nullptr);
  }
  MainWindow& Window() {
    if (!window_) {
      window_ = std::make_unique<MainWindow>(&platform_);
      window_->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
      messages_.clear();
    }
    return *window_;
  }
  std::string LastOperation() {
    auto ops = OperationList();
    return ops.empty() ? std::string() : ops.back();
  }
  // Presses a key on the client as the keyboard delivers it.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, quint32 scanCode = 0,
           const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
    QApplication::sendEvent(Window().client(), &press);
    QCoreApplication::processEvents();
  }
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* c = Window().client();
    QMouseEvent e(type, QPointF(at), QPointF(c->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
  }

  test::ScratchDir paths_;
  QtPlatform platform_;
  std::vector<MessageRequest> messages_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, StartsWithTheBuiltInPictureAtItsOwnSize) {
  MainWindow& window = Window();
  EXPECT_EQ(window.windowTitle(), QString("Pixavue V1.22a"));
  EXPECT_EQ(window.objectName(), QString("Viewer"));
  EXPECT_EQ(window.displaySize(), QSize(320, 200));
  EXPECT_STREQ(g_picture.info.displayResolution, "320 x 200");
}

TEST_F(MainWindowTest, KeepAspectModeScalesIntoTheClientAndCentres) {
  MainWindow& window = Window();
  window.resize(240, 240);
  ASSERT_TRUE(WaitFor([&] { return window.client()->size() == QSize(240, 240); }));
  window.RebuildDisplay();
  EXPECT_EQ(window.displaySize(), QSize(240, 150));
  EXPECT_EQ(window.displayOffset(), QPoint(0, 45));
  // The centred picture has black bars above and below.
  QImage shot = window.client()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(120, 5), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(120, 235), QColor(Qt::black));
  // The information window follows every rebuild.
  EXPECT_EQ(FindControl<QLabel>(window.infoWindow(), InfoWindow::kDisplayRes)->text(),
            QString("240 x 150"));
}

TEST_F(MainWindowTest, LayoutAndShowFitsTheWindowToThePicture) {
  MainWindow& window = Window();
  window.resize(500, 400);
  window.LayoutAndShow();
  EXPECT_EQ(window.client()->size(), QSize(320, 200));
  EXPECT_EQ(window.displaySize(), QSize(320, 200));
  EXPECT_FALSE(g_loading);
  EXPECT_FALSE(g_redrawBusy);
}

// A picture whose window would be smaller than the smallest client keeps the size the fitting
// rules give it, centred on black in the larger client; the information window, "Current
// Displayed Size" and every later rebuild of the same client use that size.
TEST_F(MainWindowTest, SmallPicturesKeepTheirSizeCentredOnBlack) {
  struct Case {
    int mode;
    int w, h;
  };
  for (const Case& c : {Case{603, 32, 32}, Case{604, 32, 32}, Case{604, 20, 300}, Case{603, 2, 2}}) {
    const std::string name = std::to_string(c.mode) + ": " + std::to_string(c.w) + " x " +
                             std::to_string(c.h);
    MainWindow& window = Window();
    window.setSizingMode(c.mode);
    SetPicture(c.w, c.h);
    window.LayoutAndShow();
    const QSize client = window.client()->size();
    EXPECT_EQ(client.width(), std::max(c.w, int{MainWindow::kMinClientWidth})) << name;
    EXPECT_EQ(client.height(), std::max(c.h, int{MainWindow::kMinClientHeight})) << name;
    EXPECT_EQ(window.displaySize(), QSize(c.w, c.h)) << name;
    const int x = CentringOffset(client.width(), c.w);
    const int y = client.height() - CentringOffset(client.height(), c.h) - c.h;
    EXPECT_EQ(window.displayOffset(), QPoint(x, y)) << name;
    QImage shot = window.client()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(x - 1, y), QColor(Qt::black)) << name;
    EXPECT_EQ(shot.pixelColor(x + c.w, y + c.h - 1), QColor(Qt::black)) << name;
    EXPECT_NE(shot.pixelColor(x + c.w - 1, y), QColor(Qt::black)) << name;  // colour 15 of 16
    const QString size = QString("%1 x %2").arg(c.w).arg(c.h);
    EXPECT_EQ(FindControl<QLabel>(window.infoWindow(), InfoWindow::kDisplayRes)->text(), size)
        << name;
    EXPECT_EQ(FindControl<QLabel>(window.infoWindow(), InfoWindow::kDistScale)->text(),
              QString(" 0.00,  1.00"))
        << name;
    // A rebuild of the same client (a colour command, a resize event) keeps the size, and
    // "Current Displayed Size" leaves the picture as it is.
    window.RebuildDisplay();
    EXPECT_EQ(window.displaySize(), QSize(c.w, c.h)) << name;
    ClearOperationList();
    window.Dispatch(1013);
    EXPECT_EQ(LastOperation(), "Image fits current screen") << name;
    EXPECT_EQ(g_picture.width, c.w) << name;
    EXPECT_EQ(g_picture.height, c.h) << name;
  }
}

TEST_F(MainWindowTest, SavedPositionBringsTheWindowBackToTheSameTopEdge) {
  test::ScratchDir dir;
  g_paths.settings = dir.File("Pixavue.ini");
  ASSERT_EQ(LoadSettings(g_paths.settings, 1), 0);
  {
    MainWindow window(&platform_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.RestoreWindowPositions();  // never saved: centred
    QRect screen = window.screen()->geometry();
    EXPECT_EQ(window.frameGeometry().center().x(), screen.center().x());
    window.move(50, 60);
    window.Dispatch(1002);
  }
  MainWindow again(&platform_);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  again.RestoreWindowPositions();
  EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(50, 60));
}

// ---- Menus ---------------------------------------------------------------------------------

struct Entry {
  QString text;
  int id;
  bool enabled, submenu;
  bool operator==(const Entry&) const = default;
};

void Flatten(QMenu* menu, std::vector<Entry>& out, int skip = 0) {
  const QList<QAction*> actions = menu->actions();
  for (int i = skip; i < actions.size(); ++i) {
    QAction* a = actions[i];
    out.push_back({a->isSeparator() ? QString("-") : a->text(), a->property("commandId").toInt(),
                   a->isEnabled(), a->menu() != nullptr});
    if (a->menu()) Flatten(a->menu(), out);
  }
}

TEST_F(MainWindowTest, PopupAndSystemMenuOfferTheSameItems) {
  ProgramMenus* menus = Window().menus();
  auto compare = [&] {
    std::vector<Entry> popup, system;
    Flatten(menus->popupMenu(), popup);
    Flatten(menus->systemMenu(), system, 6);  // the standard items and the separator after them
    ASSERT_GE(popup.size(), 3u);
    EXPECT_EQ(popup[1].id, 109);  // "Quit\tAlt+F4" is in the pop-up menu only
    popup.erase(popup.begin() + 1);
    EXPECT_EQ(popup, system);
  };
  compare();
  EXPECT_EQ(ProgramMenus::FindAction(menus->popupMenu(), 101)->text(), QString("&Open\tCtrl+O"));
  EXPECT_EQ(ProgramMenus::FindAction(menus->systemMenu(), 109), nullptr);

  // States reach both menus: the zoomed state adds "Zoom Out" at the end of "Manipulations".
  Window().SetMenuState(0);
  QAction* zoomOut = ProgramMenus::FindAction(menus->popupMenu(), 1036);
  ASSERT_NE(zoomOut, nullptr);
  EXPECT_EQ(zoomOut->text(), QString("&Zoom Out\t Alt+Z"));
  QMenu* manipulations = ProgramMenus::FindAction(menus->popupMenu(), 952)->menu();
  EXPECT_EQ(manipulations->actions().back(), zoomOut);
  EXPECT_FALSE(ProgramMenus::FindAction(menus->systemMenu(), 999)->isEnabled());
  compare();
  Window().SetMenuState(1);
  EXPECT_EQ(ProgramMenus::FindAction(menus->systemMenu(), 1036), nullptr);
  Window().SetMenuState(6);
  Window().SetMenuState(7);
  EXPECT_EQ(ProgramMenus::FindAction(menus->systemMenu(), 986)->text(), QString("Restart SlideShow"));
  compare();
  Window().SetMenuState(9);
  EXPECT_EQ(ProgramMenus::FindAction(menus->popupMenu(), 987), nullptr);
}

TEST_F(MainWindowTest, RightClickOpensThePopupWithOptionsUnderThePointer) {
  MainWindow& window = Window();
  QRect screen = window.screen()->availableGeometry();
  window.move(screen.center() - QPoint(160, 100));
  ASSERT_TRUE(WaitFor([&] { return window.pos() == screen.center() - QPoint(160, 100); }, 2000));
  const QPoint at(150, 100);
  Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  QMenu* popup = window.menus()->popupMenu();
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }, 2000));
  QAction* options = ProgramMenus::FindAction(popup, 100);
  const QRect item = popup->actionGeometry(options).translated(popup->pos());
  EXPECT_TRUE(item.contains(window.client()->mapToGlobal(at)))
      << item.x() << "," << item.y() << " " << item.width() << "x" << item.height();
  popup->hide();

  // Near the screen's corner the menu stays on the screen.
  window.OpenPopupMenu(screen.bottomRight());
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }, 2000));
  EXPECT_TRUE(screen.contains(popup->geometry())) << popup->geometry().x() << "," << popup->geometry().y();
  popup->hide();
}

TEST_F(MainWindowTest, SystemMenuOpensFromThePictureCornerAndTheMenuKey) {
  MainWindow& window = Window();
  QMenu* system = window.menus()->systemMenu();
  // A click in the picture's top-left 16 x 16 corner opens the system menu and keeps the
  // selection there was.
  g_selection = SelectionRect{40, 40, 80, 80};
  Mouse(QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(system->isVisible());
  Mouse(QEvent::MouseButtonRelease, QPoint(4, 4), Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(WaitFor([&] { return system->isVisible(); }, 2000));
  EXPECT_FALSE(window.client()->banding());
  EXPECT_EQ(Corners(g_selection), (Corners({40, 40, 80, 80})));
  system->hide();
  // A drag that starts there draws a rubber band like anywhere else.
  Mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(45, 35), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(window.client()->banding());
  EXPECT_EQ(platform_.StatusTitle(), "41 X 31");
  Mouse(QEvent::MouseButtonRelease, QPoint(45, 35), Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(system->isVisible());
  EXPECT_EQ(Corners(g_selection), (Corners({5, 199 - 35, 45, 199 - 5})));
  Key(Qt::Key_Menu);
  EXPECT_TRUE(WaitFor([&] { return system->isVisible(); }, 2000));
  system->hide();
}

TEST_F(MainWindowTest, F1OnAHighlightedItemOpensItsHelpPanel) {
  MainWindow& window = Window();
  QMenu* popup = window.menus()->popupMenu();
  popup->popup(QPoint(100, 100));
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }, 2000));
  popup->setActiveAction(ProgramMenus::FindAction(popup, 984));
  QTest::keyClick(popup, Qt::Key_F1);
  EXPECT_TRUE(window.helpWindow()->isVisible());
  EXPECT_EQ(window.helpWindow()->currentPanel(), 984);
  popup->hide();
}

// Escape closes the help window that the main window opened (one shortcut, not two that
// would make Qt treat the key as ambiguous).
TEST_F(MainWindowTest, EscapeClosesTheHelpWindow) {
  MainWindow& window = Window();
  window.Dispatch(kCmdHelpContents);
  HelpWindow* help = window.helpWindow();
  ASSERT_TRUE(help->isVisible());
  QApplication::setActiveWindow(help);
  ASSERT_TRUE(QTest::qWaitForWindowActive(help));
  QTest::keyClick(help->browser(), Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
}

// The Open File dialog's key table binds its own "N" and "P" buttons.
TEST_F(MainWindowTest, OpenFileDialogKeysBindItsButtons) {
  const KeyTable* table = FindKeyTable(DefaultKeyTables(), 5);
  ASSERT_NE(table, nullptr);
  int buttons = 0;
  for (const KeyBinding& b : table->bindings) {
    if (b.commandId == kCmdOpenDialogMinimise) continue;  // the space bar: handled by the dialog
    auto* button = FindControl<QPushButton>(Window().openFileDialog(), b.commandId);
    ASSERT_NE(button, nullptr) << b.keys;
    EXPECT_EQ(button->text(), b.keys == "Ctrl+N" ? QString("N") : QString("P")) << b.keys;
    ++buttons;
  }
  EXPECT_EQ(buttons, 2);
}

// Every row whose command needs a window has its handler there, and no handler lacks a row.
TEST(WindowCommands, OneHandlerForEveryRowThatNeedsAWindow) {
  std::set<int> rows, handlers;
  for (const CommandSpec& row : CommandTable())
    if (row.run == OnWindow) rows.insert(row.id);
  for (const WindowCommand& command : WindowCommands())
    EXPECT_TRUE(handlers.insert(command.id).second) << command.id;
  EXPECT_EQ(rows, handlers);
}

// ---- Keys ----------------------------------------------------------------------------------

TEST(MatchKey, LettersDigitsPlusAndTheTablesDiffer) {
  const auto& tables = DefaultKeyTables();
  const KeyTable& normal = *FindKeyTable(tables, 1);
  const KeyTable& saving = *FindKeyTable(tables, 4);
  struct Case {
    const KeyTable* table;
    int key;
    Qt::KeyboardModifiers mods;
    quint32 scan;
    int expect;
  };
  const Case cases[] = {
      {&normal, Qt::Key_O, Qt::NoModifier, 0, 101},
      {&normal, Qt::Key_O, Qt::ShiftModifier, 0, 101},  // letters with and without Shift
      {&normal, Qt::Key_O, Qt::ControlModifier, 0, 101},
      {&normal, Qt::Key_R, Qt::ControlModifier, 0, 957},
      {&normal, Qt::Key_R, Qt::AltModifier, 0, 958},
      {&normal, Qt::Key_2, Qt::NoModifier, 0, 1028},
      {&normal, Qt::Key_2, Qt::ShiftModifier, 0, 1029},
      {&normal, Qt::Key_At, Qt::ShiftModifier, 11, 1029},     // Shift+2 on an X11 keyboard
      {&normal, Qt::Key_At, Qt::ShiftModifier, 0, 1029},      // ... US layout without key code
      {&normal, Qt::Key_QuoteDbl, Qt::ShiftModifier, 0, 1029},  // ... German layout
      {&normal, Qt::Key_Dollar, Qt::ShiftModifier, 13, 1033},
      {&normal, Qt::Key_NumberSign, Qt::ShiftModifier, 12, 1031},
      {&normal, Qt::Key_3, Qt::KeypadModifier, 0, 1030},
      {&normal, Qt::Key_Plus, Qt::NoModifier, 0, 964},
      {&normal, Qt::Key_Plus, Qt::ShiftModifier, 0, 964},
      {&saving, Qt::Key_Plus, Qt::NoModifier, 0, 0},          // only Shift with + while saving
      {&saving, Qt::Key_Plus, Qt::ShiftModifier, 0, 964},
      {&normal, Qt::Key_Minus, Qt::NoModifier, 0, 965},
      {&normal, Qt::Key_Insert, Qt::ControlModifier, 0, 994},
      {&normal, Qt::Key_Insert, Qt::ShiftModifier, 0, 995},
      {&normal, Qt::Key_Space, Qt::NoModifier, 0, kMinimiseWindow},
      {&normal, Qt::Key_F4, Qt::AltModifier, 0, 109},
      {&saving, Qt::Key_F4, Qt::AltModifier, 0, 0},
      {&saving, Qt::Key_F10, Qt::NoModifier, 0, 109},
      {&saving, Qt::Key_S, Qt::NoModifier, 0, 0},
      {&normal, Qt::Key_S, Qt::NoModifier, 0, 950},
      {&normal, Qt::Key_Q, Qt::NoModifier, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchKey(*c.table, c.key, c.mods, c.scan), c.expect)
        << QKeySequence(c.key | c.mods).toString().toStdString() << " in table " << c.table->number;
}

TEST_F(MainWindowTest, KeyTablesFollowTheMenuStates) {
  MainWindow& window = Window();
  EXPECT_EQ(window.keyTable(), 1);
  window.SetMenuState(4);  // busy: Image Info is gone, help stays
  EXPECT_EQ(window.keyTable(), 3);
  Key(Qt::Key_I);
  EXPECT_FALSE(window.infoWindow()->isVisible());
  EXPECT_FALSE(ProgramMenus::FindAction(window.menus()->popupMenu(), 984)->isEnabled());
  Key(Qt::Key_K);
  EXPECT_TRUE(window.helpWindow()->isVisible());
  EXPECT_EQ(window.helpWindow()->currentPanel(), 604);
  window.SetMenuState(5);
  Key(Qt::Key_I);
  EXPECT_TRUE(window.infoWindow()->isVisible());
  EXPECT_EQ(SettingsSnapshot()->showInfoOnStartup, 1);

  // While a save runs: S does nothing, the title says so.
  window.SetMenuState(2);
  EXPECT_EQ(window.keyTable(), 4);
  EXPECT_TRUE(window.windowTitle().startsWith(MainWindow::kSavingPrefix));
  Key(Qt::Key_S);
  EXPECT_TRUE(messages_.empty());
  window.SetMenuState(3);
  EXPECT_FALSE(window.windowTitle().startsWith(MainWindow::kSavingPrefix));

  // A script takes every key away.
  window.SetMenuState(14);
  EXPECT_EQ(window.keyTable(), 0);
  SetPicture(10, 10);
  Key(Qt::Key_2);
  EXPECT_EQ(g_picture.width, 10);
  window.SetMenuState(15);
  Key(Qt::Key_2);
  EXPECT_EQ(g_picture.width, 20);
  EXPECT_EQ(LastOperation(), "Image Doubled");
}

// ---- Commands through the dispatcher -------------------------------------------------------

TEST_F(MainWindowTest, GeometryCommandsResizeAndLog) {
  struct Case {
    int id;
    int w, h;
    const char* log;
  };
  const Case cases[] = {
      {1028, 60, 40, "Image Doubled"},
      {963, 60, 40, "Image Doubled"},
      {1029, 15, 10, "Image Halved"},
      {1030, 90, 60, "Image Tripled"},
      {1031, 10, 6, "Image Resized One Third"},
      {1032, 120, 80, "Image Times 4"},
      {1033, 7, 5, "Image Resized One Fourth"},
      {964, 33, 22, "Image Resized +10%"},
      {965, 27, 18, "Image Resized -10%"},
      {981, 640, 426, "Image fits a 640 x 480 screen"},
      {982, 800, 533, "Image fits a 800 x 600 screen"},
      {983, 1024, 682, "Image fits a 1024 x 768 screen"},
      // Shown at its own size, centred in the smallest client (200 x 80).
      {1013, 30, 20, "Image fits current screen"},
      {957, 20, 30, "Rotated CWise"},
      {958, 20, 30, "Rotated CCWise"},
      {954, 30, 20, "Flipped vertically"},
      {955, 30, 20, "Flipped horizontally"},
      // A frame of 2 pixels in colour 15 round the stripes: regular auto-crop cuts it off.
      {970, 26, 16, "Regular Auto-cropping"},
  };
  MainWindow& window = Window();
  for (const Case& c : cases) {
    SetPicture(30, 20);
    if (c.id == 970) {
      for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x)
          if (x < 2 || x >= 28 || y < 2 || y >= 18) g_picture.pixels[y * 30 + x] = 15;
    }
    window.LayoutAndShow();
    ClearOperationList();
    window.Dispatch(c.id);
    EXPECT_EQ(g_picture.width, c.w) << c.id;
    EXPECT_EQ(g_picture.height, c.h) << c.id;
    EXPECT_EQ(LastOperation(), c.log) << c.id;
    EXPECT_EQ(OperationList().size(), 1u) << c.id;
  }
}

TEST_F(MainWindowTest, FlipAndRotateMoveThePixels) {
  MainWindow& window = Window();
  SetPicture(3, 2);  // rows bottom first: 0 1 2 / 0 1 2
  g_picture.pixels[3] = 9;
  window.Dispatch(954);  // vertical flip: the top row comes first
  EXPECT_EQ(g_picture.pixels[0], 9);
  window.Dispatch(957);
  EXPECT_EQ(g_picture.width, 2);
  EXPECT_EQ(g_picture.height, 3);
  EXPECT_STREQ(g_picture.info.resolution, "2 x 3");
}

TEST_F(MainWindowTest, ColourCommandsChangeThePaletteAndLog) {
  MainWindow& window = Window();
  SetPicture(8, 8);
  window.LayoutAndShow();
  const uint8_t red1 = g_picture.red[1];
  window.Dispatch(959);
  EXPECT_EQ(g_picture.red[1], red1 + 10);
  EXPECT_EQ(LastOperation(), "Image made brighter");
  window.Dispatch(960);
  EXPECT_EQ(g_picture.red[1], red1);
  EXPECT_EQ(LastOperation(), "Image made darker");
  window.Dispatch(988);
  EXPECT_EQ(g_picture.red[1], 255 - red1);
  EXPECT_EQ(LastOperation(), "Inverted Colors");
  const size_t before = OperationList().size();
  Key(Qt::Key_G);  // grey: no line
  EXPECT_EQ(g_picture.red[1], g_picture.green[1]);
  EXPECT_EQ(OperationList().size(), before);
  // The display shows the new colours (8 x 8 drawn at its own size).
  ASSERT_EQ(window.displaySize(), QSize(8, 8));
  const QRgb shown = window.client()->bitmap().pixel(1, 0);
  EXPECT_EQ(qRed(shown), g_picture.red[g_picture.pixels[7 * 8 + 1]]);
  window.Dispatch(961);
  EXPECT_EQ(g_picture.colorCount, 2);
  EXPECT_EQ(LastOperation(), "B&W Dithered the image");
  window.Dispatch(985);
  EXPECT_EQ(LastOperation(), "Did Refresh");
  window.Dispatch(996);
  EXPECT_EQ(g_picture.colorCount, 256);
  EXPECT_EQ(LastOperation(), "System Colors, Distance");
}

TEST_F(MainWindowTest, ReduceColorsRunsItsDialog) {
  MainWindow& window = Window();
  SetPicture(16, 4);
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    FindControl<QSpinBox>(dialog, 703)->setValue(3);
    FindControl<QPushButton>(dialog, 1)->click();
  });
  window.Dispatch(967);
  EXPECT_EQ(g_picture.colorCount, 3);
  EXPECT_EQ(LastOperation(), "Reduced colors to: 3");
}

TEST_F(MainWindowTest, CommandsWithoutARectangleSayWhatIsMissing) {
  Window();
  SetPicture(30, 20);
  Key(Qt::Key_C);
  Key(Qt::Key_Z);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].title, "Cropping Error");
  EXPECT_EQ(messages_[0].text, "Need to set a cropping rectangle");
  EXPECT_EQ(messages_[1].title, "Zoom Error");
  EXPECT_EQ(g_picture.width, 30);
  EXPECT_TRUE(OperationList().empty());
}

TEST_F(MainWindowTest, ShowPipeAndScriptControlsDoNothingWhileNoneRuns) {
  MainWindow& window = Window();
  SetPicture(30, 20);
  // The controls of a show, a pipe or a script do nothing while none runs.
  for (int id : {986, 987, 1026, 1027, 1039, 1037}) {
    window.Dispatch(id);
    EXPECT_TRUE(messages_.empty()) << id;
  }
  EXPECT_EQ(g_picture.width, 30);
  EXPECT_TRUE(OperationList().empty());
}

TEST_F(MainWindowTest, AggressivePaletteTogglesWithBeepsAndSurvivesMinimising) {
  MainWindow& window = Window();
  ChangeSettings([&](Settings& s) { s.aggressivePalette = 1; });
  Key(Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(SettingsSnapshot()->aggressivePalette, 0);
  Key(Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(SettingsSnapshot()->aggressivePalette, 1);
  for (int32_t on : {1, 0}) {
    ChangeSettings([&](Settings& s) { s.aggressivePalette = on; });
    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return window.isMinimized(); }, 2000));
    EXPECT_EQ(SettingsSnapshot()->aggressivePalette, 0);
    window.showNormal();
    ASSERT_TRUE(WaitFor([&] { return !window.isMinimized(); }, 2000));
    EXPECT_EQ(SettingsSnapshot()->aggressivePalette, on);
  }
}

TEST_F(MainWindowTest, InformationWindowShowsHidesAndFollowsMinimising) {
  MainWindow& window = Window();
  window.Dispatch(984);
  InfoWindow* info = window.infoWindow();
  EXPECT_TRUE(info->isVisible());
  window.showMinimized();
  ASSERT_TRUE(WaitFor([&] { return window.isMinimized(); }, 2000));
  EXPECT_FALSE(info->isVisible());
  window.showNormal();
  ASSERT_TRUE(WaitFor([&] { return info->isVisible(); }, 2000));
  FindControl<QPushButton>(info, InfoWindow::kHide)->click();
  EXPECT_FALSE(info->isVisible());
  EXPECT_EQ(SettingsSnapshot()->showInfoOnStartup, 0);
  // Esc is the same as Hide.
  window.Dispatch(984);
  QTest::keyClick(info, Qt::Key_Escape);
  EXPECT_FALSE(info->isVisible());
}

// ---- Rubber band ---------------------------------------------------------------------------

TEST_F(MainWindowTest, RubberBandShowsItsSizeAndKeepsOnlyRealRectangles) {
  MainWindow& window = Window();  // the built-in picture, 320 x 200, at its own size
  platform_.SetStatusTitle("Pixavue V1.22a - x.gif");
  Mouse(QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(60, 50), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(platform_.StatusTitle(), "41 X 31");
  Mouse(QEvent::MouseButtonRelease, QPoint(60, 50), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - x.gif");
  // Client coordinates with the origin at the lower left, in order.
  EXPECT_EQ(g_selection.x1, 20);
  EXPECT_EQ(g_selection.x2, 60);
  EXPECT_EQ(g_selection.y1, 199 - 50);
  EXPECT_EQ(g_selection.y2, 199 - 20);
  // The outline is drawn.
  QImage shot = window.client()->grab().toImage();
  QColor edge = shot.pixelColor(20, 35);
  EXPECT_TRUE(edge == QColor(Qt::white) || edge == QColor(Qt::black));

  // Crop cuts the picture to it.
  Key(Qt::Key_C);
  EXPECT_EQ(g_picture.width, 41);
  EXPECT_EQ(g_picture.height, 31);
  EXPECT_EQ(LastOperation(), "Cropped Image");

  // Three pixels each way are a click: the selection goes; four are kept.
  for (int d : {2, 3}) {
    window.LayoutAndShow();
    const QPoint at = window.displayOffset() + QPoint(20, 5);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, at + QPoint(d, d), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at + QPoint(d, d), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(g_selection.empty(), d == 2) << d;
  }
}

TEST_F(MainWindowTest, RubberBandStaysInsideTheDrawnPicture) {
  MainWindow& window = Window();
  window.resize(400, 300);
  ASSERT_TRUE(WaitFor([&] { return window.client()->size() == QSize(400, 300); }));
  window.setSizingMode(602);  // own size, centred: offset (40, 50)
  window.RebuildDisplay();
  ASSERT_EQ(window.displayOffset(), QPoint(40, 50));
  Mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(395, 295), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(platform_.StatusTitle(), "320 X 200");
  Mouse(QEvent::MouseButtonRelease, QPoint(395, 295), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(g_selection.x1, 40);
  EXPECT_EQ(g_selection.x2, 359);
  EXPECT_EQ(g_selection.y1, 50);
  EXPECT_EQ(g_selection.y2, 249);
  // Zoom in on all of it and out again.
  Key(Qt::Key_Z);
  EXPECT_EQ(LastOperation(), "Zoomed In");
  ASSERT_TRUE(WaitFor([&] {
    return ProgramMenus::FindAction(window.menus()->popupMenu(), 1036) != nullptr;
  }, 2000));
  Key(Qt::Key_Z, Qt::AltModifier);
  EXPECT_EQ(LastOperation(), "Zoomed Out");
  EXPECT_EQ(g_picture.width, 320);
}

// ---- Drops and the Open File dialog --------------------------------------------------------

class DropTest : public MainWindowTest {
 protected:
  bool Drop(const QByteArray& uriList, bool* entered = nullptr) {
    QMimeData mime;
    mime.setData("text/uri-list", uriList);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window().client(), &enter);
    if (entered) *entered = enter.isAccepted();
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window().client(), &drop);
    return drop.isAccepted();
  }
  bool WaitForLoad(int width) {
    return WaitFor([&] {
      return !g_loadSlot.Busy() && g_picture.width == width && !g_loading;
    });
  }
};

TEST_F(DropTest, OneFileIsLoadedEvenWithANameThatIsNotAscii) {
  test::ScratchDir dir;
  const std::string path = dir.File("Bild-\xC3\xBC.pgm");
  WritePgm(path, 40, 30);
  Window();
  const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded() + "\r\n";
  ASSERT_TRUE(Drop(uri));
  ASSERT_TRUE(WaitForLoad(40));
  EXPECT_EQ(g_picture.loadName.Get(), path);
  EXPECT_EQ(CurrentFileText(), path);
  // The Open File dialog shows the same "Current File".
  EXPECT_TRUE(WaitFor([&] {
    return FindControl<QLabel>(Window().openFileDialog(), 308)->text() ==
           QString::fromStdString(path);
  }, 2000));
  EXPECT_TRUE(Window().windowTitle().endsWith(QString::fromUtf8("Bild-\xC3\xBC.pgm")));
}

TEST_F(DropTest, SeveralFilesPlayAsASlideShow) {
  test::ScratchDir dir;
  setenv("TEMP", dir.path().c_str(), 1);
  WritePgm(dir.File("a.pgm"), 24, 10);
  WritePgm(dir.File("b.pgm"), 36, 10);
  SlideShowOptions once;
  once.seconds = 0;  // timed, without a pause, no loop
  PublishSlideShowOptions(once);
  Window();
  QByteArray list = "file://" + QByteArray(dir.File("a.pgm").c_str()) + "\r\nfile://" +
                    QByteArray(dir.File("b.pgm").c_str()) + "\r\n";
  ASSERT_TRUE(Drop(list));
  // Both in the order dropped: the show ends with the second.
  EXPECT_TRUE(WaitFor([&] {
    return !g_slidePlayerSlot.Busy() && g_picture.loadName.Get() == dir.File("b.pgm");
  }));
  EXPECT_TRUE(WaitForLoad(36));
  EXPECT_EQ(CurrentFileText(), "Drag Drop SlideShow");
  unsetenv("TEMP");
  // The list file is gone once it has been read.
  int listFiles = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    listFiles += e.path().filename().string().rfind("pixvudrg", 0) == 0;
  EXPECT_EQ(listFiles, 0);
}

TEST_F(DropTest, AListThatNamesItselfPlaysOnlyThePicturesInIt) {
  test::ScratchDir dir;
  WritePgm(dir.File("c.pgm"), 28, 10);
  const std::string list = dir.File("loop.sls");
  // Its options line: timed, 0 seconds, no loop. The list itself is no picture of the show.
  const std::string text = "Pixavue SlideShow File\n2\n" + list + "\n" + dir.File("c.pgm") +
                           "\n0 1 0 0 0 504 0 0";
  ASSERT_TRUE(test::WriteFileBytes(list, std::vector<uint8_t>(text.begin(), text.end())));
  Window();
  ASSERT_TRUE(Drop(QUrl::fromLocalFile(QString::fromStdString(list)).toEncoded()));
  EXPECT_TRUE(WaitFor([&] {
    return !g_slidePlayerSlot.Busy() && g_picture.loadName.Get() == dir.File("c.pgm");
  }));
  EXPECT_TRUE(WaitForLoad(28));
  EXPECT_EQ(g_picture.loadName.Get(), dir.File("c.pgm"));
  EXPECT_EQ(SlideShowSnapshot()->seconds, 0);  // the file's options are in force
}

TEST_F(DropTest, RefusedWhileBusyAndForOtherThanLocalFiles) {
  Window().SetMenuState(4);
  bool entered = true;
  EXPECT_FALSE(Drop("file:///tmp/x.gif\r\n", &entered));
  EXPECT_FALSE(entered);
  Window().SetMenuState(5);
  EXPECT_FALSE(Drop("http://example.org/x.gif\r\n", &entered));
  EXPECT_FALSE(entered);
  EXPECT_TRUE(Drop("file:///no/such/file.gif\r\n", &entered));
  ASSERT_TRUE(WaitFor([&] { return !messages_.empty(); }, 5000));
  EXPECT_NE(messages_[0].text.find("/no/such/file.gif"), std::string::npos);
}

TEST_F(MainWindowTest, OpenFileDialogIsWiredToTheCommandsAndStates) {
  MainWindow& window = Window();
  OpenFileDialog* dialog = window.openFileDialog();
  EXPECT_FALSE(dialog->isVisible());
  Key(Qt::Key_O);
  EXPECT_TRUE(dialog->isVisible());
  // One "Current File" text, whichever side sets it.
  SetCurrentFileText("/pics/one.gif");
  EXPECT_TRUE(WaitFor([&] { return dialog->CurrentFileText() == "/pics/one.gif"; }, 2000));
  FindControl<QLineEdit>(dialog, 305)->setText("two.gif");
  EXPECT_EQ(CurrentFileText(), "two.gif");
  // The busy state takes the dialog's keys away; the load disables its buttons.
  window.SetMenuState(4);
  for (QShortcut* s : dialog->findChildren<QShortcut*>()) EXPECT_FALSE(s->isEnabled());
  window.SetMenuState(5);
  for (QShortcut* s : dialog->findChildren<QShortcut*>()) EXPECT_TRUE(s->isEnabled());
  platform_.EnableOpenButtons(false);
  EXPECT_TRUE(WaitFor([&] { return !FindControl<QPushButton>(dialog, 1)->isEnabled(); }, 2000));
  EXPECT_FALSE(FindControl<QPushButton>(dialog, 314)->isEnabled());
  platform_.EnableOpenButtons(true);
  EXPECT_TRUE(WaitFor([&] { return FindControl<QPushButton>(dialog, 313)->isEnabled(); }, 2000));
  // Cancel while a load runs sets the cancel flag (browse mode keeps the dialog open).
  ChangeSettings([&](Settings& s) { s.browseMode = 1; });
  ASSERT_TRUE(g_loadSlot.Start([](WorkerControl& c) {
    while (!c.StopRequested() && !g_loadCancel) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }));
  FindControl<QPushButton>(dialog, 2)->click();
  EXPECT_TRUE(g_loadCancel);
  EXPECT_TRUE(g_loadSlot.Wait(std::chrono::seconds(5)));
  g_loadCancel = false;
}

}  // namespace
}  // namespace pixavue

namespace pixavue {
namespace {

TEST_F(MainWindowTest, SaveRunsTheFileSaveDialogAndTheSaveWorker) {
  test::ScratchDir dir;
  MainWindow& window = Window();
  SetPicture(30, 20);
  window.LayoutAndShow();
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveOs2Bmp; });  // no sub-dialog
  const std::string target = dir.File("saved.bmp");
  bool sawDialog = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    sawDialog = dialog->objectName() == QLatin1String("500");
    FindControl<QLineEdit>(dialog, 501)->setText(QString::fromStdString(target));
    FindControl<QPushButton>(dialog, 1)->click();
  });
  Key(Qt::Key_S);
  EXPECT_TRUE(sawDialog);
  EXPECT_TRUE(WaitFor([] { return !g_saveSlot.Busy(); }));
  EXPECT_EQ(LastOperation(), "Saved Image");
  EXPECT_EQ(g_picture.loadName.Get(), target);
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - saved.bmp");
  const std::vector<uint8_t> saved = test::ReadFileBytes(target);
  ASSERT_GT(saved.size(), 300u);  // 30 x 20 at 4 bits per pixel and the header
  EXPECT_EQ(saved[0], 'B');
  EXPECT_EQ(saved[1], 'M');
  // The worker's menu states came and went: the normal keys again, no prefix in the title.
  EXPECT_TRUE(WaitFor([&] { return window.keyTable() == 1 && !window.saving(); }, 2000));

  // Cancel saves nothing.
  ClearOperationList();
  QTimer::singleShot(0, [] { FindControl<QPushButton>(QApplication::activeModalWidget(), 2)->click(); });
  window.Dispatch(950);
  EXPECT_TRUE(OperationList().empty());
}

TEST_F(MainWindowTest, FirstPaintOpensTheInformationWindowWhenAsked) {
  ChangeSettings([&](Settings& s) { s.showInfoOnStartup = 1; });
  MainWindow& window = Window();
  EXPECT_TRUE(WaitFor([&] { return window.infoWindow()->isVisible(); }, 2000));
}

TEST_F(MainWindowTest, WindowCommandsTitleBarFloatAndAbout) {
  MainWindow& window = Window();
  Key(Qt::Key_T);
  EXPECT_TRUE(window.titleBarHidden());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  Key(Qt::Key_T);
  EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
  Key(Qt::Key_F);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(ProgramMenus::FindAction(window.menus()->popupMenu(), 1042)->isChecked());
  Key(Qt::Key_F);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  window.Dispatch(602);
  QWidget* about = window.findChild<QWidget*>("1000");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(WaitFor([&] { return about->isVisible(); }, 2000));
  about->close();
}

}  // namespace
}  // namespace pixavue

namespace pixavue {
namespace {

// No memory for the display: the program ends through its close path with exit code 1 (the
// user's "Terminate Pixavue ?" answered Yes here), never from inside the display code.
TEST_F(MainWindowTest, DisplayWithoutMemoryEndsThroughTheClosePath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_swapperCheck = 1 << 16;
        SetCommittableMemoryQueryForTesting([](uint64_t& bytes) {
          bytes = 1000;
          return true;
        });
        platform_.SetMessageHook([](const MessageRequest& r) {
          return r.title == "Allocation Warning" ? kAnswerYes : r.defaultAnswer;
        });
        MainWindow& window = Window();
        SetPicture(2000, 1000);
        window.LayoutAndShow();
        std::_Exit(QApplication::exec());
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace pixavue

namespace pixavue {
namespace {

TEST_F(MainWindowTest, FsDitherRunsOnItsWorkerWithTheBusyMenus) {
  MainWindow& window = Window();
  SetPicture(40, 30);
  window.LayoutAndShow();
  window.Dispatch(101);
  ASSERT_TRUE(window.openFileDialog()->isVisible());
  window.Dispatch(997);
  EXPECT_FALSE(window.openFileDialog()->isVisible());
  EXPECT_EQ(LastOperation(), "System Colors, Dithered");
  ASSERT_TRUE(WaitFor([] { return !g_systemColorSlot.Busy(); }));
  EXPECT_EQ(g_picture.colorCount, 256);
  // States 10 and 11 came and went: the extra item is gone and the normal keys are back.
  EXPECT_TRUE(WaitFor([&] { return window.keyTable() == 1; }, 2000));
  EXPECT_EQ(ProgramMenus::FindAction(window.menus()->popupMenu(), 1019), nullptr);
  EXPECT_TRUE(ProgramMenus::FindAction(window.menus()->popupMenu(), 110)->isEnabled());
  EXPECT_TRUE(window.openFileDialog()->isVisible());
  // The display shows the snapshot colours.
  const QRgb shown = window.client()->bitmap().pixel(0, 0);
  const uint8_t index = g_picture.pixels[29 * 40];
  EXPECT_EQ(qRed(shown), g_picture.red[index]);
}

// A JPEG much larger than the screen shows a preview while it loads (an addition of ours). The
// preview is only drawn: the picture is not it, the title keeps the loading texts, the
// busy menus keep every command waiting, and the loaded picture replaces it. A cancelled load
// takes it away too: the picture that was on screen is drawn again, as it was.
TEST_F(MainWindowTest, ALargeJpegShowsAPreviewUntilItsPictureIsThere) {
  test::ScratchDir dir;
  const std::string path = dir.File("large.jpg");
  {
    // 3000 x 2000 in smooth colours; the "Slow" reduction of its 24 bits takes a while.
    std::vector<uint8_t> px(3000 * 2000);
    for (int y = 0; y < 2000; ++y)
      for (int x = 0; x < 3000; ++x) px[static_cast<size_t>(y) * 3000 + x] = static_cast<uint8_t>((x / 12 + y / 8) & 255);
    uint8_t r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) {
      r[i] = static_cast<uint8_t>(i);
      g[i] = static_cast<uint8_t>((i * 3) & 255);
      b[i] = static_cast<uint8_t>(255 - i);
    }
    ASSERT_EQ(writeJPEG(path.c_str(), px.data(), 3000, 2000, r, g, b, 256, Settings{}), 0);
  }
  MainWindow& window = Window();
  ChangeSettings([](Settings& s) { s.jpegDither = kDitherSlow; });
  // The "Files" submenu (Open, Save, ...): disabled while the load runs.
  QAction* files = ProgramMenus::FindAction(window.menus()->popupMenu(), 110);
  ASSERT_NE(files, nullptr);
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "loaded");
    const int32_t widthBefore = g_picture.width;
    SetCurrentFileText(path);
    window.Dispatch(kCmdLoad);
    ASSERT_TRUE(WaitFor([&] { return window.client()->showingPreview(); }, 60000));
    EXPECT_TRUE(g_loading);
    EXPECT_EQ(g_picture.width, widthBefore);  // the picture is not the preview
    EXPECT_EQ(platform_.StatusTitle().find("large.jpg"), std::string::npos) << platform_.StatusTitle();
    EXPECT_EQ(window.keyTable(), 3);
    EXPECT_FALSE(files->isEnabled());
    // Fitted into the client as the picture will be, aspect kept.
    const QSize shown = window.client()->bitmap().size();
    EXPECT_LE(shown.width(), window.client()->width());
    EXPECT_LE(shown.height(), window.client()->height());
    EXPECT_NEAR(shown.width() * 2000.0 / 3000.0, shown.height(), 1.0);
    if (cancel) g_loadCancel = true;
    ASSERT_TRUE(WaitFor([&] { return !g_loadSlot.Busy() && !g_loading; }, 120000));
    if (!cancel) {
      EXPECT_FALSE(window.client()->showingPreview());
    }
    if (cancel) {
      // The first round's picture stays, and the window shows it again.
      EXPECT_EQ(g_picture.width, 3000);
      EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - large.jpg");
      EXPECT_TRUE(WaitFor([&] { return !window.client()->showingPreview(); }, 10000));
    } else {
      EXPECT_EQ(g_picture.width, 3000);
      EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - large.jpg");
      EXPECT_TRUE(files->isEnabled());
    }
    g_loadCancel = false;
  }
}

}  // namespace
}  // namespace pixavue

// ---- Smoothing, the colour workbench and file icons, through the dispatcher --------------------

namespace pixavue {
namespace {

class WorkbenchTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // "FS Dither"'s question is answered Yes; every box is still recorded.
    platform_.SetMessageHook([this](const MessageRequest& r) {
      messages_.push_back(r);
      return r.title == "Duh?" ? kAnswerYes : r.defaultAnswer;
    });
  }
  void TearDown() override {
    g_smoothingSlot.Wait(std::chrono::seconds(60));
    MainWindowTest::TearDown();
  }
  static std::vector<uint8_t> Pixels() { return test::PicturePixels(); }
  static std::vector<uint8_t> Palette() { return test::PicturePalette(); }
  // The workbench's backup files in the temporary folder.
  std::vector<std::string> Backups() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path()))
      names.push_back(entry.path().filename().string());
    return names;
  }
  static void Click(QWidget* dialog, int id) {
    ASSERT_NE(dialog, nullptr);
    auto* button = FindControl<QAbstractButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The drawn bitmap shows the picture's pixels in its colours (at the picture's own size).
  void ExpectDisplayShowsPicture() {
    const QImage& shown = Window().client()->bitmap();
    ASSERT_EQ(shown.size(), QSize(g_picture.width, g_picture.height));
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const uint8_t i = g_picture.pixels[(g_picture.height - 1 - y) * g_picture.width + x];
        ASSERT_EQ(shown.pixel(x, y), qRgb(g_picture.red[i], g_picture.green[i], g_picture.blue[i]))
            << x << "," << y;
      }
  }

  test::ScratchDir temp_, cache_;
  test::ScopedEnv tempEnv_{"TEMP", temp_.path()};
  test::ScopedEnv cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
};

TEST_F(WorkbenchTest, SmoothAsksThenSmoothsOnItsWorkerAndRedraws) {
  MainWindow& window = Window();
  SetPicture(40, 30);
  window.LayoutAndShow();
  window.Dispatch(101);
  const std::vector<uint8_t> pixels = Pixels();
  const auto redAt = [](int32_t x) { return g_picture.red[g_picture.pixels[x]]; };
  ASSERT_EQ(redAt(16), 0);

  QTimer::singleShot(0, [] { Click(QApplication::activeModalWidget(), 2); });
  window.Dispatch(962);
  EXPECT_FALSE(g_smoothingSlot.Busy());
  EXPECT_TRUE(OperationList().empty());
  EXPECT_EQ(Pixels(), pixels);

  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QString("1800"));
    FindControl<QSpinBox>(dialog, 1803)->setValue(0);  // a pure 3 x 3 mean
    Click(dialog, 1);
  });
  window.Dispatch(962);
  EXPECT_FALSE(window.openFileDialog()->isVisible());  // out of the way while it runs
  ASSERT_TRUE(WaitFor([] { return !g_smoothingSlot.Busy(); }));
  EXPECT_EQ(OperationList(), std::vector<std::string>{"Smoothed Image"});
  // The stripes wrap from colour 15 to 0 every 16 columns: the mean there is a new colour.
  EXPECT_EQ(redAt(16), (240 + 0 + 16) / 3);
  EXPECT_TRUE(WaitFor([&] { return window.openFileDialog()->isVisible(); }, 2000));
  EXPECT_TRUE(WaitFor([&] { return window.keyTable() == 1; }, 2000));
  ExpectDisplayShowsPicture();
}

TEST_F(WorkbenchTest, AStoppedSmoothingKeepsTheOldPicture) {
  MainWindow& window = Window();
  SetPicture(3000, 2000);
  window.LayoutAndShow();
  const std::vector<uint8_t> pixels = Pixels(), palette = Palette();
  QTimer::singleShot(0, [] { Click(QApplication::activeModalWidget(), 1); });
  window.Dispatch(962);
  g_smoothingSlot.RequestStop();  // as the end of the program does
  ASSERT_TRUE(WaitFor([] { return !g_smoothingSlot.Busy(); }));
  EXPECT_EQ(Pixels(), pixels);
  EXPECT_EQ(Palette(), palette);
  EXPECT_EQ(g_picture.colorCount, 16);
  EXPECT_TRUE(OperationList().empty());  // nothing was smoothed
  EXPECT_TRUE(WaitFor([&] { return window.keyTable() == 1; }, 2000));
  EXPECT_EQ(window.windowTitle(), QString("Pixavue V1.22a"));
}

// Every way out of the workbench removes its backup; only "Make it So" keeps the changes and
// logs them; the windows it put aside come back and the display shows the picture as it is.
TEST_F(WorkbenchTest, ControlCenterLeavesNoBackupHoweverItCloses) {
  struct Way {
    const char* name;
    int operation;  // Grayscale, BW Dither or Distance Method first
    std::function<void(QWidget*)> close;
  };
  const Way ways[] = {
      {"Make it So", 1423, [](QWidget* d) { Click(d, 1); }},
      {"Forget It", 1422, [](QWidget* d) { Click(d, 2); }},
      {"Esc", 1423, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"window close", 1429, [](QWidget* d) { d->close(); }},
  };
  MainWindow& window = Window();
  const QString layout = window.screen()->geometry().width() == 800 ? "2000" : "1400";
  for (const Way& way : ways) {
    SetPicture(40, 30);
    window.LayoutAndShow();
    window.Dispatch(101);
    window.Dispatch(984);
    const std::vector<uint8_t> pixels = Pixels(), palette = Palette();
    ClearOperationList();
    bool ran = false;
    QTimer::singleShot(0, [&] {
      QWidget* d = QApplication::activeModalWidget();
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->objectName(), layout);
      EXPECT_FALSE(window.openFileDialog()->isVisible());
      EXPECT_FALSE(window.infoWindow()->isVisible());
      EXPECT_EQ(Backups().size(), 1u);
      Click(d, way.operation);
      EXPECT_NE(Palette(), palette);
      way.close(d);
      ran = true;
    });
    window.Dispatch(1021);
    ASSERT_TRUE(ran) << way.name;
    EXPECT_TRUE(Backups().empty()) << way.name;
    EXPECT_TRUE(window.openFileDialog()->isVisible()) << way.name;
    EXPECT_TRUE(window.infoWindow()->isVisible()) << way.name;
    if (std::string(way.name) == "Make it So") {
      EXPECT_EQ(OperationList(), std::vector<std::string>{"Color Manipulations"});
      EXPECT_NE(Palette(), palette);
    } else {
      EXPECT_TRUE(OperationList().empty()) << way.name;
      EXPECT_EQ(Pixels(), pixels) << way.name;
      EXPECT_EQ(Palette(), palette) << way.name;
      EXPECT_EQ(g_picture.colorCount, 16) << way.name;
    }
    ExpectDisplayShowsPicture();
  }
}

TEST_F(WorkbenchTest, CancelDitherMidRunRestoresThePicture) {
  MainWindow& window = Window();
  SetPicture(1500, 1500);  // no dither table: the full search, slow enough to stop half-way
  window.LayoutAndShow();
  const std::vector<uint8_t> pixels = Pixels(), palette = Palette();
  bool ran = false;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    Click(d, 1426);  // FS Dither
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([] { return g_systemColorSlot.Busy(); }, 5000));
    QTest::qWait(50);
    Click(d, 1428);  // Cancel Dither: the worker has ended when it returns
    EXPECT_FALSE(g_systemColorSlot.Busy());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Pixels(), pixels);
    Click(d, 1);
    ran = true;
  });
  window.Dispatch(1021);
  ASSERT_TRUE(ran);
  ASSERT_FALSE(messages_.empty());  // then the note that there is no dither table
  EXPECT_EQ(messages_[0].title, "Duh?");
  EXPECT_EQ(messages_[0].text, "Dithering Takes a Loooong Time, Go Ahead?");
  EXPECT_EQ(Pixels(), pixels);
  EXPECT_EQ(Palette(), palette);
  EXPECT_EQ(g_picture.colorCount, 16);
  EXPECT_TRUE(Backups().empty());
}

// The icon attribute's size, -1 when the file has none.
ssize_t IconAttributeSize(const std::string& file) {
  return getxattr(file.c_str(), "user.pixavue.icon", nullptr, 0);
}

TEST_F(WorkbenchTest, IconifyAndUnIconifyTheLoadedFile) {
  MainWindow& window = Window();
  SetPicture(40, 30);
  const std::string file = temp_.File("shown.gif");
  ASSERT_TRUE(test::WriteFileBytes(file, {'G', 'I', 'F'}));
  g_picture.loadName.Set(file);
  platform_.SetStatusTitle("Pixavue V1.22a - shown.gif");
  const std::string thumbnail = ThumbnailPath(FileUri(file));
  for (int uniconify : {1041, 110}) {
    ClearOperationList();
    Key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(IconAttributeSize(file), kIconBlockSize);
    EXPECT_EQ(access(thumbnail.c_str(), F_OK), 0);
    window.Dispatch(uniconify);
    EXPECT_EQ(IconAttributeSize(file), -1) << uniconify;
    EXPECT_NE(access(thumbnail.c_str(), F_OK), 0) << uniconify;
    EXPECT_EQ(OperationList(), (std::vector<std::string>{"Iconified File", "UnIconified File"}));
  }
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - shown.gif");
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace pixavue

// ---- Clipboard, paste-into, printing and options through the real dispatcher ---------------

namespace pixavue {
namespace {

class WindowDialogsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    MainWindowTest::TearDown();
  }
  // Questions titled `title` are answered `answer`; every box is recorded.
  void Answer(const std::string& title, int answer) {
    platform_.SetMessageHook([this, title, answer](const MessageRequest& r) {
      messages_.push_back(r);
      return r.title == title ? answer : r.defaultAnswer;
    });
  }
  // Runs `step` on the next modal dialog once it is open.
  static void OnNextDialog(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      step(dialog);
    });
  }
  static test::RgbImage Shown() {
    return test::ExpandPicture(g_picture.pixels.data(), g_picture.width, g_picture.height,
                               g_picture.red, g_picture.green, g_picture.blue);
  }
  // The picture laid out at its own size, with the Open File dialog open.
  MainWindow& Ready(int32_t width = 30, int32_t height = 20) {
    MainWindow& window = Window();
    SetPicture(width, height);
    window.LayoutAndShow();
    window.Dispatch(kCmdOpen);
    EXPECT_TRUE(window.openFileDialog()->isVisible());
    EXPECT_EQ(window.displaySize(), QSize(width, height));
    return window;
  }
};

TEST_F(WindowDialogsTest, CopyThenPasteRoundTripsThePicture) {
  for (const bool withPalette : {true, false}) {
    SCOPED_TRACE(withPalette ? "palette copied" : "system colours");
    MainWindow& window = Ready();
    Answer("Pixavue Clipboard", withPalette ? kAnswerYes : kAnswerNo);
    const test::RgbImage original = Shown();
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(LastOperation(), "Copied to clipboard");
    EXPECT_EQ(test::CountDifferentPixels(Shown(), original), 0);  // the picture keeps its colours
    messages_.clear();
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(OperationList(), std::vector<std::string>{"ClipBoard Paste"});
    EXPECT_EQ(g_picture.loadName.Get(), "ClipBoard Image");
    EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - ClipBoard Image");
    EXPECT_STREQ(g_picture.info.format, "ClipBoard Pasted");
    EXPECT_STREQ(g_picture.info.resolution, "30 x 20");
    EXPECT_EQ(window.displaySize(), QSize(30, 20));
    if (withPalette) {
      // Our palette came along: the question, and the colours exactly as they were.
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].text, "A palette was found, should I use it?");
      EXPECT_EQ(test::CountDifferentPixels(Shown(), original), 0);
    } else {
      // The copy was given the system colours (the snapshot the window started with).
      EXPECT_TRUE(messages_.empty());
      const std::vector<uint8_t> snapshot = test::ReadFileBytes(g_paths.palette);
      std::set<std::array<uint8_t, 3>> system;
      for (size_t i = 0; i + 2 < snapshot.size(); i += 3)
        system.insert({snapshot[i], snapshot[i + 1], snapshot[i + 2]});
      for (int i = 0; i < g_picture.colorCount; ++i)
        EXPECT_TRUE(system.count({g_picture.red[i], g_picture.green[i], g_picture.blue[i]})) << i;
      EXPECT_GT(test::CountDifferentPixels(Shown(), original), 0);
    }
    window_.reset();
    ClearOperationList();
  }
}

TEST_F(WindowDialogsTest, APasteWhileZoomedInEndsTheZoom) {
  Ready(30, 20);
  g_selection = SelectionRect{5, 5, 15, 12};
  Key(Qt::Key_Z);
  ASSERT_TRUE(g_zoom.zoomed);
  Answer("Pixavue Clipboard", kAnswerYes);
  Key(Qt::Key_Insert, Qt::ControlModifier);
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  const int32_t width = g_picture.width, height = g_picture.height;
  ASSERT_EQ(g_picture.loadName.Get(), "ClipBoard Image");
  // The unzoomed picture belonged to the old picture: it is gone, and Zoom Out does nothing.
  EXPECT_FALSE(g_zoom.zoomed);
  EXPECT_FALSE(g_zoom.pixels);
  Key(Qt::Key_Z, Qt::AltModifier);
  EXPECT_EQ(g_picture.width, width);
  EXPECT_EQ(g_picture.height, height);
  EXPECT_EQ(LastOperation(), "ClipBoard Paste");
}

TEST_F(WindowDialogsTest, PasteWithAnEmptyClipboardChangesNothing) {
  Ready();
  const test::RgbImage original = Shown();
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].title, "Clipboard Error");
  EXPECT_EQ(messages_[0].text, "No Bitmap in the Clipboard");
  EXPECT_EQ(test::CountDifferentPixels(Shown(), original), 0);
  EXPECT_EQ(g_picture.loadName.Get(), "/pics/test.gif");
  EXPECT_TRUE(OperationList().empty());
}

TEST_F(WindowDialogsTest, PasteIntoFromFileCancelledLeavesAllAsItWasAndOkMerges) {
  test::ScratchDir dir;
  const std::string white = dir.File("white.pgm");
  {
    std::string bytes = "P5\n10 10\n255\n" + std::string(100, '\xff');
    ASSERT_TRUE(test::WriteFileBytes(white, std::vector<uint8_t>(bytes.begin(), bytes.end())));
  }
  MainWindow& window = Ready();
  const test::RgbImage original = Shown();
  const std::string folder = CurrentDirectory();
  const std::string title = platform_.StatusTitle();
  // Chooses the file in "Pixavue Paste Into From a File", then runs `place` in the placement
  // dialog, checking what the command set up around it.
  auto pasteInto = [&](std::function<void(QWidget*)> place) {
    bool sawPlacement = false;
    OnNextDialog([&](QWidget* files) {
      EXPECT_EQ(files->windowTitle(), "Pixavue Paste Into From a File");
      EXPECT_FALSE(window.openFileDialog()->isVisible());
      EXPECT_EQ(window.keyTable(), 3);  // busy
      OnNextDialog([&](QWidget* placement) {
        sawPlacement = placement->objectName() == QLatin1String("1300");
        EXPECT_FALSE(g_selection.empty());  // the box on the picture
        place(placement);
      });
      auto* chooser = qobject_cast<QFileDialog*>(files);
      ASSERT_NE(chooser, nullptr);
      chooser->selectFile(QString::fromStdString(white));
      QMetaObject::invokeMethod(chooser, "accept");
    });
    window.Dispatch(kCmdPasteIntoFile);
    EXPECT_TRUE(sawPlacement);
    EXPECT_TRUE(window.openFileDialog()->isVisible());
    EXPECT_EQ(CurrentDirectory(), folder);
    EXPECT_TRUE(WaitFor([&] { return window.keyTable() == 1; }, 2000));
    EXPECT_TRUE(g_selection.empty());
  };

  pasteInto([](QWidget* placement) { FindControl<QPushButton>(placement, 2)->click(); });
  EXPECT_EQ(test::CountDifferentPixels(Shown(), original), 0);
  EXPECT_EQ(g_picture.colorCount, 16);
  EXPECT_EQ(g_picture.loadName.Get(), "/pics/test.gif");
  EXPECT_EQ(platform_.StatusTitle(), title);
  EXPECT_TRUE(OperationList().empty());

  // A file that is no picture: the reader's question (No), no placement, nothing changed.
  const std::string notes = dir.File("notes.txt");
  {
    const std::string bytes = "just some notes, no picture\n";
    ASSERT_TRUE(test::WriteFileBytes(notes, std::vector<uint8_t>(bytes.begin(), bytes.end())));
  }
  messages_.clear();
  OnNextDialog([&](QWidget* files) {
    auto* chooser = qobject_cast<QFileDialog*>(files);
    ASSERT_NE(chooser, nullptr);
    chooser->selectFile(QString::fromStdString(notes));
    QMetaObject::invokeMethod(chooser, "accept");
  });
  window.Dispatch(kCmdPasteIntoFile);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "File " + notes + " is of unknown type to me, read as Targa ?");
  EXPECT_EQ(test::CountDifferentPixels(Shown(), original), 0);
  EXPECT_EQ(g_picture.loadName.Get(), "/pics/test.gif");
  EXPECT_EQ(platform_.StatusTitle(), title);
  EXPECT_TRUE(OperationList().empty());
  EXPECT_TRUE(WaitFor([&] { return window.keyTable() == 1; }, 2000));

  // OK after one step right (the dialog's key table): the 10 x 10 white square lands at columns
  // 11..20, rows 5..14 of the 30 x 20 picture (bottom row first).
  pasteInto([](QWidget* placement) {
    QTest::keyClick(placement, Qt::Key_L);
    FindControl<QPushButton>(placement, 1)->click();
  });
  EXPECT_EQ(LastOperation(), "ClipBoard Paste Into");
  EXPECT_EQ(g_picture.loadName.Get(), "/pics/test.gif");
  auto colour = [](int x, int y) {
    const uint8_t i = g_picture.pixels[static_cast<size_t>(y) * g_picture.width + x];
    return std::array<int, 3>{g_picture.red[i], g_picture.green[i], g_picture.blue[i]};
  };
  for (const auto& [x, y, pasted] : {std::tuple{11, 5, true}, std::tuple{20, 14, true},
                                     std::tuple{10, 5, false}, std::tuple{21, 14, false},
                                     std::tuple{11, 4, false}, std::tuple{20, 15, false}}) {
    const std::array<int, 3> got = colour(x, y);
    const int want[3] = {pasted ? 255 : (x % 16) * 16, pasted ? 255 : 255 - (x % 16) * 16,
                         pasted ? 255 : 100 + x % 16};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 8) << x << "," << y;
  }
}

TEST_F(WindowDialogsTest, PrintToAPdfFileLogsPrintedImage) {
  test::ScratchDir dir;
  const std::string pdf = dir.File("out.pdf");
  MainWindow& window = Ready();
  bool openHidden = false;
  OnNextDialog([&](QWidget* widget) {
    openHidden = !window.openFileDialog()->isVisible();
    auto* dialog = qobject_cast<PrintDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    dialog->UsePrinter(std::move(printer));
    EXPECT_EQ(FindControl<QLabel>(dialog, PrintDialog::kPrinterName)->text().toStdString(), pdf);
    FindControl<QPushButton>(dialog, PrintDialog::kPrint)->click();
  });
  Key(Qt::Key_P, Qt::AltModifier);
  EXPECT_TRUE(openHidden);
  EXPECT_TRUE(window.openFileDialog()->isVisible());
  EXPECT_EQ(LastOperation(), "Printed Image");
  const std::vector<uint8_t> bytes = test::ReadFileBytes(pdf);
  ASSERT_GT(bytes.size(), 5u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
}

TEST_F(WindowDialogsTest, OptionsApplyPublishesTheBlockAndTheDisplayTakesIt) {
  MainWindow& window = Ready();
  ASSERT_EQ(window.sizingMode(), kSizeKeepAspect);
  const std::shared_ptr<const Settings> before = SettingsSnapshot();
  bool openHidden = false;
  OnNextDialog([&](QWidget* notebook) {
    EXPECT_EQ(notebook->objectName(), "2200");
    openHidden = !window.openFileDialog()->isVisible();
    FindControl<QRadioButton>(notebook, 604)->click();  // "Scale, perspective can change"
    FindControl<QCheckBox>(notebook, 628)->click();     // "Fixed Window Size" on
    FindControl<QCheckBox>(notebook, 306)->click();     // "Confirm on Delete" off
    auto* quick = FindControl<QComboBox>(notebook, 310);  // a Quick Dir added
    quick->setEditText("/");
    FindControl<QPushButton>(notebook, 312)->click();
    FindControl<QPushButton>(notebook, 1)->click();  // "Apply"
  });
  ASSERT_EQ(before->fixedWindowSize, 0);
  ASSERT_FALSE(window.fixedWindow());
  Key(Qt::Key_O, Qt::AltModifier);
  EXPECT_TRUE(openHidden);
  EXPECT_EQ(window.sizingMode(), kSizeStretch);
  EXPECT_TRUE(window.fixedWindow());
  EXPECT_EQ(SettingsSnapshot()->fixedWindowSize, 1);
  EXPECT_EQ(FindControl<QComboBox>(window.openFileDialog(), 310)->findText("/"), 0);
  EXPECT_EQ(SettingsSnapshot()->windowSizing, kSizeStretch);
  EXPECT_EQ(SettingsSnapshot()->confirmOnDelete, 0);
  EXPECT_EQ(before->windowSizing, kSizeKeepAspect);  // a worker's snapshot stays as it was
  // The Open File dialog is back, with the new option.
  EXPECT_TRUE(window.openFileDialog()->isVisible());
  EXPECT_FALSE(FindControl<QCheckBox>(window.openFileDialog(), 306)->isChecked());

  // Cancel changes nothing.
  OnNextDialog([](QWidget* notebook) {
    FindControl<QRadioButton>(notebook, 603)->click();
    FindControl<QPushButton>(notebook, 2)->click();
  });
  window.Dispatch(kCmdOptions);
  EXPECT_EQ(window.sizingMode(), kSizeStretch);
  EXPECT_EQ(SettingsSnapshot()->windowSizing, kSizeStretch);
}

TEST_F(WindowDialogsTest, OptionsDuringASlideShowOpenItsOptions) {
  Ready();
  std::atomic<bool> release{false};
  ASSERT_TRUE(g_slidePlayerSlot.Start([&](WorkerControl&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }));
  QString seen;
  OnNextDialog([&](QWidget* dialog) {
    seen = dialog->objectName();
    FindControl<QPushButton>(dialog, 1)->click();
  });
  Key(Qt::Key_O, Qt::AltModifier);
  release = true;
  EXPECT_TRUE(g_slidePlayerSlot.Wait(std::chrono::seconds(5)));
  EXPECT_EQ(seen, "520");
}

}  // namespace
}  // namespace pixavue
