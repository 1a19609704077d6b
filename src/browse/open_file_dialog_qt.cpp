/*
 * A non-modal Qt dialog for choosing and opening pictures, built on the directory_listing
 * functions. Every change of folder follows the same order: ChangeDirectory (chdir of the
 * process), then FillOpenLists (which scans "." and records it as shownDir_), then
 * AddCurrentDirToHistory. entries_ is kept parallel to the file list's rows and subdirs_ to the
 * tree lines, so a row number maps straight back to a name or folder. currentFile_ holds what
 * Open, Delete and Browse act on; typing, selecting and activating all set it through
 * SetCurrentFileText. Outside browse mode, opening or cancelling hides the dialog and empties the
 * lists, and Reinitialize scans again on the next show.
 */
#include "browse/open_file_dialog_qt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/dialog_kit_qt.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

// File names are bytes; they are shown as UTF-8 and never read back from the widgets.
QString Show(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// Names also go into item data as raw bytes, so FromBytes gives back the exact name even when it
// is not valid UTF-8.
QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }
std::string FromBytes(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }

// Only kSortByName counts as by name; every other sortOrder value sorts by date, so two by-date
// values compare equal here.
bool ByName(int sortOrder) { return sortOrder == kSortByName; }

// The wait pointer while a folder is scanned.
class WaitPointer {
 public:
  // RAII: the override cursor is restored on every exit from the scanning scope, early returns
  // included.
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
  WaitPointer(const WaitPointer&) = delete;
  WaitPointer& operator=(const WaitPointer&) = delete;
};

// Lists of more than 40 lines are filled with redrawing suspended.
class SuspendRedraw {
 public:
  // With 40 lines or fewer widget_ stays null, and both constructor and destructor do nothing; 41
  // lines suspend redrawing until the object dies.
  SuspendRedraw(QWidget* widget, qsizetype lines) : widget_(lines > 40 ? widget : nullptr) {
    if (widget_) widget_->setUpdatesEnabled(false);
  }
  ~SuspendRedraw() {
    if (widget_) widget_->setUpdatesEnabled(true);
  }
  SuspendRedraw(const SuspendRedraw&) = delete;
  SuspendRedraw& operator=(const SuspendRedraw&) = delete;

 private:
  QWidget* widget_;
};

}  // namespace

// Each hook the caller leaves empty gets a default that acts on the global load slot, the cancel
// flag or the parent's window.
OpenFileDialog::OpenFileDialog(OpenFileHooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)) {
  if (!hooks_.loadRunning) hooks_.loadRunning = [] { return g_loadSlot.Busy(); };
  if (!hooks_.setLoadCancel) hooks_.setLoadCancel = [](bool cancel) { g_loadCancel = cancel; };
  if (!hooks_.setLoadPriority)
    hooks_.setLoadPriority = [](bool idle) {
      // Idle: the idle class at its highest level; otherwise back to the regular class.
      if (idle)
        g_loadSlot.SetPriority(PriorityClass::Idle, 31);
      else
        g_loadSlot.SetPriority(PriorityClass::Regular, 0);
    };
  if (!hooks_.minimizeMain)
    hooks_.minimizeMain = [this] {
      if (parentWidget()) parentWidget()->window()->showMinimized();
    };
  if (!hooks_.activateMain)
    hooks_.activateMain = [this] {
      if (parentWidget()) parentWidget()->window()->activateWindow();
    };

  // Control(300) returns the dialog itself; its children are looked up by their number as object
  // name.
  setObjectName("300");
  setProperty("controlId", 300);
  setWindowTitle("Open File");
  setModal(false);
  BuildControls();

  // First initialisation.
  FillQuickDirs();
  // With no current directory the root is entered first, so the history gets a real folder.
  if (CurrentDirectory().empty()) ChangeDirectory("/");
  AddCurrentDirToHistory();
  InitFromSettings();
  // Outside browse mode the lists are left empty here; Reinitialize fills them when the dialog is
  // first shown.
  if (SettingsSnapshot()->browseMode) FillOpenLists();
}

OpenFileDialog::~OpenFileDialog() = default;

