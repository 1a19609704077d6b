/*
 * Builds the two slide-show dialogs. The options dialog edits the published slide-show options in
 * place: each check box and radio button writes its field the moment it is clicked, and only the
 * seconds wait for OK or Save. The main dialog browses one folder at a time, held in folder_. It
 * keeps entries_ and the file list in the same order, so one row number indexes both. Chosen files
 * move into "Selected Files:" as full paths whose items carry the raw path bytes.
 * RunSlideShowDialog runs the dialog modally and returns that list only when Start closes it.
 */
#include "browse/slide_show_dialog_qt.h"

#include <unistd.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "browse/slide_show_file.h"
#include "core/alerts.h"
#include "core/app_paths.h"
#include "platform/dialog_kit_qt.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace pixavue {

namespace {

// File names are bytes: shown as UTF-8, kept whole in the items' data.
QString Show(const std::string& text) {
  // Decodes the bytes as UTF-8 for display only. A name that is not valid UTF-8 may be shown
  // altered, so the exact bytes travel separately through Bytes and FromItem.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}
// Reads back the bytes that Bytes stored under Qt::UserRole, so a path leaves the list exactly as
// it went in, whatever its display text.
std::string FromItem(const QListWidgetItem* item) {
  const QByteArray bytes = item->data(Qt::UserRole).toByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Folds only ASCII A-Z. Every other byte, including UTF-8 sequences, passes through unchanged, so
// matching on those bytes stays case-sensitive.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Asks for a .sls path and returns an empty string when the user cancels. Save and Load treat that
// empty string as doing nothing.
std::string DefaultChooseFile(QWidget* parent, bool save) {
  const QString filter = "Slide shows (*.sls)";
  QString path;
  if (save) {
    QFileDialog dialog(parent, "Pixavue SlideShow Save", QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Only the save side adds the suffix: a typed "show" comes back as show.sls.
    dialog.setDefaultSuffix("sls");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      path = dialog.selectedFiles().first();
  } else {
    path = QFileDialog::getOpenFileName(parent, "Pixavue SlideShow Open", QString(), filter);
  }
  return path.toStdString();
}

}  // namespace

// ---- "Side Show Options" ---------------------------------------------------------------------

SlideShowOptionsDialog::SlideShowOptionsDialog(std::string settingsPath, QWidget* parent)
    : QDialog(parent), settingsPath_(std::move(settingsPath)) {
  setWindowTitle("Side Show Options");
  SetDialogId(this, kDialogId);
  // This one snapshot sets the starting state of every control. Later changes go through
  // ChangeSlideShowOptions, never back into o.
  const SlideShowOptions o = *SlideShowSnapshot();

  auto* layout = new QVBoxLayout(this);
  // Check boxes: each changes its field at once.
  struct Check {
    const char* text;
    int id;
    int32_t SlideShowOptions::*field;
  };
  // Pointers to members let one loop build all five boxes. c.field names the int32_t each box
  // reads and writes, so a new box needs only a new row here.
  const Check checks[] = {
      {"Fixed Window Size", kFixedWindow, &SlideShowOptions::fixedWindow},
      {"Loop", kLoop, &SlideShowOptions::loop},
      {"Randomize files", kRandomize, &SlideShowOptions::randomize},
      {"Low Priority", kLowPriority, &SlideShowOptions::lowPriority},
      {"Display W\\System Colors", kSystemColors, &SlideShowOptions::systemColors},
  };
  for (const Check& c : checks) {
    auto* box = Tagged(new QCheckBox(c.text, this), c.id);
    box->setChecked(o.*c.field != 0);
    const auto field = c.field;
    // Writes the option on the click itself, before OK is pressed. A show that reads the published
    // options before each picture therefore sees the change at its next picture.
    connect(box, &QCheckBox::clicked, this, [field](bool on) {
      ChangeSlideShowOptions([&](SlideShowOptions& s) { s.*field = on ? 1 : 0; });
    });
    layout->addWidget(box);
  }

  auto* timing = new QButtonGroup(this);
  auto* timingRow = new QHBoxLayout;
  for (auto [text, id] : {std::pair{"Timed", int{kTimed}}, {"Manual", int{kManual}}}) {
    auto* radio = Tagged(new QRadioButton(text, this), id);
    timing->addButton(radio, id);
    timingRow->addWidget(radio);
  }
  timing->button(o.timed ? kTimed : kManual)->setChecked(true);
  connect(timing, &QButtonGroup::idClicked, this, [](int id) {
    ChangeSlideShowOptions([id](SlideShowOptions& s) { s.timed = id == kTimed ? 1 : 0; });
  });
  layout->addLayout(timingRow);

  auto* sizing = new QButtonGroup(this);
  const std::pair<const char*, int> modes[] = {
      {"Aspect Ratio can distort", kSizeStretch},
      {"Keep Aspect Ratio True", kSizeKeepAspect},
      {"Auto Resize with Constant Width", kSizeConstantWidth},
      {"Auto Resize with Constant Height", kSizeConstantHeight},
      {"Use Sliders", kSizeOwnSize},
  };
  for (auto [text, id] : modes) {
    auto* radio = Tagged(new QRadioButton(text, this), id);
    sizing->addButton(radio, id);
    layout->addWidget(radio);
    // The hidden button stays in the group, so a stored sizing mode of kSizeOwnSize still ends up
    // checked, just out of sight.
    if (id == kSizeOwnSize) radio->hide();
  }
  // A stored mode that matches none of the five ids leaves every sizing button unchecked.
  if (QAbstractButton* mode = sizing->button(o.sizingMode)) mode->setChecked(true);
  connect(sizing, &QButtonGroup::idClicked, this, [](int id) {
    ChangeSlideShowOptions([id](SlideShowOptions& s) { s.sizingMode = id; });
  });

  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(new QLabel("Time (sec):", this));
  seconds_ = Tagged(new QLineEdit(QString::number(o.seconds), this), kSeconds);
  seconds_->setMaxLength(9);
  timeRow->addWidget(seconds_);
  layout->addLayout(timeRow);

  auto* ok = MakeButton("OK", kOk, this);
  ok->setDefault(true);
  auto* help = MakeButton("Help", kHelp, this);
  auto* save = MakeButton("Save", kSave, this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {ok, help, save}) buttons->addWidget(b);
  layout->addLayout(buttons);
  // The typed seconds are taken only on OK or Save. Closing the dialog any other way leaves the
  // published seconds as they were.
  connect(ok, &QPushButton::clicked, this, [this] {
    TakeSeconds();
    done(kOk);
  });
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  connect(save, &QPushButton::clicked, this, [this] {
    TakeSeconds();
    // Only into a settings file that is there; nothing is reported either way.
    WriteSlideShowBlock(settingsPath_, *SlideShowSnapshot());
  });
}

// Converts the field's text with ParseSeconds and publishes the result. It runs before done() and
// before the write, so both see the typed value.
void SlideShowOptionsDialog::TakeSeconds() {
  const int32_t seconds = ParseSeconds(seconds_->text().toStdString());
  ChangeSlideShowOptions([seconds](SlideShowOptions& s) { s.seconds = seconds; });
}

// ---- "Slide Show" ----------------------------------------------------------------------------

SlideShowDialog::SlideShowDialog(SlideShowDialogHooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)) {
  // Empty hooks get defaults here, so the rest of the class can call settingsPath, chooseFile and
  // runOptions without checking them. showHelp is the only hook that may stay empty.
  if (hooks_.settingsPath.empty()) hooks_.settingsPath = g_paths.settings;
  if (!hooks_.chooseFile) hooks_.chooseFile = [this](bool save) { return DefaultChooseFile(this, save); };
  // The default runs the options dialog modally inside this one and lets it write the options
  // itself. The Options button then refreshes the timing and loop controls.
  if (!hooks_.runOptions)
    hooks_.runOptions = [this] {
      SlideShowOptionsDialog options(hooks_.settingsPath, this);
      if (hooks_.showHelp) connect(&options, &SlideShowOptionsDialog::helpRequested, this, hooks_.showHelp);
      options.exec();
    };
  setWindowTitle("Slide Show");
  SetDialogId(this, kDialogId);

  directories_ = Tagged(new QListWidget(this), kDirectories);
  files_ = Tagged(new QListWidget(this), kFiles);
  // Both lists allow several selected rows at once. The mask buttons add to the file list's
  // selection, and Add and Remove act on the selected rows, up to kPerPress per press.
  files_->setSelectionMode(QAbstractItemView::MultiSelection);
  selected_ = Tagged(new QListWidget(this), kSelected);
  selected_->setSelectionMode(QAbstractItemView::MultiSelection);
  drives_ = Tagged(new QComboBox(this), kDrives);
  quickDirs_ = Tagged(new QComboBox(this), kQuickDirs);
  maskText_ = Tagged(new QLineEdit(this), kMaskText);
  maskText_->setMaxLength(250);
  sortName_ = Tagged(new QRadioButton("Name", this), kSortName);
  sortDate_ = Tagged(new QRadioButton("Date", this), kSortDate);
  auto* sortGroup = new QButtonGroup(this);
  sortGroup->addButton(sortName_, kSortName);
  sortGroup->addButton(sortDate_, kSortDate);
  timed_ = Tagged(new QRadioButton("Timed", this), kTimed);
  manual_ = Tagged(new QRadioButton("Manual", this), kManual);
  auto* timing = new QButtonGroup(this);
  timing->addButton(timed_, kTimed);
  timing->addButton(manual_, kManual);
  loop_ = Tagged(new QCheckBox("Loop", this), kLoop);

  auto* gif = MakeButton("*.gif", kGif, this);
  auto* jpg = MakeButton("*.jpg", kJpg, this);
  auto* all = MakeButton("*.*", kAll, this);
  auto* mask = MakeButton("Mask->", kMask, this);
  auto* add = MakeButton("Add ->", kAdd, this);
  auto* remove = MakeButton("<- Remove", kRemove, this);
  auto* start = MakeButton("Start", kStart, this);
  start->setDefault(true);
  auto* cancel = MakeButton("Cancel", kCancel, this);
  auto* help = MakeButton("Help", kHelp, this);
  auto* save = MakeButton("Save", kSave, this);
  auto* options = MakeButton("Options", kOptions, this);
  auto* load = MakeButton("Load", kLoad, this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Directory", this), 0, 0);
  grid->addWidget(directories_, 1, 0);
  auto* sortRow = new QHBoxLayout;
  sortRow->addWidget(new QLabel("Files, sort by:", this));
  sortRow->addWidget(sortName_);
  sortRow->addWidget(sortDate_);
  grid->addLayout(sortRow, 0, 1);
  grid->addWidget(files_, 1, 1);
  auto* middle = new QVBoxLayout;
  for (QPushButton* b : {gif, jpg, all}) middle->addWidget(b);
  auto* maskRow = new QHBoxLayout;
  maskRow->addWidget(new QLabel("*", this));
  maskRow->addWidget(maskText_);
  middle->addLayout(maskRow);
  for (QPushButton* b : {mask, add, remove}) middle->addWidget(b);
  middle->addStretch();
  grid->addLayout(middle, 1, 2);
  grid->addWidget(new QLabel("Selected Files:", this), 0, 3);
  grid->addWidget(selected_, 1, 3);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(new QLabel("Quick Dir", this));
  boxes->addWidget(quickDirs_, 1);
  boxes->addWidget(new QLabel("Drive:", this));
  boxes->addWidget(drives_);
  auto* showRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{timed_, manual_, loop_}) showRow->addWidget(w);
  showRow->addStretch();
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {start, cancel, help, save, options, load}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(boxes);
  layout->addLayout(showRow);
  layout->addLayout(buttons);

  // Initial state: sort order, show options, the current folder, drives and quick folders.
  const std::shared_ptr<const Settings> settings = SettingsSnapshot();
  (settings->sortOrder == kSortByName ? sortName_ : sortDate_)->setChecked(true);
  ShowOptions();
  folder_ = CurrentDirectory();
  // Starts from the current directory, or from the root when none is reported.
  if (folder_.empty()) folder_ = "/";
  std::vector<std::string> quick;
  // The quick-folder slots are fixed char arrays. strnlen stops at the array's end, so a slot
  // filled to its last byte with no terminating NUL is read at full length without running past
  // it. Empty slots become empty strings.
  for (const auto& slot : settings->quickDirs) quick.emplace_back(slot, strnlen(slot, sizeof slot));
  // Remembered before sorting, so the first slot stays the one selected in the box even though the
  // list order changes.
  const std::string firstQuick = quick[0];
  // Comparing b before a sorts in descending order, ignoring case: "usr", "Tmp", "home".
  std::sort(quick.begin(), quick.end(),
            [](const std::string& a, const std::string& b) { return LessNoCase(b, a); });
  for (const std::string& dir : quick) quickDirs_->addItem(Show(dir), Bytes(dir));
  quickDirs_->setCurrentIndex(quickDirs_->findData(Bytes(firstQuick)));
  Fill();

  connect(directories_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    GoTo(DirectoryForTreeLine(folder_, subdirs_, directories_->row(item)));
  });
  connect(drives_, &QComboBox::activated, this, [this](int index) {
    const QByteArray dir = drives_->itemData(index).toByteArray();
    GoTo(std::string(dir.constData(), static_cast<size_t>(dir.size())));
  });
  connect(quickDirs_, &QComboBox::activated, this, [this](int index) {
    const QByteArray dir = quickDirs_->itemData(index).toByteArray();
    // Empty slots show as blank items, and choosing one does nothing.
    if (!dir.isEmpty()) GoTo(std::string(dir.constData(), static_cast<size_t>(dir.size())));
  });
  connect(sortGroup, &QButtonGroup::idClicked, this, [this](int order) {
    // Clicking the order already in force neither rewrites the settings nor re-sorts the list.
    if (order == SettingsSnapshot()->sortOrder) return;
    ChangeSettings([order](Settings& s) { s.sortOrder = order; });
    FillFileList();
  });
  // These are plain substring tests on the lowered name. "x.GIF" matches, and so does "x.gif.bak",
  // because the extension may stand anywhere in the name.
  connect(gif, &QPushButton::clicked, this,
          [this] { SelectFiles([](const std::string& n) { return n.find(".gif") != std::string::npos; }); });
  connect(jpg, &QPushButton::clicked, this,
          [this] { SelectFiles([](const std::string& n) { return n.find(".jpg") != std::string::npos; }); });
  connect(all, &QPushButton::clicked, this, [this] { SelectFiles([](const std::string&) { return true; }); });
  // The mask text is matched as a substring, not as a wildcard. An empty text is found in every
  // name, so it selects all files. Matches are added to the selection; nothing is ever deselected.
  connect(mask, &QPushButton::clicked, this, [this] {
    const std::string text = Lower(maskText_->text().toStdString());
    SelectFiles([text](const std::string& n) { return n.find(text) != std::string::npos; });
  });
  connect(add, &QPushButton::clicked, this, &SlideShowDialog::AddSelected);
  connect(remove, &QPushButton::clicked, this, &SlideShowDialog::RemoveSelected);
  connect(timing, &QButtonGroup::idClicked, this, [](int id) {
    ChangeSlideShowOptions([id](SlideShowOptions& s) { s.timed = id == kTimed ? 1 : 0; });
  });
  // Flips the published loop flag rather than reading the box's checked state. ShowOptions is what
  // sets the box from the published value.
  connect(loop_, &QCheckBox::clicked, this, [](bool) {
    ChangeSlideShowOptions([](SlideShowOptions& s) { s.loop = s.loop ? 0 : 1; });
  });
  connect(options, &QPushButton::clicked, this, [this] {
    hooks_.runOptions();
    // Re-reads timing and loop, since the options dialog may have changed them.
    ShowOptions();
  });
  connect(save, &QPushButton::clicked, this, &SlideShowDialog::Save);
  connect(load, &QPushButton::clicked, this, &SlideShowDialog::Load);
  connect(start, &QPushButton::clicked, this, [this] { done(kStart); });
  connect(cancel, &QPushButton::clicked, this, &SlideShowDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] {
    if (hooks_.showHelp) hooks_.showHelp(kHelpPanel);
  });
}

