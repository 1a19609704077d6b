/*
 * Moves pictures between the program and the system clipboard through Qt, and runs the modal
 * dialog that places a pasted picture. Put builds one QMimeData holding the BMP bytes, a decoded
 * copy of them and an optional palette. Get reads the same formats back, and falls back to an RGB
 * copy of any offered image when no BMP is present. PasteIntoDialog turns key commands into moves
 * and scalings of a shared PastePlacement and redraws its box after each one. QtPasteHooks wraps
 * that dialog and a file chooser into PasteHooks.
 */
#include "automation/clipboard_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "core/command_ids.h"
#include "core/picture_size.h"
#include "platform/dialog_kit_qt.h"

namespace pixavue {

bool QtClipboardPort::Put(const ClipboardData& data) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  // Ownership of the new QMimeData passes to the clipboard at setMimeData; it is not deleted here.
  auto* mime = new QMimeData;
  const QByteArray bmp(reinterpret_cast<const char*>(data.bmp.data()),
                       static_cast<qsizetype>(data.bmp.size()));
  mime->setData(kBmpMimeType, bmp);
  // The same picture for programs that read other image formats.
  const QImage image = QImage::fromData(bmp, "BMP");
  // A BMP that Qt cannot decode still goes on the clipboard as raw bytes; only the image form is
  // left out.
  if (!image.isNull()) mime->setImageData(image);
  // An empty palette adds no palette format, so a later Get returns an empty palette for it.
  if (!data.palette.empty())
    mime->setData(kPaletteMimeType, QByteArray(reinterpret_cast<const char*>(data.palette.data()),
                                               static_cast<qsizetype>(data.palette.size())));
  clipboard->setMimeData(mime);
  return true;
}

ClipboardData QtClipboardPort::Get() {
  ClipboardData data;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
  // No clipboard or no content gives a ClipboardData with every field left at its default.
  if (!mime) return data;
  if (mime->hasFormat(kBmpMimeType)) {
    const QByteArray bytes = mime->data(kBmpMimeType);
    data.bmp.assign(bytes.begin(), bytes.end());
  }
  if (mime->hasFormat(kPaletteMimeType)) {
    const QByteArray bytes = mime->data(kPaletteMimeType);
    data.palette.assign(bytes.begin(), bytes.end());
  }
  // Images from other programs are used only when no BMP is present; the BMP wins when both are
  // offered.
  if (data.bmp.empty() && mime->hasImage()) {
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    // Width and height are set before the size check, so a refused picture still reports its size,
    // with an empty rgb buffer.
    data.rgbWidth = image.width();
    data.rgbHeight = image.height();
    // A size that is refused is left for the paste to report; nothing more is allocated.
    if (!image.isNull() && PictureSizeOk(image.width(), image.height())) {
      const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
      // Rows are copied one at a time because QImage scan lines are padded; a 5-pixel row is 15
      // bytes of data in a 16-byte scan line.
      const size_t row = static_cast<size_t>(rgb.width()) * 3;
      data.rgb.resize(row * static_cast<size_t>(rgb.height()));
      for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(data.rgb.data() + row * static_cast<size_t>(y), rgb.constScanLine(y), row);
    }
  }
  return data;
}

PasteIntoDialog::PasteIntoDialog(PastePlacement& placement, const ViewGeometry& view,
                                 std::function<void(const SelectionRect&)> showBox,
                                 KeyCommand keyCommand, QWidget* parent)
    : QDialog(parent),
      placement_(placement),
      view_(view),
      showBox_(std::move(showBox)),
      keyCommand_(std::move(keyCommand)) {
  setWindowTitle("Pixavue Paste Into");
  SetDialogId(this, kDialogId);
  auto* layout = new QVBoxLayout(this);
  const char* texts[4] = {"Use the i, j, k, and l keys to", "move the rectangle.",
                          "Hold the Alt key for fast moves", "Use + and - to scale image."};
  for (int i = 0; i < 4; ++i) {
    // The labels get the ids 1301 to 1304 in text order.
    layout->addWidget(Tagged(new QLabel(texts[i], this), 1301 + i));
  }
  const ButtonRow buttons(this, {{"OK", kOk}, {"Cancel", kCancel}}, kOk);
  QPushButton* ok = buttons.button(kOk);
  QPushButton* cancel = buttons.button(kCancel);
  layout->addLayout(buttons.layout());
  // OK goes through done, so the box is removed before the dialog closes.
  connect(ok, &QPushButton::clicked, this, [this] { done(kOk); });
  connect(cancel, &QPushButton::clicked, this, &PasteIntoDialog::reject);
  // The box for the starting placement is shown at once, before any key is pressed.
  if (showBox_) showBox_(placement_.Box(view_.clientWidth, view_.clientHeight));
}

void PasteIntoDialog::reject() { done(kCancel); }

void PasteIntoDialog::done(int result) {
  // An empty rectangle tells showBox to remove the box; both OK and reject end here.
  if (showBox_) showBox_(SelectionRect{});
  QDialog::done(result);
}

void PasteIntoDialog::keyPressEvent(QKeyEvent* event) {
  // With no keyCommand, or a key that maps to 0 or to no paste command, the key goes to QDialog
  // (so Esc cancels) and the box is not redrawn.
  switch (keyCommand_ ? keyCommand_(*event) : 0) {
    case kCmdPasteUp: placement_.MoveUp(1); break;
    case kCmdPasteUp5: placement_.MoveUp(5); break;
    case kCmdPasteDown: placement_.MoveDown(1); break;
    case kCmdPasteDown5: placement_.MoveDown(5); break;
    case kCmdPasteLeft: placement_.MoveLeft(1); break;
    case kCmdPasteLeft5: placement_.MoveLeft(5); break;
    case kCmdPasteRight: placement_.MoveRight(1); break;
    case kCmdPasteRight5: placement_.MoveRight(5); break;
    case kCmdPasteLarger:
    case kCmdResizePlus10:  // "+" without Shift sends the main window's "+10 %"
      placement_.ScaleUp();
      break;
    case kCmdPasteSmaller: placement_.ScaleDown(); break;
    default:
      QDialog::keyPressEvent(event);
      return;
  }
  // Only a move or a scaling reaches this point; the new box is computed in the view's client
  // size.
  if (showBox_) showBox_(placement_.Box(view_.clientWidth, view_.clientHeight));
}

PasteHooks QtPasteHooks(QWidget* parent, const ViewGeometry& view,
                        std::function<void(const SelectionRect&)> showBox,
                        PasteIntoDialog::KeyCommand keyCommand,
                        std::function<bool(const std::string&, PasteSource&)> loadFile) {
  PasteHooks hooks;
  // view, showBox and keyCommand are copied into the lambda, so the hook still works after this
  // call returns; parent is kept as a raw pointer.
  hooks.place = [parent, view, showBox, keyCommand](PastePlacement& placement) {
    PasteIntoDialog dialog(placement, view, showBox, keyCommand, parent);
    // True only for OK; Cancel, Esc or closing the window give false.
    return dialog.exec() == PasteIntoDialog::kOk;
  };
  hooks.chooseFile = [parent] {
    // A cancelled file dialog gives an empty string.
    return QFileDialog::getOpenFileName(parent, "Pixavue Paste Into From a File").toStdString();
  };
  hooks.loadFile = std::move(loadFile);
  return hooks;
}

}  // namespace pixavue