void OpenFileDialog::BuildControls() {
  auto* top = new QVBoxLayout(this);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("Current File:", this));
  currentFileLabel_ = Tagged(new QLabel(this), 308);
  currentFileLabel_->setTextFormat(Qt::PlainText);
  currentFileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long path must not widen the dialog; the whole text stays in the label (and its tip).
  currentFileLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  fileRow->addWidget(currentFileLabel_, 1);
  top->addLayout(fileRow);

  auto* maskRow = new QHBoxLayout;
  maskRow->addWidget(new QLabel("File Mask:", this));
  maskEdit_ = Tagged(new QLineEdit(this), 305);
  maskEdit_->setMaxLength(kFileMaskLimit);
  maskRow->addWidget(maskEdit_, 1);
  maskRow->addWidget(new QLabel("Sort by:", this));
  sortName_ = Tagged(new QRadioButton("Name", this), kSortByName);
  sortDate_ = Tagged(new QRadioButton("Date", this), kSortByDate);
  auto* sortGroup = new QButtonGroup(this);
  sortGroup->addButton(sortName_, kSortByName);
  sortGroup->addButton(sortDate_, kSortByDate);
  maskRow->addWidget(sortName_);
  maskRow->addWidget(sortDate_);
  top->addLayout(maskRow);

  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel("File:", this), 0, 0);
  lists->addWidget(new QLabel("Directory:", this), 0, 1);
  fileList_ = Tagged(new QListWidget(this), 153);
  dirList_ = Tagged(new QListWidget(this), 151);
  for (QListWidget* list : {fileList_, dirList_}) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setMinimumSize(240, 200);
    list->installEventFilter(this);
  }
  lists->addWidget(fileList_, 1, 0);
  lists->addWidget(dirList_, 1, 1);
  top->addLayout(lists, 1);

  auto* boxRow = new QHBoxLayout;
  driveLabel_ = new QLabel("Drive:", this);
  boxRow->addWidget(driveLabel_);
  driveBox_ = Tagged(new QComboBox(this), 152);
  boxRow->addWidget(driveBox_, 1);
  historyWide_ = Tagged(new QCheckBox("H Dir:", this), 316);
  boxRow->addWidget(historyWide_);
  historyBox_ = Tagged(new QComboBox(this), 317);
  // The base width; OnHistoryWide doubles it while the drive box is hidden.
  historyWidth_ = 200;
  historyBox_->setFixedWidth(historyWidth_);
  boxRow->addWidget(historyBox_);
  top->addLayout(boxRow);

  auto* quickRow = new QHBoxLayout;
  quickRow->addWidget(new QLabel("Quick Dir:", this));
  quickDirBox_ = Tagged(new QComboBox(this), 310);
  quickRow->addWidget(quickDirBox_, 1);
  top->addLayout(quickRow);

  auto* checkRow = new QHBoxLayout;
  confirmDelete_ = Tagged(new QCheckBox("Confirm on Delete", this), 306);
  lowPriority_ = Tagged(new QCheckBox("Low Priority Open", this), 315);
  browseMode_ = Tagged(new QCheckBox("Browse Mode", this), 303);
  checkRow->addWidget(confirmDelete_);
  checkRow->addWidget(lowPriority_);
  checkRow->addWidget(browseMode_);
  checkRow->addStretch(1);
  top->addLayout(checkRow);

  // Enter belongs to the dialog (the invisible button 1101), not to the focused button.
  const ButtonRow buttonRow(
      this, {{"Open", 1}, {"Cancel", 2}, {"Delete", 304}, {"Help", 301}, {"P", 313}, {"N", 314}});
  openButton_ = buttonRow.button(1);
  cancelButton_ = buttonRow.button(2);
  deleteButton_ = buttonRow.button(304);
  helpButton_ = buttonRow.button(301);
  previousButton_ = buttonRow.button(313);
  nextButton_ = buttonRow.button(314);
  // Hidden and never focused; keyPressEvent clicks it for Enter pressed outside the two lists.
  enterButton_ = MakeButton("", 1101, this);
  enterButton_->hide();
  top->addLayout(buttonRow.layout());

  // Editing the mask field only changes the current file text; nothing is rescanned until Enter.
  connect(maskEdit_, &QLineEdit::textChanged, this, &OpenFileDialog::OnMaskEdited);
  connect(sortName_, &QRadioButton::clicked, this, [this] { OnSortChosen(kSortByName); });
  connect(sortDate_, &QRadioButton::clicked, this, [this] { OnSortChosen(kSortByDate); });
  connect(fileList_, &QListWidget::itemSelectionChanged, this,
          &OpenFileDialog::OnFileSelectionChanged);
  connect(fileList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OnFileActivated(fileList_->row(item)); });
  connect(dirList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OnDirectoryActivated(dirList_->row(item)); });
  connect(driveBox_, &QComboBox::activated, this, &OpenFileDialog::OnDriveChosen);
  connect(quickDirBox_, &QComboBox::activated, this, &OpenFileDialog::OnQuickDirChosen);
  connect(historyBox_, &QComboBox::activated, this, &OpenFileDialog::OnHistoryChosen);
  connect(historyWide_, &QCheckBox::toggled, this, &OpenFileDialog::OnHistoryWide);
  connect(confirmDelete_, &QCheckBox::clicked, this,
          [](bool on) { ChangeSettings([on](Settings& s) { s.confirmOnDelete = on ? 1 : 0; }); });
  connect(browseMode_, &QCheckBox::clicked, this,
          [](bool on) { ChangeSettings([on](Settings& s) { s.browseMode = on ? 1 : 0; }); });
  // Besides saving the setting, a load already running gets the new priority at once.
  connect(lowPriority_, &QCheckBox::clicked, this, [this](bool on) {
    ChangeSettings([on](Settings& s) { s.lowPriorityRead = on ? 1 : 0; });
    if (hooks_.loadRunning()) hooks_.setLoadPriority(on);
  });
  // Open passes chosen = true; N, P and Browse open with false.
  connect(openButton_, &QPushButton::clicked, this, [this] { OpenCurrent(true); });
  connect(cancelButton_, &QPushButton::clicked, this, &OpenFileDialog::OnCancel);
  connect(deleteButton_, &QPushButton::clicked, this, &OpenFileDialog::OnDelete);
  connect(helpButton_, &QPushButton::clicked, this, [this] {
    if (hooks_.showHelp) hooks_.showHelp();
  });
  connect(previousButton_, &QPushButton::clicked, this, [this] { OnNext(false); });
  connect(nextButton_, &QPushButton::clicked, this, [this] { OnNext(true); });
  connect(enterButton_, &QPushButton::clicked, this, &OpenFileDialog::OnEnter);

  // The dialog's keys: Ctrl+N presses "N", Ctrl+P presses "P" (a disabled button ignores it).
  ctrlN_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
  connect(ctrlN_, &QShortcut::activated, nextButton_, &QPushButton::click);
  ctrlP_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
  connect(ctrlP_, &QShortcut::activated, previousButton_, &QPushButton::click);
}

