// The system clipboard through Qt, and the windows of pasting into the picture: the "Pixavue
// Paste Into" dialog (dialog 1300) and the file dialog "Pixavue Paste Into From a File".
//
// Controls of dialog 1300 (object name and property "controlId"): 1 "OK", 2 "Cancel"; texts
// 1301 .. 1304. Its keys are a key table of their own, given to it as the command each key
// sends: the paste commands move the box up, left, down, right by 1 (i, j, k, l) or by 5 (with
// Alt), make it 0.01 larger ("+") or 0.01 smaller ("-").
#pragma once

#include <QDialog>

#include <functional>

#include "automation/clipboard.h"

namespace pixavue {

// QGuiApplication's clipboard. Put offers "image/bmp", the picture as an ordinary image (other
// programs take PNG and the like from it) and, when given, our palette format.
class QtClipboardPort : public ClipboardPort {
 public:
  bool Put(const ClipboardData& data) override;
  ClipboardData Get() override;
};

class PasteIntoDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int { kDialogId = 1300, kOk = 1, kCancel = 2 };

  // The command a key sends in the dialog (0: none).
  using KeyCommand = std::function<int(const QKeyEvent& key)>;

  // `showBox` draws the placement box in the main window (client coordinates, origin lower
  // left; an empty rectangle removes it). `view` tells where the picture is drawn.
  PasteIntoDialog(PastePlacement& placement, const ViewGeometry& view,
                  std::function<void(const SelectionRect&)> showBox, KeyCommand keyCommand,
                  QWidget* parent = nullptr);

 public slots:
  void done(int result) override;  // removes the box
  void reject() override;          // Cancel, Esc and closing the window: result 2

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PastePlacement& placement_;
  ViewGeometry view_;
  std::function<void(const SelectionRect&)> showBox_;
  KeyCommand keyCommand_;
};

// The hooks of paste-into for the program's windows: the dialog above, the file dialog, and
// `loadFile` (which reads a picture file without touching the current picture).
PasteHooks QtPasteHooks(QWidget* parent, const ViewGeometry& view,
                        std::function<void(const SelectionRect&)> showBox,
                        PasteIntoDialog::KeyCommand keyCommand,
                        std::function<bool(const std::string&, PasteSource&)> loadFile);

}  // namespace pixavue
