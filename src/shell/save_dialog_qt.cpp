/*
 * Builds the three Qt save dialogs: a JPEG options box, a TIFF compression picker and the "File
 * Save" chooser, which ends with an absolute path it has checked. RunSaveDialog opens the chooser
 * on the picture's name and the current directory. Its Save button first runs the chosen format's
 * option dialog, then checks the name and probes the target with CheckSaveTarget before storing
 * savePath_. The shown folder lives in folder_, entries_ and subdirs_. FillLists rescans and
 * rebuilds both lists, while FillFileList only re-sorts and redraws the file list, with shownSort_
 * recording the order entries_ already has. Most controls write to the shared settings through
 * ChangeSettings as soon as they change, so they outlast a cancel; RunSaveDialog puts the sort
 * order back afterwards.
 */
#include "shell/save_dialog_qt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

#include "core/alerts.h"
#include "core/picture.h"
#include "shell/save_names.h"
#include "shell/save_worker.h"
#include "platform/dialog_kit_qt.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

// Used as the title of each error box OnSave can raise: a bad character, a path that is not a
// file, and a file that cannot be created.
constexpr const char* kErrorTitle = "Save File Error";
constexpr const char* kWarningTitle = "Save File Warning";
constexpr const char* kInvalidName = "Invalid File Name";
// The save dialog lists every file, so that the user sees what a name would replace.
constexpr const char* kListMask = "*.*";

// Passing the size means the whole std::string is converted, even a byte sequence that holds a
// zero.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

QSpinBox* PercentSpin(int value, int id, QWidget* parent) {
  return MakeSpinBox(id, 1, 100, value, parent);
}