// keysEnabled_ also gates the Space handling in eventFilter, so one call turns all the dialog's
// keys off.
void OpenFileDialog::SetKeysEnabled(bool enabled) {
  keysEnabled_ = enabled;
  ctrlN_->setEnabled(enabled);
  ctrlP_->setEnabled(enabled);
}

QWidget* OpenFileDialog::Control(int id) const {
  if (id == 300) return const_cast<OpenFileDialog*>(this);
  return findChild<QWidget*>(QString::number(id));
}

// setText below may fire OnMaskEdited and make the mask the current file text; SetCurrentFileText
// afterwards replaces it with the loaded picture's name, so this order matters.
void OpenFileDialog::InitFromSettings() {
  const std::shared_ptr<const Settings> settings = SettingsSnapshot();
  confirmDelete_->setChecked(settings->confirmOnDelete != 0);
  lowPriority_->setChecked(settings->lowPriorityRead != 0);
  browseMode_->setChecked(settings->browseMode != 0);
  (ByName(settings->sortOrder) ? sortName_ : sortDate_)->setChecked(true);
  // The settings field is a fixed char array that may lack a terminator; strnlen keeps the copy
  // inside it.
  listingMask_ =
      std::string(settings->fileMask, strnlen(settings->fileMask, sizeof settings->fileMask));
  maskEdit_->setText(Show(listingMask_));
  SetCurrentFileText(g_picture.loadName.Get());
}

