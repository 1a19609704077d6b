/*
 * Keeps the Image Information window in step with the current picture and its operations list.
 * Refresh copies the text fields of g_picture.info into labels, computes the distortion and scale
 * text from the given display size and reloads the operations; PostRefresh queues the same call
 * onto the window's thread. Notices that the operations list changed come in through a shared
 * Relay, which merges a burst of them into one queued reload. Visibility is tied to the
 * showInfoOnStartup setting: ShowAndActivate sets it, Hide and a close from the frame clear it,
 * and FollowMainWindow reads it.
 */
#include "shell/info_window_qt.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/operations.h"
#include "core/picture.h"
#include "platform/dialog_kit_qt.h"
#include "platform/platform_qt.h"
#include "settings/settings.h"
#include "shell/info_texts.h"

namespace pixavue {

// Carries change notices of the operations list from any thread to the window. The listener
// holds the relay, not the window, so a notice that races with the window's destruction finds
// the window pointer cleared under the mutex instead of a dangling object.
struct InfoWindow::Relay : std::enable_shared_from_this<InfoWindow::Relay> {
  std::mutex mutex;
  // Cleared under the mutex by the window's destructor; Notify and Reload only use it after taking
  // the same mutex.
  InfoWindow* window = nullptr;
  std::atomic<bool> pending{false};  // a reload is queued and has not started yet

