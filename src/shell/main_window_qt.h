// The main window: a frame whose title is the status line, and the "Viewer" client that shows
// the picture scaled by the sizing mode and centred on black. It owns the two menus, the key
// tables in force, the Image Information window, the Open File dialog and the help window, and
// runs the commands that need windows.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browse/directory_listing.h"
#include "platform/platform_qt.h"
#include "platform/window_watch_qt.h"
#include "shell/command_table.h"
#include "shell/display.h"
#include "shell/load_preview.h"
#include "shell/menus.h"
#include "shell/viewer_widget_qt.h"
#include "shell/window_commands_qt.h"

namespace pixavue {

// Remembers the current folder and goes back to it (the file dialogs change folders).
class DirectoryShelter {
 public:
  DirectoryShelter();
  ~DirectoryShelter();
  DirectoryShelter(const DirectoryShelter&) = delete;
  DirectoryShelter& operator=(const DirectoryShelter&) = delete;

 private:
  std::string dir_;
};

// Hides a visible window for the duration and shows it again afterwards.
class WindowShelter {
 public:
  explicit WindowShelter(QWidget* window);
  ~WindowShelter();
  WindowShelter(const WindowShelter&) = delete;
  WindowShelter& operator=(const WindowShelter&) = delete;

 private:
  QWidget* window_;
  bool wasVisible_;
};

class HelpWindow;
class InfoWindow;
class OpenFileDialog;
class ProgramMenus;
class MainWindow : public QWidget, public MainWindowHooks, public CommandHost {
  Q_OBJECT
 public:
  // The smallest client: room for the title bar's text and buttons, and for the pop-up menu's
  // corner, however small the picture. A picture whose window would be smaller is shown at the
  // size it would have in that smaller window, centred on black.
  static constexpr int32_t kMinClientWidth = 200;
  static constexpr int32_t kMinClientHeight = 80;
  // The picture's top-left corner that opens the system menu on a click.
  static constexpr int kSystemMenuCorner = 16;
  // The title's prefix while a save runs.
  static constexpr const char* kSavingPrefix = "[Saving] ";

  explicit MainWindow(QtPlatform* platform);
  ~MainWindow() override;

  // MainWindowHooks (GUI thread).
  void SetTitle(const QString& title) override;
  void LayoutAndShow() override;
  void RebuildDisplay() override;
  void Dispatch(int commandId) override;
  void SetMenuState(int state) override;
  void CloseRequested() override;
  void EnableOpenButtons(bool enabled) override;

  // CommandHost.
  ViewGeometry View() const override;
  CommandOutcome RunWindowCommand(const CommandSpec& command) override;

  ViewerWidget* client() const { return client_; }
  QtPlatform* platform() const { return platform_; }
  // Size of the bitmap currently drawn and its offset in the client (origin at the top left).
  QSize displaySize() const;
  QPoint displayOffset() const;
  int32_t sizingMode() const { return sizingMode_; }
  void setSizingMode(int32_t mode) { sizingMode_ = mode; }
  void setFixedWindow(bool fixed) { fixedWindow_ = fixed; }
  bool fixedWindow() const { return fixedWindow_; }

  const MenuModel& menuModel() const { return menuModel_; }
  ProgramMenus* menus() const { return menus_; }
  // The key table in force (1-4; 0: none).
  int keyTable() const { return menuModel_.MainKeyTable(); }
  InfoWindow* infoWindow() const { return info_; }
  OpenFileDialog* openFileDialog() const { return openDialog_; }
  HelpWindow* helpWindow() const { return help_; }
  bool titleBarHidden() const { return titleHidden_; }
  bool fullScreen() const { return fullScreen_; }
  bool saving() const { return saving_; }

  // The pop-up menu at a screen position, placed so that its "Options" item lies under it.
  void OpenPopupMenu(const QPoint& globalPos);
  // The program's own system menu, dropped from the client's top-left corner.
  void OpenSystemMenu();
  // The files of a drop: one is loaded, several become a list (its first picture is shown).
  void DropFiles(const std::vector<std::string>& files);
  // False while the program is busy (the "Files" item of the pop-up menu is disabled).
  bool AcceptsDrops() const;

  // Places the window from the settings file (centred on the screen when never saved).
  void RestoreWindowPositions();
  // "Save Window Positions": stores the window positions in the settings file (0 on success).
  int SaveWindowPositions();

  // What the window commands (window_commands_qt.cpp) use.
  void ShowHelp(int panel);
  std::function<void(int)> HelpHook();
  void ToggleTitleBar();
  void ToggleFloat();
  // Turns a menu item's check mark over in both menus; returns the new state.
  bool ToggleCheck(int commandId);
  // Gives a menu item a new text in both menus.
  void RenameMenuItem(int commandId, const std::string& text);
  // "~Save": the File Save dialog, then the save worker.
  void SaveCommand();
  void ShowAbout();
  // Hides the Open File dialog while the system-colour dither runs (it comes back when the
  // dither ends).
  void HideOpenDialogDuringDither();

  // Additions: the next, previous, first or last picture of the current picture's folder, as
  // the Open File dialog lists it; full screen (the picture fitted into the screen by the
  // sizing mode, black around it); the mouse wheel over the picture (angle in eighths of a
  // degree, negative downwards), which browses as Page Down and Page Up do where their keys
  // work.
  void BrowseFolder(BrowseStep step);
  void ToggleFullScreen();
  void LeaveFullScreen();
  void WheelTurned(int angleDelta);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Builds the drawn bitmap from the picture at the given display size. False (after the fatal
  // alert, which closes the program through its close path) when memory ran out.
  bool BuildBitmap(int32_t width, int32_t height);
  // Draws a load's preview in place of the old picture while that load still runs.
  void ShowPreview(const JpegPreview& preview, uint64_t load);
  void MeasureFrame();
  void ApplyTitle();
  // The area the picture is fitted into for a client of the given size: the client, except
  // where the client is at its smallest size and the last layout gave the picture less room.
  QSize DisplayArea(int32_t clientWidth, int32_t clientHeight) const;

  QtPlatform* platform_;
  ViewerWidget* client_;
  int32_t sizingMode_;
  bool fixedWindow_;
  int32_t titleBarHeight_ = 0;
  int32_t borderX_ = 0;
  int32_t borderY_ = 0;
  bool closing_ = false;
  int32_t openX_ = 0, openY_ = 0, infoX_ = 0, infoY_ = 0;  // positions of the other windows

  MenuModel menuModel_;
  ProgramMenus* menus_ = nullptr;
  InfoWindow* info_ = nullptr;
  OpenFileDialog* openDialog_ = nullptr;
  HelpWindow* help_ = nullptr;
  QString title_;
  bool saving_ = false;
  bool titleHidden_ = false;
  bool saveDialogOpen_ = false;
  bool minimised_ = false;
  bool openHiddenForDither_ = false;
  bool fullScreen_ = false;
  QRect normalGeometry_;  // the window before full screen
  int wheelTurn_ = 0;     // wheel angle not yet used for a step
  int32_t aggressiveWhenMinimised_ = 0;
  // The client size the last layout fitted the picture into, before the smallest client was
  // applied (empty: none).
  QSize layoutArea_;
  QSize layoutClient_;  // the client that layout made
  // The program ends when its window is destroyed from outside.
  std::unique_ptr<NativeWindowWatch> watch_;
};

}  // namespace pixavue
