// The "Pixavue Image Information" window (dialog 100): the current picture's file, format,
// sizes, display distortion and scale, colours, the reader's last note and the list of
// operations done to it since it was loaded.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

#include "core/help_panels.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pixavue {

class InfoWindow : public QWidget {
  Q_OBJECT
 public:
  // Control ids.
  enum : int {
    kDialogId = 100,
    kOperations = 101,
    kFileNameLabel = 102,
    kFormatLabel = 103,
    kResolutionLabel = 104,
    kDisplayResLabel = 105,
    kFileName = 106,
    kColorsLabel = 107,
    kFormat = 108,
    kResolution = 109,
    kDisplayRes = 110,
    kColors = 111,
    kNote = 112,
    kHide = 113,
    kDistScaleLabel = 116,
    kDistScale = 117,
  };
  static constexpr int kHelpPanel = kHelpImageInfo;
  static constexpr int kNoteMaxLength = 155;

  // Created hidden, as a window of its own (give the main window as parent to keep it on top
  // of it). Listens to the operations list until it is destroyed.
  explicit InfoWindow(QWidget* parent = nullptr);
  ~InfoWindow() override;

  // Re-reads the picture's texts; the display size is the size the picture is drawn at.
  // GUI thread.
  void Refresh(int32_t displayWidth, int32_t displayHeight);
  // The same from any thread while the window exists: queued to the window's thread.
  void PostRefresh(int32_t displayWidth, int32_t displayHeight);

  // "~Image Info": shows the window in front and sets "Show Image Info on Startup", which
  // doubles as the window's visibility.
  void ShowAndActivate();
  // The main window was minimised (hide) or restored (show again when the option is on).
  void FollowMainWindow(bool minimised);

 signals:
  // "Hide" was pressed (the window is hidden and "Show Image Info on Startup" cleared): the
  // main window takes the focus.
  void hideRequested();
  // The help key was pressed in the window.
  void helpRequested(int panel);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Closing from the window's frame is the same as "Hide".
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Relay;
  void ReloadOperations();
  void Hide();

  QLabel* fileName_;
  QLabel* format_;
  QLabel* resolution_;
  QLabel* displayRes_;
  QLabel* distScale_;
  QLabel* colors_;
  QLineEdit* note_;
  QListWidget* operations_;
  std::shared_ptr<Relay> relay_;
};

}  // namespace pixavue