// Empty slots are skipped; the selected item is the one equal to the first slot, or none (-1 from
// findData) when that slot is empty.
void OpenFileDialog::FillQuickDirs() {
  quickDirBox_->clear();
  std::vector<std::string> dirs;
  const std::shared_ptr<const Settings> settings = SettingsSnapshot();
  for (const auto& slot : settings->quickDirs) {
    std::string dir(slot, strnlen(slot, sizeof slot));
    if (!dir.empty()) dirs.push_back(std::move(dir));
  }
  // Descending order, as the list has always shown them.
  std::sort(dirs.begin(), dirs.end(),
            [](const std::string& a, const std::string& b) { return LessNoCase(b, a); });
  for (const std::string& dir : dirs) quickDirBox_->addItem(Show(dir), Bytes(dir));
  const auto& first = settings->quickDirs[0];
  quickDirBox_->setCurrentIndex(
      quickDirBox_->findData(Bytes(std::string(first, strnlen(first, sizeof first)))));
}

void OpenFileDialog::FillDriveBox() {
  driveBox_->clear();
  const std::vector<std::string>& drives = DriveList();
  for (const std::string& drive : drives) driveBox_->addItem(Show(drive), Bytes(drive));
  // DriveIndexOf picks the longest mount point that is a prefix of shownDir_, so "/home/x" selects
  // "/home" over "/".
  driveBox_->setCurrentIndex(DriveIndexOf(shownDir_, drives));
}

// Scans ".", the process current directory, so callers must change directory first. shownDir_
// records the folder the lists now show, and row numbers of both lists refer to entries_ and
// subdirs_ from this scan.
void OpenFileDialog::FillOpenLists() {
  WaitPointer wait;
  shownDir_ = CurrentDirectory();
  if (shownDir_.empty()) {
    // The current directory was removed under us: start again from the root.
    ChangeDirectory("/");
    shownDir_ = CurrentDirectory();
  }
  DirectoryListing listing = ScanDirectory(listingMask_, ".");
  entries_ = std::move(listing.files);
  subdirs_ = std::move(listing.subdirs);
  fileList_->clear();
  dirList_->clear();

  // Built from the same shownDir_ and subdirs_ that OnDirectoryActivated later passes to
  // DirectoryForTreeLine, so a row maps back to its folder.
  std::vector<std::string> tree = DirectoryTreeLines(shownDir_, subdirs_);
  {
    SuspendRedraw suspend(dirList_, static_cast<qsizetype>(tree.size()));
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(tree.size()));
    for (const std::string& line : tree) lines << Show(line);
    dirList_->addItems(lines);
  }
  FillFileList();
  FillDriveBox();
  listsFilled_ = true;
}

void OpenFileDialog::FillFileList() {
  // The order is read from the settings each time; shownSort_ remembers it for BrowseLine,
  // ApplySettings and OnSortChosen.
  shownSort_ = SettingsSnapshot()->sortOrder;
  // Sorting entries_ in place keeps row i of the list equal to entries_[i], which OnDelete and
  // OnFileActivated rely on.
  SortEntries(entries_, shownSort_);
  (ByName(shownSort_) ? sortName_ : sortDate_)->setChecked(true);
  fileList_->clear();
  SuspendRedraw suspend(fileList_, static_cast<qsizetype>(entries_.size()));
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(entries_.size()));
  for (const FileEntry& entry : entries_) lines << Show(FileLine(entry, shownSort_));
  fileList_->addItems(lines);
}

// Clearing listsFilled_ makes Reinitialize and Browse scan again before the lists are used.
void OpenFileDialog::EmptyLists() {
  fileList_->clear();
  dirList_->clear();
  entries_.clear();
  subdirs_.clear();
  listsFilled_ = false;
}

// AddDirToHistory returns where the folder was inserted, or -1 when it was present; either way the
// box then selects it. Example: history {"/a", "/c"} plus "/b" inserts at index 1.
void OpenFileDialog::AddCurrentDirToHistory() {
  std::string dir = CurrentDirectory();
  if (dir.empty()) return;
  int at = pixavue::AddDirToHistory(history_, dir);
  if (at >= 0) historyBox_->insertItem(at, Show(dir), Bytes(dir));
  historyBox_->setCurrentIndex(historyBox_->findData(Bytes(dir)));
}