// Checks the group's button with the given id, if there is one.
void CheckId(QButtonGroup* group, int id) {
  // group->button() gives null for an id it does not know, so a stored setting that matches no
  // button leaves the whole group unchecked instead of crashing.
  if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

// Any event other than a key press is rejected before the cast, so the static_cast to QKeyEvent
// only ever sees key events. Both the main Return key and the keypad Enter count.
bool IsEnter(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// True only for an existing directory the process may search (execute right). stat follows links,
// so a link to a folder also passes. An empty path is refused before any system call.
bool CanEnter(const std::string& dir) {
  struct stat st;
  return !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(dir.c_str(), X_OK) == 0;
}

// The wait pointer while a folder is read.
class WaitCursor {
 public:
  // The override cursor is set for this object's lifetime and restored by the destructor. Copying
  // is deleted so that one set is never restored twice.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// ---- JPEG Save ---------------------------------------------------------------------------

JpegSaveDialog::JpegSaveDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("JPEG Save");
  SetDialogId(this, kDialogId);

  // The snapshot only supplies the starting values. Every later change goes through
  // ChangeSettings.
  const std::shared_ptr<const Settings> settings = SettingsSnapshot();
  quality_ = PercentSpin(settings->jpegQuality, kQuality, this);
  smoothFactor_ = PercentSpin(settings->jpegSmoothFactor, kSmoothFactor, this);
  // The settings fields are integers, so any non-zero value shows as checked.
  auto* optimize = MakeCheckBox("Optimize", kOptimize, settings->jpegSaveOptimize != 0, this);
  auto* smooth = MakeCheckBox("Smooth on", kSmooth, settings->jpegSaveSmooth != 0, this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Jpeg save quality", this), 0, 0);
  grid->addWidget(quality_, 0, 1);
  grid->addWidget(optimize, 1, 0, 1, 2);
  grid->addWidget(smooth, 2, 0, 1, 2);
  grid->addWidget(new QLabel("Smooth Factor", this), 3, 0);
  grid->addWidget(smoothFactor_, 3, 1);

  // OK is the default button.
  const ButtonRow row(this, {{"OK", kOk}, {"Cancel", kCancel}, {"Help", kHelp}}, kOk,
                      /*stretch=*/true);
  QPushButton* ok = row.button(kOk);
  QPushButton* cancel = row.button(kCancel);
  QPushButton* help = row.button(kHelp);
  QHBoxLayout* buttons = row.layout();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // The two check boxes count at once, even when the dialog is cancelled afterwards.
  connect(optimize, &QCheckBox::toggled, this,
          [](bool on) { ChangeSettings([on](Settings& s) { s.jpegSaveOptimize = on; }); });
  connect(smooth, &QCheckBox::toggled, this,
          [](bool on) { ChangeSettings([on](Settings& s) { s.jpegSaveSmooth = on; }); });
  connect(ok, &QPushButton::clicked, this, [this] {
    // Text still being typed into a spin button counts.
    quality_->interpretText();
    smoothFactor_->interpretText();
    // Both values are read after interpretText and stored in one ChangeSettings call. Ending with
    // kOk is what OnSave compares exec()'s result against.
    const int quality = quality_->value(), smoothFactor = smoothFactor_->value();
    ChangeSettings([=](Settings& s) {
      s.jpegQuality = quality;
      s.jpegSmoothFactor = smoothFactor;
    });
    done(kOk);
  });
  // Cancel, Esc and closing the window all end up in reject(), and so in done(kCancel).
  connect(cancel, &QPushButton::clicked, this, &JpegSaveDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  quality_->setFocus();
}

// QDialog::reject would return QDialog::Rejected (0). This override makes every dismissal return
// kCancel (2) instead.
void JpegSaveDialog::reject() { done(kCancel); }

// ---- TIFF Compression --------------------------------------------------------------------

TiffCompressionDialog::TiffCompressionDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("TIFF Compression");
  SetDialogId(this, kDialogId);

  // checkedId() on this group drives done(). It gives -1 when no button is checked.
  choices_ = new QButtonGroup(this);
  auto* radios = new QVBoxLayout;
  const std::pair<const char*, int> kChoices[] = {
      {"None", kNone},
      {"LZW", kLzw},
      {"PackBits", kPackBits},
      {"CCITT Fax Group 3", kFax3},
      {"CCITT Fax Group 4 ", kFax4},
  };
  // MakeRadio gets the group and the id, and every later lookup by id (CheckId, checkedId,
  // button()) depends on that pairing.
  for (const auto& [text, id] : kChoices) radios->addWidget(MakeRadio(text, id, choices_, this));
  CheckId(choices_, kNone);

  // OK is the default button.
  const ButtonRow row(this, {{"OK", kOk}, {"Cancel", kCancel}, {"Help", kHelp}}, kOk,
                      /*stretch=*/true);
  QPushButton* ok = row.button(kOk);
  QPushButton* cancel = row.button(kCancel);
  QPushButton* help = row.button(kHelp);
  QHBoxLayout* buttons = row.layout();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(radios);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] { done(kOk); });
  connect(cancel, &QPushButton::clicked, this, &TiffCompressionDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  choices_->button(kNone)->setFocus();
}

void TiffCompressionDialog::reject() { done(kCancel); }

// Because reject() also calls done(), this switch runs on every close, so the checked button sets
// g_tiffCompression even after Cancel. A checkedId() of -1, or kNone, falls to the default.
void TiffCompressionDialog::done(int result) {
  // TIFF 6.0 Compression tag values.
  switch (choices_->checkedId()) {
    case kLzw: g_tiffCompression = 5; break;
    case kPackBits: g_tiffCompression = 32773; break;
    case kFax3: g_tiffCompression = 3; break;
    case kFax4: g_tiffCompression = 4; break;
    default: g_tiffCompression = 1; break;
  }
  QDialog::done(result);
}

// ---- File Save ---------------------------------------------------------------------------

SaveFileDialog::SaveFileDialog(const std::string& saveAs, const std::string& folder,
                               QWidget* parent)
    : QDialog(parent), folder_(folder.empty() ? "/" : folder) {
  setWindowTitle("File Save");
  SetDialogId(this, kDialogId);
  // BuildControls must come first, because SetSaveAs, FillDriveBox and FillLists all use the
  // widgets it creates.
  BuildControls();
  SetSaveAs(saveAs);
  FillDriveBox();
  FillLists();
  // Typing at once replaces the file's name and keeps its folder and extension.
  const QString text = saveAs_->text();
  // Example: "/home/pics/cat.gif" gives nameStart 11, dot 14, so "cat" is selected. For
  // "/tmp/.cat" the dot is not past nameStart, so the whole ".cat" is selected. With no '/',
  // lastIndexOf gives -1 and nameStart becomes 0.
  const int nameStart = text.lastIndexOf('/') + 1;
  const int dot = text.lastIndexOf('.');
  const int nameEnd = dot > nameStart ? dot : text.size();
  saveAs_->setSelection(nameStart, nameEnd - nameStart);
  saveAs_->setFocus();
}

void SaveFileDialog::BuildControls() {
  saveAs_ = new QLineEdit(this);
  SetControlId(saveAs_, kSaveAs);
  // Longer pasted text is cut at kSaveAsLimit characters by QLineEdit itself.
  saveAs_->setMaxLength(kSaveAsLimit);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel("Save as:", this));
  nameRow->addWidget(saveAs_, 1);

  // Formats, in three columns.
  auto* formatBox = new QGroupBox("Format", this);
  formats_ = new QButtonGroup(this);
  auto* formatGrid = new QGridLayout(formatBox);
  const std::pair<const char*, int> kFormats[] = {
      {"GIF", kSaveGif},           {"JPEG", kSaveJpeg},          {"OS2 BMP", kSaveOs2Bmp},
      {"Wndz BMP", kSaveWinBmp},   {"TIFF", kSaveTiff},          {"X11 BMP", kSaveX11},
      {"Sun Raster", kSaveSun},    {"TARGA", kSaveTarga},        {"TARGA (RLE)", kSaveTargaRle},
      {"PBM (ASCII)", kSavePbmAscii}, {"PBM (RAW)", kSavePbmRaw}, {"PCX", kSavePcx},
      {"PNG", kSavePng},
  };
  // n places the thirteen formats three to a row. For example, PNG is n = 12, so it goes to row 4,
  // column 0.
  int n = 0;
  for (const auto& [text, id] : kFormats) {
    formatGrid->addWidget(MakeRadio(text, id, formats_, formatBox), n / 3, n % 3);
    ++n;
  }
  const std::shared_ptr<const Settings> settings = SettingsSnapshot();
  CheckId(formats_, settings->saveFormat);

  auto* colorBox = new QGroupBox("Colors", this);
  colors_ = new QButtonGroup(this);
  auto* colorColumn = new QVBoxLayout(colorBox);
  colorColumn->addWidget(MakeRadio("Full", kSaveFullColor, colors_, colorBox));
  colorColumn->addWidget(MakeRadio("Grayscale", kSaveGrayscale, colors_, colorBox));
  colorColumn->addWidget(MakeRadio("B/W Dithered", kSaveBwDithered, colors_, colorBox));
  colorColumn->addStretch();
  CheckId(colors_, settings->saveColors);

  auto* optionColumn = new QVBoxLayout;
  // A pointer to member lets one lambda serve all four int32_t options. The field is captured by
  // value, so each box writes only its own field. The toggled bool is stored as 0 or 1.
  auto addOption = [&](const char* text, int id, int32_t Settings::*field) {
    QCheckBox* box = MakeCheckBox(text, id, (*settings).*field != 0, this);
    // The options count at once and stay when the dialog is cancelled.
    connect(box, &QCheckBox::toggled, this, [field](bool on) {
      ChangeSettings([field, on](Settings& s) { s.*field = on; });
    });
    optionColumn->addWidget(box);
  };
  addOption("Save at displayed size", kDisplayedSize, &Settings::saveAtDisplayedSize);
  addOption("RLE Encode", kRleEncode, &Settings::rleEncode);
  addOption("Save at low priority", kLowPriority, &Settings::saveLowPriority);
  addOption("Iconify", kIconify, &Settings::iconifyOnSave);
  optionColumn->addStretch();

  auto* choiceRow = new QHBoxLayout;
  choiceRow->addWidget(formatBox);
  choiceRow->addWidget(colorBox);
  choiceRow->addLayout(optionColumn);

  // The folder: files, directories, drive, quick dirs, order.
  fileList_ = new QListWidget(this);
  SetControlId(fileList_, kFiles);
  dirList_ = new QListWidget(this);
  SetControlId(dirList_, kDirectories);
  // The filter lets eventFilter take Enter on the directory list before the dialog's default
  // button sees it.
  dirList_->installEventFilter(this);
  driveBox_ = new QComboBox(this);
  SetControlId(driveBox_, kDrive);
  quickDirBox_ = new QComboBox(this);
  SetControlId(quickDirBox_, kQuickDir);
  // Each slot is a fixed char array that may fill up without a terminating zero. strnlen stops at
  // the array's end, and empty slots add no item.
  for (const auto& slot : settings->quickDirs) {
    std::string dir(slot, strnlen(slot, sizeof slot));
    // The item keeps the folder's own bytes; the text is only for the eye.
    if (!dir.empty()) quickDirBox_->addItem(FromUtf8(dir), QByteArray::fromStdString(dir));
  }
  // With no current item, the user's first choice is always a real activation, and no folder
  // appears chosen at start.
  quickDirBox_->setCurrentIndex(-1);

  sort_ = new QButtonGroup(this);
  auto* sortRow = new QHBoxLayout;
  sortRow->addWidget(new QLabel("Sort by:", this));
  sortRow->addWidget(MakeRadio("Name", kSortByName, sort_, this));
  sortRow->addWidget(MakeRadio("Date", kSortByDate, sort_, this));
  sortRow->addStretch();
  // Any stored order other than Name shows as Date.
  CheckId(sort_, settings->sortOrder == kSortByName ? kSortByName : kSortByDate);

  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel("Files:", this), 0, 0);
  lists->addWidget(new QLabel("Directory:", this), 0, 1);
  lists->addWidget(fileList_, 1, 0);
  lists->addWidget(dirList_, 1, 1);
  auto* boxes = new QGridLayout;
  boxes->addWidget(new QLabel("Drive:", this), 0, 0);
  boxes->addWidget(driveBox_, 0, 1);
  boxes->addWidget(new QLabel("Quick Dir:", this), 1, 0);
  boxes->addWidget(quickDirBox_, 1, 1);
  boxes->setColumnStretch(1, 1);

  // Save is the default button: Enter in "Save as:" or on a file line saves.
  const ButtonRow row(this, {{"Save", kSave}, {"Cancel", kCancel}, {"Help", kHelp}}, kSave,
                      /*stretch=*/true);
  QPushButton* save = row.button(kSave);
  QPushButton* cancel = row.button(kCancel);
  QPushButton* help = row.button(kHelp);
  QHBoxLayout* buttons = row.layout();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(nameRow);
  layout->addLayout(choiceRow);
  layout->addLayout(sortRow);
  layout->addLayout(lists, 1);
  layout->addLayout(boxes);
  layout->addLayout(buttons);

  connect(formats_, &QButtonGroup::idClicked, this, &SaveFileDialog::OnFormatClicked);
  connect(colors_, &QButtonGroup::idClicked, this,
          [](int id) { ChangeSettings([id](Settings& s) { s.saveColors = id; }); });
  connect(sort_, &QButtonGroup::idClicked, this, &SaveFileDialog::OnSortChosen);
  // Selecting a line (mouse or keys) names the file; merely entering the list does not.
  connect(fileList_, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> selected = fileList_->selectedItems();
    if (!selected.isEmpty()) OnFileChosen(fileList_->row(selected.front()));
  });
  // Clicking a line that is already selected changes no selection. This connection still makes
  // that click name the file.
  connect(fileList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { OnFileChosen(fileList_->row(item)); });
  // The name is set first, so OnSave checks the line that was double-clicked.
  connect(fileList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    OnFileChosen(fileList_->row(item));
    OnSave();
  });
  connect(dirList_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OnDirectoryActivated(dirList_->row(item)); });
  // activated fires only on a user choice. The setCurrentIndex calls in this file are also made
  // under QSignalBlocker.
  connect(driveBox_, &QComboBox::activated, this, &SaveFileDialog::OnDriveChosen);
  connect(quickDirBox_, &QComboBox::activated, this, &SaveFileDialog::OnQuickDirChosen);
  connect(save, &QPushButton::clicked, this, &SaveFileDialog::OnSave);
  connect(cancel, &QPushButton::clicked, this, &SaveFileDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
}