  void Notify() {
    // The first notice sets the flag and queues a reload; the ones after it return at once until
    // ReloadOperations clears the flag, so a burst of changes costs one reload.
    if (pending.exchange(true)) return;
    std::lock_guard lock(mutex);
    // The queued lambda owns its own shared pointer, so the relay outlives the call even when the
    // window and its relay_ are gone by then.
    if (window) PostToGuiThread([relay = shared_from_this()] { relay->Reload(); });
  }
  // On the GUI thread, where the window is also destroyed: it is there, or the pointer is null.
  void Reload() {
    InfoWindow* shown = nullptr;
    {
      std::lock_guard lock(mutex);
      // The pointer is used after the lock is released; the window cannot be destroyed in between
      // because its destructor runs on this same thread.
      shown = window;
    }
    if (shown) shown->ReloadOperations();
  }
};

namespace {

// Makes the caption and value labels of one grid row and returns the value label for later
// setText; values are plain text, so a file name that looks like markup is shown as written.
QLabel* AddRow(QWidget* parent, QGridLayout* grid, int row, const char* caption, int labelId,
               int valueId) {
  auto* label = new QLabel(caption, parent);
  SetControlId(label, labelId);
  auto* value = new QLabel(parent);
  SetControlId(value, valueId);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value->setTextFormat(Qt::PlainText);
  value->setMinimumWidth(200);
  grid->addWidget(label, row, 0);
  grid->addWidget(value, row, 1);
  return value;
}

QString FromField(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

InfoWindow::InfoWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Pixavue Image Information");
  SetDialogId(this, kDialogId);

  auto* grid = new QGridLayout;
  fileName_ = AddRow(this, grid, 0, "Filename:", kFileNameLabel, kFileName);
  format_ = AddRow(this, grid, 1, "Format:", kFormatLabel, kFormat);
  resolution_ = AddRow(this, grid, 2, "Resolution:", kResolutionLabel, kResolution);
  displayRes_ = AddRow(this, grid, 3, "Display Res:", kDisplayResLabel, kDisplayRes);
  distScale_ = AddRow(this, grid, 4, "Dist. & Scale:", kDistScaleLabel, kDistScale);
  colors_ = AddRow(this, grid, 5, "Colors:", kColorsLabel, kColors);
  // Only the value column takes the extra width when the window grows.
  grid->setColumnStretch(1, 1);

  note_ = Tagged(new QLineEdit(this), kNote);
  note_->setReadOnly(true);
  note_->setMaxLength(kNoteMaxLength);
  // Stays hidden until Refresh finds a note to show.
  note_->hide();

  operations_ = Tagged(new QListWidget(this), kOperations);
  operations_->setSelectionMode(QAbstractItemView::NoSelection);

  QPushButton* hide = MakeButton("Hide", kHide, this);
  connect(hide, &QPushButton::clicked, this, &InfoWindow::Hide);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(hide);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(note_);
  layout->addWidget(operations_, 1);
  layout->addLayout(buttons);

  relay_ = std::make_shared<Relay>();
  relay_->window = this;
  // The relay is ready before the listener is registered, and the first ReloadOperations fills the
  // list without waiting for a notice.
  SetOperationListener([relay = relay_] { relay->Notify(); });
  ReloadOperations();
}

InfoWindow::~InfoWindow() {
  // The listener is removed first so no new notice reaches the relay; clearing the pointer under
  // the mutex then makes a notice already inside Notify, or a queued Reload, find null.
  SetOperationListener(nullptr);
  std::lock_guard lock(relay_->mutex);
  relay_->window = nullptr;
}

void InfoWindow::Refresh(int32_t displayWidth, int32_t displayHeight) {
  const PictureInfo& info = g_picture.info;
  // FieldText stops at the terminating zero and drops a UTF-8 sequence that the field cut in two;
  // InfoFileName then uses the whole load name when the field holds only a cut copy of it.
  fileName_->setText(FromField(InfoFileName(FieldText(info.fileName), g_picture.loadName.Get())));
  format_->setText(FromField(FieldText(info.format)));
  resolution_->setText(FromField(FieldText(info.resolution)));
  displayRes_->setText(FromField(FieldText(info.displayResolution)));
  colors_->setText(FromField(FieldText(info.colors)));
  const std::string note = FieldText(info.note);
  note_->setText(FromField(note));
  // Moves to the start so a note longer than the box shows its beginning.
  note_->setCursorPosition(0);
  note_->setVisible(!note.empty());
  distScale_->setText(FromField(
      DistanceScaleText(displayWidth, displayHeight, g_picture.width, g_picture.height)));
  ReloadOperations();
}

void InfoWindow::PostRefresh(int32_t displayWidth, int32_t displayHeight) {
  QMetaObject::invokeMethod(
      this, [this, displayWidth, displayHeight] { Refresh(displayWidth, displayHeight); },
      Qt::QueuedConnection);
}

void InfoWindow::ReloadOperations() {
  // Cleared before the list is read, so a change that arrives during the read queues another
  // reload instead of being lost.
  relay_->pending.store(false);
  const std::vector<std::string> lines = OperationList();
  // Usually lines were only added: keep the shown ones and append the rest.
  int kept = 0;
  const int shown = operations_->count();
  // Example: shown A,B,C and lines A,B,C,D keep 3 and append D; lines A,X,C keep 1, which is fewer
  // than 3, so the list is rebuilt; fewer lines than shown items skip the compare and always
  // rebuild.
  if (shown <= static_cast<int>(lines.size())) {
    while (kept < shown && operations_->item(kept)->text() == FromField(lines[kept])) ++kept;
  }
  if (kept < shown) {
    operations_->clear();
    kept = 0;
  }
  for (size_t i = kept; i < lines.size(); ++i) operations_->addItem(FromField(lines[i]));
  // Scrolls only when something was added, so the newest operation stays in view; an emptied list
  // does not scroll.
  if (static_cast<size_t>(kept) < lines.size()) operations_->scrollToBottom();
}

void InfoWindow::ShowAndActivate() {
  ChangeSettings([](Settings& s) { s.showInfoOnStartup = 1; });
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void InfoWindow::FollowMainWindow(bool minimised) {
  // A minimised main window always hides this one; on restore it comes back only when the setting
  // is on.
  if (minimised)
    hide();
  else if (SettingsSnapshot()->showInfoOnStartup)
    show();
}

void InfoWindow::Hide() {
  hide();
  // The setting is cleared before the signal, so whoever takes the focus already sees the option
  // off.
  ChangeSettings([](Settings& s) { s.showInfoOnStartup = 0; });
  emit hideRequested();
}

void InfoWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Hide();  // Esc closes the window as "Hide" does
    return;
  }
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    // F1 asks for this window's own help panel; the window does not open the help itself.
    emit helpRequested(kHelpPanel);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void InfoWindow::closeEvent(QCloseEvent* event) {
  // Only the user's close (from the window frame); the program's own close() just hides.
  if (!event->spontaneous()) {
    QWidget::closeEvent(event);
    return;
  }
  // Ignoring the event keeps the window alive; Hide then hides it and clears the setting.
  event->ignore();
  Hide();
}

}  // namespace pixavue