// Sends Escape and window close through done(kCancel), so exec() returns kCancel for every way out
// except Start.
void SlideShowDialog::reject() { done(kCancel); }

void SlideShowDialog::ShowOptions() {
  const SlideShowOptions o = *SlideShowSnapshot();
  (o.timed ? timed_ : manual_)->setChecked(true);
  loop_->setChecked(o.loop != 0);
}

void SlideShowDialog::GoTo(const std::string& folder) {
  if (folder.empty() || folder == folder_) return;
  // X_OK on a directory means it can be entered. A folder that fails this check, or the folder
  // already shown, leaves folder_ and the lists untouched.
  if (access(folder.c_str(), X_OK) != 0) return;  // a folder that cannot be entered stays out
  folder_ = folder;
  Fill();
}

void SlideShowDialog::Fill() {
  // Lists every file in the folder. The mask buttons only select within this listing; they never
  // narrow it.
  DirectoryListing listing = ScanDirectory("*.*", folder_);
  entries_ = std::move(listing.files);
  subdirs_ = std::move(listing.subdirs);
  directories_->clear();
  for (const std::string& line : DirectoryTreeLines(folder_, subdirs_)) directories_->addItem(Show(line));
  // The line of the folder shown.
  directories_->setCurrentRow(static_cast<int>(PathComponents(folder_).size()));
  FillFileList();
  drives_->clear();
  const std::vector<std::string>& drives = DriveList();
  for (const std::string& drive : drives) drives_->addItem(Show(drive), Bytes(drive));
  drives_->setCurrentIndex(DriveIndexOf(folder_, drives));
}