// Callers usually refill the lists even after a failure, which then shows the unchanged folder
// again.
bool OpenFileDialog::ChangeDirectory(const std::string& dir) {
  // A failed change leaves the current directory as it was.
  return !dir.empty() && chdir(dir.c_str()) == 0;
}

// The label and tip are always updated, but the currentFileChanged hook fires only when the text
// really changes.
void OpenFileDialog::SetCurrentFileText(const std::string& text) {
  const bool changed = currentFile_ != text;
  currentFile_ = text;
  currentFileLabel_->setText(Show(text));
  currentFileLabel_->setToolTip(Show(text));
  if (changed && hooks_.currentFileChanged) hooks_.currentFileChanged(text);
}

// May be called from a load thread: the call is queued onto the dialog's thread, the only one that
// may touch its widgets.
void OpenFileDialog::EnableOpenButtons(bool enabled) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this, enabled] { EnableOpenButtons(enabled); },
                              Qt::QueuedConnection);
    return;
  }
  openButton_->setEnabled(enabled);
  previousButton_->setEnabled(enabled);
  nextButton_->setEnabled(enabled);
}

// click() on a disabled button does nothing, so a disabled "N" also blocks this.
void OpenFileDialog::PressNext() {
  if (isVisible()) nextButton_->click();
}

void OpenFileDialog::PressPrevious() {
  if (isVisible()) previousButton_->click();
}

// When hidden, outside browse mode the controls are reset from the settings; the lists are scanned
// again only if EmptyLists dropped them.
void OpenFileDialog::Reinitialize() {
  if (!isVisible()) {
    if (!SettingsSnapshot()->browseMode) InitFromSettings();
    if (!listsFilled_) FillOpenLists();
    show();
  }
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

// The anchor is the first of the current file text and the picture name that holds no mask
// characters and names a regular file. It gives the name and date BrowseLine counts from; the
// folder comes from the anchor, else the shown or current directory.
void OpenFileDialog::Browse(BrowseStep step, const std::string& picture) {
  std::string anchorPath;
  struct stat anchorStat {};
  const std::string* candidates[] = {&currentFile_, &picture};
  for (const std::string* candidate : candidates) {
    if (candidate->empty() || !NamesFile(*candidate)) continue;
    std::string path = AbsoluteFileName(*candidate, CurrentDirectory());
    // stat follows links; the modification time becomes the anchor's date key so it sorts where
    // the listing would place that file.
    if (stat(path.c_str(), &anchorStat) == 0 && S_ISREG(anchorStat.st_mode)) {
      anchorPath = std::move(path);
      break;
    }
  }
  std::string folder = listsFilled_ ? shownDir_ : CurrentDirectory();
  FileEntry anchor;
  if (!anchorPath.empty()) {
    // anchorPath is absolute, so a slash is always found; a slash at index 0 means the file lies
    // in the root.
    const size_t slash = anchorPath.rfind('/');
    anchor.name = anchorPath.substr(slash + 1);
    anchor.dateKey = DateKeyFromTime(anchorStat.st_mtime);
    // The folder as the current directory names it (links resolved), to compare with the lists'.
    const std::string dir = slash == 0 ? "/" : anchorPath.substr(0, slash);
    if (char* real = realpath(dir.c_str(), nullptr)) {
      folder = real;
      free(real);
    }
  }
  // The folder is scanned only when it differs from the one shown; if chdir fails while lists
  // exist, the old lists are browsed.
  if (!listsFilled_ || folder != shownDir_) {
    if (ChangeDirectory(folder) || !listsFilled_) {
      FillOpenLists();
      AddCurrentDirToHistory();
    }
  }
  const int row = BrowseLine(entries_, shownSort_, anchorPath.empty() ? nullptr : &anchor, step);
  if (row < 0) return;
  fileList_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  fileList_->scrollToItem(fileList_->item(row));
  OnFileActivated(row, false);  // walking the folder is browsing: a script is no picture
}

// The file list is rebuilt only when the choice between name and date changes; other sort values
// are treated as the same order.
void OpenFileDialog::ApplySettings() {
  confirmDelete_->setChecked(SettingsSnapshot()->confirmOnDelete != 0);
  lowPriority_->setChecked(SettingsSnapshot()->lowPriorityRead != 0);
  browseMode_->setChecked(SettingsSnapshot()->browseMode != 0);
  if (ByName(SettingsSnapshot()->sortOrder) != ByName(shownSort_)) {
    fileList_->clearSelection();
    FillFileList();
  }
  FillQuickDirs();
}

// Mask texts become a new listing, folders are entered, and anything else is opened. Outside
// browse mode the dialog hides and drops its lists before the openFile hook runs.
void OpenFileDialog::OpenCurrent(bool chosen) {
  const std::string text = currentFile_;
  if (text.empty()) return;
  if (!NamesFile(text)) {
    ApplyMask(text);
    return;
  }
  // Relative names are taken in the process current directory, the folder the lists were scanned
  // from after a successful change.
  std::string path = AbsoluteFileName(text, CurrentDirectory());
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // A folder typed by name: go into it rather than try to load it.
    ChangeDirectory(path);
    FillOpenLists();
    AddCurrentDirToHistory();
    return;
  }
  if (!SettingsSnapshot()->browseMode) {
    hide();
    EmptyLists();
  }
  SetCurrentFileText(path);
  ActivateMain();
  if (hooks_.openFile) hooks_.openFile(path, chosen);
}