// The QString is converted to UTF-8 bytes, the form every path helper here takes.
std::string SaveFileDialog::SaveAsText() const { return saveAs_->text().toUtf8().toStdString(); }

void SaveFileDialog::SetSaveAs(const std::string& text) { saveAs_->setText(FromUtf8(text)); }

void SaveFileDialog::reject() { done(kCancel); }

bool SaveFileDialog::eventFilter(QObject* watched, QEvent* event) {
  // Enter on a directory line changes to it (and must not reach the default "Save" button).
  if (watched == dirList_ && IsEnter(event)) {
    // currentRow() may be -1 when there is no current line. Returning true consumes the key either
    // way.
    OnDirectoryActivated(dirList_->currentRow());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void SaveFileDialog::FillDriveBox() {
  // The box is cleared and refilled without emitting signals, so rebuilding it cannot start a
  // folder change.
  const QSignalBlocker block(driveBox_);
  driveBox_->clear();
  const std::vector<std::string>& drives = DriveList();
  for (const std::string& drive : drives) driveBox_->addItem(FromUtf8(drive));
  driveBox_->setCurrentIndex(DriveIndexOf(folder_, drives));
}

void SaveFileDialog::FillLists() {
  {
    // The scope ends the wait cursor once the scan is done, before the lists are drawn.
    WaitCursor wait;
    DirectoryListing listing = ScanDirectory(kListMask, folder_);
    entries_ = std::move(listing.files);
    subdirs_ = std::move(listing.subdirs);
  }
  // Repainting is off while the lines are added, so the widget draws once instead of once per
  // item.
  dirList_->setUpdatesEnabled(false);
  dirList_->clear();
  for (const std::string& line : DirectoryTreeLines(folder_, subdirs_))
    dirList_->addItem(FromUtf8(line));
  dirList_->setUpdatesEnabled(true);
  // 0 matches neither sort order (150, 155), so FillFileList always sorts the freshly scanned
  // entries.
  shownSort_ = 0;
  FillFileList();
  const QSignalBlocker block(driveBox_);
  driveBox_->setCurrentIndex(DriveIndexOf(folder_, DriveList()));
}

// The rows are built in entries_ order, and OnFileChosen uses that to map a row back to an entry.
// Sorting happens only when the stored order differs from shownSort_.
void SaveFileDialog::FillFileList() {
  const int order = SettingsSnapshot()->sortOrder;
  if (order != shownSort_) {
    SortEntries(entries_, order);
    shownSort_ = order;
  }
  const QSignalBlocker block(fileList_);
  fileList_->setUpdatesEnabled(false);
  fileList_->clear();
  for (const FileEntry& entry : entries_) fileList_->addItem(FromUtf8(FileLine(entry, order)));
  fileList_->setUpdatesEnabled(true);
}

// On success, only the file-name part of "Save as:" is kept, and it is joined to the new folder
// before the lists are rescanned.
void SaveFileDialog::ChangeFolder(const std::string& dir) {
  // A folder that cannot be entered leaves everything as it was.
  if (!CanEnter(dir)) return;
  folder_ = dir;
  SetSaveAs(JoinPath(folder_, BaseName(SaveAsText())));
  FillLists();
}

// Example: "/a/cat.gif" with PNG chosen becomes "/a/cat.png". An unknown format's extension is "",
// so "/a/cat.gif" would become "/a/cat".
void SaveFileDialog::OnFormatClicked(int format) {
  ChangeSettings([format](Settings& s) { s.saveFormat = format; });
  SetSaveAs(WithFormatExtension(SaveAsText(), SaveFormatExtension(format)));
}

// Re-choosing the shown order does nothing, which avoids a needless re-sort and redraw.
void SaveFileDialog::OnSortChosen(int order) {
  if (order == SettingsSnapshot()->sortOrder) return;
  ChangeSettings([order](Settings& s) { s.sortOrder = order; });
  FillFileList();
}

void SaveFileDialog::OnFileChosen(int row) {
  // The bounds check guards against -1 and against stale rows, since entries_ and the list rows
  // have the same count.
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  SetSaveAs(JoinPath(folder_, entries_[row].name));
}

void SaveFileDialog::OnDirectoryActivated(int row) {
  // An empty result means the line leads to no folder, and the folder stays as it is.
  std::string dir = DirectoryForTreeLine(folder_, subdirs_, row);
  if (!dir.empty()) ChangeFolder(dir);
}

void SaveFileDialog::OnDriveChosen(int index) {
  const std::vector<std::string>& drives = DriveList();
  if (index < 0 || index >= static_cast<int>(drives.size())) return;
  // Choosing a mount point goes there, also from a folder below it.
  if (drives[index] == folder_) return;
  // If CanEnter refuses the mount point, folder_ is unchanged, and the lines below select its
  // drive again.
  ChangeFolder(drives[index]);
  // A mount point that cannot be entered: the box goes back to the folder shown.
  const QSignalBlocker block(driveBox_);
  driveBox_->setCurrentIndex(DriveIndexOf(folder_, drives));
}

void SaveFileDialog::OnQuickDirChosen(int index) {
  if (index < 0) return;
  // The item's data holds the folder's raw bytes, so a name that is not valid UTF-8 still comes
  // through exactly.
  std::string dir = quickDirBox_->itemData(index).toByteArray().toStdString();
  // Only "Save as:" changes; the lists keep the folder they show. Example: "/pics/" and
  // "/tmp/cat.gif" give "/pics/cat.gif".
  SetSaveAs(QuickDirSaveName(dir, SaveAsText()));
}

void SaveFileDialog::OnSave() {
  // The format's own options come first; a cancelled sub-dialog keeps this dialog open.
  bool optionsCancelled = false;
  // The format comes from the settings, which OnFormatClicked updates on every click.
  const int32_t format = SettingsSnapshot()->saveFormat;
  if (format == kSaveJpeg) {
    JpegSaveDialog options(this);
    connect(&options, &JpegSaveDialog::helpRequested, this, &SaveFileDialog::helpRequested);
    // Help from the sub-dialog is forwarded through this dialog's own helpRequested, so
    // RunSaveDialog's single connection covers it.
    optionsCancelled = options.exec() != JpegSaveDialog::kOk;
  } else if (format == kSaveTiff) {
    TiffCompressionDialog options(this);
    connect(&options, &TiffCompressionDialog::helpRequested, this,
            &SaveFileDialog::helpRequested);
    optionsCancelled = options.exec() != TiffCompressionDialog::kOk;
  }

  const std::string text = SaveAsText();
  // A bad name is reported even after the sub-dialog was cancelled. The box appears only when
  // g_warnings is set, but the dialog stays open either way.
  if (HasInvalidNameCharacters(text)) {
    if (g_warnings) ErrorBox(kErrorTitle, std::string(kInvalidName) + "\n\n" + text);
    return;
  }
  if (optionsCancelled) return;

  // A relative name is resolved against folder_, not the process's current directory, which this
  // dialog never changes.
  const std::string path = AbsoluteFileName(text, folder_);
  const SaveTargetCheck check = CheckSaveTarget(path);
  switch (check.result) {
    case SaveTargetCheck::kExists:
      // Answering no keeps the dialog open, so the user can pick another name.
      if (!AskYesNo(kWarningTitle, "File exists, overwrite?\n\n" + path)) return;
      break;
    case SaveTargetCheck::kNotAFile:
      ErrorBox(kErrorTitle, std::string(kInvalidName) + "\n\n" + path + "\nis not a file.");
      return;
    case SaveTargetCheck::kCannotCreate:
      ErrorBox(kErrorTitle,
               std::string(kInvalidName) + "\n\n" + path + "\n" + std::strerror(check.error));
      return;
    case SaveTargetCheck::kNew:
      break;
  }
  // savePath_ is set only on this path, so SavePath() is meaningful only after exec() returned
  // kSave.
  savePath_ = path;
  done(kSave);
}

std::optional<std::string> RunSaveDialog(QWidget* parent,
                                         const std::function<void(int)>& showHelp) {
  // The order is read before the dialog opens, because the dialog's "Name"/"Date" buttons rewrite
  // the setting while it runs.
  const int32_t sortOrder = SettingsSnapshot()->sortOrder;
  std::string folder = CurrentDirectory();
  SaveFileDialog dialog(g_picture.loadName.Get(), folder, parent);
  if (showHelp) QObject::connect(&dialog, &SaveFileDialog::helpRequested, showHelp);
  const int result = dialog.exec();
  // The order is restored on every ending, saved or cancelled.
  ChangeSettings([sortOrder](Settings& s) { s.sortOrder = sortOrder; });
  if (result != SaveFileDialog::kSave) return std::nullopt;
  return dialog.SavePath();
}

}  // namespace pixavue