void SlideShowDialog::FillFileList() {
  const int order = SettingsSnapshot()->sortOrder;
  // Sorts entries_ in place before refilling, which keeps row i of the file list equal to
  // entries_[i]. Clearing the list also drops any selection made before the re-sort.
  SortEntries(entries_, order);
  (order == kSortByName ? sortName_ : sortDate_)->setChecked(true);
  files_->clear();
  for (const FileEntry& entry : entries_) files_->addItem(Show(FileLine(entry, order)));
}

std::vector<std::string> SlideShowDialog::FileNames() const {
  std::vector<std::string> names;
  for (const FileEntry& entry : entries_) names.push_back(entry.name);
  return names;
}

// Depends on rows matching entries_ one to one. It only ever selects, so repeated presses build on
// each other.
void SlideShowDialog::SelectFiles(const std::function<bool(const std::string&)>& test) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (test(Lower(entries_[i].name))) files_->item(static_cast<int>(i))->setSelected(true);
}

void SlideShowDialog::AddSelected() {
  int moved = 0;
  // Moves at most kPerPress files per press, working top down. Each moved row is deselected, so
  // the next press carries on with the rest. Nothing checks for duplicates, so the same path can
  // be added twice.
  for (int row = 0; row < files_->count() && moved < kPerPress; ++row) {
    QListWidgetItem* item = files_->item(row);
    if (!item->isSelected()) continue;
    const std::string path = JoinPath(folder_, entries_[static_cast<size_t>(row)].name);
    auto* line = new QListWidgetItem(Show(path));
    line->setData(Qt::UserRole, Bytes(path));
    selected_->addItem(line);
    item->setSelected(false);
    ++moved;
  }
}