void OpenFileDialog::ApplyMask(const std::string& text) {
  MaskAndFolder split = SplitMaskAndFolder(ExpandHome(text));
  if (split.hasFolder) ChangeDirectory(split.folder);
  listingMask_ = split.mask;
  maskEdit_->setText(Show(split.mask));
  FillOpenLists();
  AddCurrentDirToHistory();
}

// Only the field decides between file and mask; OpenCurrent then opens currentFile_, which typing
// or a later selection has set.
void OpenFileDialog::OnEnter() {
  std::string mask = maskEdit_->text().toStdString();
  if (NamesFile(mask))
    OpenCurrent();
  else
    ApplyMask(mask);
}

// Clearing the selection makes clear that Open now acts on the typed text, not on a list line.
void OpenFileDialog::OnMaskEdited(const QString& text) {
  SetCurrentFileText(text.toStdString());
  fileList_->clearSelection();
}

// In browse mode the dialog stays: the cancel flag is set when a load runs and cleared otherwise,
// and the main window is activated.
void OpenFileDialog::OnCancel() {
  if (SettingsSnapshot()->browseMode) {
    hooks_.setLoadCancel(hooks_.loadRunning());
    ActivateMain();
  } else {
    hide();
    EmptyLists();
  }
}

// In browse mode OnCancel leaves the dialog shown; QDialog::reject then hides it anyway.
void OpenFileDialog::reject() {
  // Esc and the window's close button: "Cancel", and the dialog closes in either mode.
  OnCancel();
  QDialog::reject();
}

// Only a text without mask characters is deleted; the lines go only when the file's folder is the
// one shown.
void OpenFileDialog::OnDelete() {
  const std::string text = currentFile_;
  if (!NamesFile(text)) {
    if (g_warnings) ErrorBox("Delete Error", "Invalide Filename for delete");
    return;
  }
  if (SettingsSnapshot()->confirmOnDelete && !AskYesNo("Delete", "Delete " + text)) return;
  const std::string path = AbsoluteFileName(text, CurrentDirectory());
  if (unlink(path.c_str()) != 0) {
    if (g_warnings) ErrorBox("Delete Error", "Couldn't delete file.");
    return;
  }
  SetCurrentFileText("");
  // Drop the file's lines (a file that matched two masks has two).
  size_t slash = path.rfind('/');
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  std::string name = path.substr(slash + 1);
  if (folder != shownDir_) return;
  // Walking from the end keeps the indices still to check valid after each erase, and entries_ and
  // the list rows stay parallel.
  for (int row = static_cast<int>(entries_.size()) - 1; row >= 0; --row) {
    if (entries_[static_cast<size_t>(row)].name != name) continue;
    entries_.erase(entries_.begin() + row);
    delete fileList_->takeItem(row);
  }
}

// -1 when nothing is selected, the value NextLine and PreviousLine expect for "none".
int OpenFileDialog::SelectedFileRow() const {
  const QList<QListWidgetItem*> selected = fileList_->selectedItems();
  return selected.isEmpty() ? -1 : fileList_->row(selected.first());
}