void SlideShowDialog::RemoveSelected() {
  int removed = 0;
  // Walks from the bottom so that takeItem does not shift rows still to be visited. The
  // post-increment lets exactly kPerPress rows go: with kPerPress 2 and three rows selected, the
  // bottom two are removed and the top one stays selected.
  for (int row = selected_->count() - 1; row >= 0; --row) {
    if (!selected_->item(row)->isSelected()) continue;
    if (removed++ == kPerPress) break;
    delete selected_->takeItem(row);
  }
}

// Returns the full paths in list order, read from the stored bytes rather than the displayed text.
std::vector<std::string> SlideShowDialog::SelectedFiles() const {
  std::vector<std::string> names;
  for (int row = 0; row < selected_->count(); ++row) names.push_back(FromItem(selected_->item(row)));
  return names;
}

void SlideShowDialog::Save() {
  // An empty list writes nothing and never asks for a file name.
  if (selected_->count() == 0) return;
  const std::string path = hooks_.chooseFile(true);
  if (path.empty()) return;
  const SlideShowOptions options = *SlideShowSnapshot();
  if (!WriteSlideShowFile(path, SelectedFiles(), &options)) ErrorBox("Save Error", "Couldn't open file");
}

void SlideShowDialog::Load() {
  const std::string path = hooks_.chooseFile(false);
  if (path.empty()) return;
  SlideShowFile file;
  if (!ReadSlideShowFile(path, file)) {
    ErrorBox("Open Error", "Couldn't open file");
    return;
  }
  // Loaded names are appended after whatever the list already holds; they do not replace it.
  for (const std::string& name : file.names) {
    auto* line = new QListWidgetItem(Show(name));
    line->setData(Qt::UserRole, Bytes(name));
    selected_->addItem(line);
  }
  // Options are published only when the file carries them. ShowOptions then displays whichever
  // options are in force.
  if (file.hasOptions) PublishSlideShowOptions(file.options);
  ShowOptions();
}

std::vector<std::string> RunSlideShowDialog(QWidget* parent, SlideShowDialogHooks hooks) {
  SlideShowDialog dialog(std::move(hooks), parent);
  // Any way out other than Start (Cancel, Escape or closing the window) gives an empty list. Start
  // with nothing selected also gives an empty list.
  if (dialog.exec() != SlideShowDialog::kStart) return {};
  return dialog.SelectedFiles();
}

}  // namespace pixavue