void OpenFileDialog::OnNext(bool forward) {
  int count = fileList_->count();
  if (count == 0) return;
  int selected = SelectedFileRow();
  int row = forward ? NextLine(count, selected) : PreviousLine(count, selected);
  fileList_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  fileList_->scrollToItem(fileList_->item(row));
  OnFileActivated(row, false);
}

// A selection only names the file; it is opened by activation, "N"/"P" or Open.
void OpenFileDialog::OnFileSelectionChanged() {
  int row = SelectedFileRow();
  if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return;
  SetCurrentFileText(JoinPath(shownDir_, entries_[static_cast<size_t>(row)].name));
}

// Rows outside entries_ are ignored, so a stale row after a rescan opens nothing.
void OpenFileDialog::OnFileActivated(int row, bool chosen) {
  if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return;
  SetCurrentFileText(JoinPath(shownDir_, entries_[static_cast<size_t>(row)].name));
  OpenCurrent(chosen);
}

// An empty target means the row lies outside the tree lines.
void OpenFileDialog::OnDirectoryActivated(int row) {
  std::string target = DirectoryForTreeLine(shownDir_, subdirs_, row);
  if (target.empty()) return;
  ChangeDirectory(target);
  FillOpenLists();
  AddCurrentDirToHistory();
}

// Choosing the drive that is already the current directory does nothing; any other goes to the
// mount point itself.
void OpenFileDialog::OnDriveChosen(int index) {
  if (index < 0) return;
  std::string drive = FromBytes(driveBox_->itemData(index).toByteArray());
  // No drive keeps a current directory of its own here: choosing one goes to its top.
  if (drive == CurrentDirectory()) return;
  ChangeDirectory(drive);
  FillOpenLists();
  AddCurrentDirToHistory();
}

// Quick directories may start with "~", expanded here before the change.
void OpenFileDialog::OnQuickDirChosen(int index) {
  if (index < 0) return;
  std::string dir = FromBytes(quickDirBox_->itemData(index).toByteArray());
  if (dir.empty()) return;
  ChangeDirectory(ExpandHome(dir));
  FillOpenLists();
  AddCurrentDirToHistory();
}

// Not added to the history again: the folder came from it.
void OpenFileDialog::OnHistoryChosen(int index) {
  if (index < 0) return;
  std::string dir = FromBytes(historyBox_->itemData(index).toByteArray());
  if (dir.empty()) return;
  ChangeDirectory(dir);
  FillOpenLists();
}

// Returns only when both the settings and the shown list already use this order; otherwise the
// setting is written first, since FillFileList reads it back.
void OpenFileDialog::OnSortChosen(int order) {
  if (ByName(order) == ByName(SettingsSnapshot()->sortOrder) && ByName(order) == ByName(shownSort_))
    return;
  ChangeSettings([order](Settings& s) { s.sortOrder = order; });
  fileList_->clearSelection();
  FillFileList();
}

// Wide mode hides the drive box and gives its room to the history box at twice the base width.
void OpenFileDialog::OnHistoryWide(bool wide) {
  driveLabel_->setVisible(!wide);
  driveBox_->setVisible(!wide);
  historyBox_->setFixedWidth(wide ? 2 * historyWidth_ : historyWidth_);
}

void OpenFileDialog::ActivateMain() {
  if (hooks_.activateMain) hooks_.activateMain();
}

// Keypad Enter counts too: the keypad modifier is masked out, but any other modifier lets the key
// pass to QDialog.
void OpenFileDialog::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // In the lists Enter has already opened the line (the lists' activation); elsewhere it is
    // the invisible default button's.
    QWidget* focus = focusWidget();
    if (focus != fileList_ && focus != dirList_) enterButton_->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Installed on both lists in BuildControls; with keysEnabled_ false Space behaves as usual.
bool OpenFileDialog::eventFilter(QObject* watched, QEvent* event) {
  // Space in the lists minimises the main window (elsewhere it types a blank or presses the
  // focused button, as usual).
  if (keysEnabled_ && event->type() == QEvent::KeyPress &&
      (watched == fileList_ || watched == dirList_)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      if (hooks_.minimizeMain) hooks_.minimizeMain();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The "N" button is hidden while the dialog is minimized and shown again when it is restored.
void OpenFileDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) nextButton_->setVisible(!isMinimized());
  QDialog::changeEvent(event);
}

}  // namespace pixavue
