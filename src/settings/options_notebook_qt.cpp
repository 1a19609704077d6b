/*
 * Builds the modal "Pixavue Options" dialog as ten tabbed pages whose controls edit working_, a
 * private copy of the settings snapshot taken at construction. Each check box, radio group and
 * spin box writes its field of working_ through a member pointer as soon as it changes; the
 * directory, file mask and swapper texts are read only when Apply or Save runs. Apply checks them,
 * publishes working_ and closes with kApply; Save writes the file but publishes nothing and leaves
 * the dialog open; Cancel closes with kCancel. A visible Open File dialog is hidden while the
 * notebook is up and shown again on Apply or Cancel.
 */
#include "settings/options_notebook_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/memory.h"
#include "platform/dialog_kit_qt.h"
#include "settings/options_notebook.h"

namespace pixavue {

namespace {

// Matches the ten addTab calls below; the page counter uses this number, not the tab count.
constexpr int kPages = 10;

// The cast relies on every page having been made by NewPage, which gives it a QVBoxLayout.
QVBoxLayout* PageLayout(QWidget* page) { return static_cast<QVBoxLayout*>(page->layout()); }

}  // namespace

OptionsNotebook::OptionsNotebook(OptionsNotebookHooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)), working_(*SettingsSnapshot()) {
  setWindowTitle("Pixavue Options");
  SetDialogId(this, kDialogId);
  // Remembered so that Apply and Cancel show the Open dialog again only if it was up, and so that
  // Browse Mode is enabled only then.
  openDialogWasVisible_ = hooks_.openDialogVisible && hooks_.openDialogVisible();
  if (openDialogWasVisible_ && hooks_.showOpenDialog) hooks_.showOpenDialog(false);

  notebook_ = new QTabWidget(this);
  SetControlId(notebook_, kNotebook);

  // Palette
  QWidget* page = NewPage("Palette Stuff");
  Check(page, "Overide System Colors", 601, &Settings::overrideSystemColors);
  Check(page, "Aggressive on Palette", 611, &Settings::aggressivePalette);
  Check(page, "Display Using System Palette", 640, &Settings::displaySystemPalette);
  notebook_->addTab(page, "Palette");
  // Display
  page = NewPage("Window Sizing");
  Radios(page, "", &Settings::windowSizing,
         {{"Scale, keep perspective", 603, kSizeKeepAspect},
          {"Scale, perspective can change", 604, kSizeStretch}});
  Check(page, "Fixed Window Size", 628, &Settings::fixedWindowSize);
  notebook_->addTab(page, "Display");
  // Dither
  page = NewPage("Non Jpeg Dithering/Quantizing");
  Radios(page, "", &Settings::ditherMethod,
         {{"Quick", 605, kDitherQuick},
          {"Gray", 635, kDitherGray},
          {"Best", 609, kDitherBest},
          {"Slow", 608, kDitherSlow},
          {"Fine", 641, kDitherFine}});
  Check(page, "Check Whether Quantizing Needed", 2401, &Settings::checkQuantizeNeeded);
  notebook_->addTab(page, "Dither");
  // Jpeg
  page = NewPage("Jpeg");
  Radios(page, "Dither", &Settings::jpegDither,
         {{"Quick", 637, kDitherQuick},
          {"Built In", 633, kDitherBuiltIn},
          {"Best", 638, kDitherBest},
          {"Slow", 639, kDitherSlow},
          {"Gray", 634, kDitherGray},
          {"Fine", 642, kDitherFine}});
  Check(page, "Optimize", 907, &Settings::jpegSaveOptimize);
  Check(page, "Smooth", 606, &Settings::jpegSaveSmooth);
  Spin(page, "Smoothing factor", 903, 1, 100, &Settings::jpegSmoothFactor);
  Spin(page, "Jpeg Save Quality", 610, 1, 100, &Settings::jpegQuality);
  notebook_->addTab(page, "Jpeg");
  // Cropping
  page = NewPage("Cropping");
  Spin(page, "Custom Cropping Value", 203, 5, 100, &Settings::cropValue);
  notebook_->addTab(page, "Cropping");
  // Directories
  page = NewPage("Directories");
  PageLayout(page)->addWidget(new QLabel("Startup Drive & Directory", page));
  // The length limit set below keeps typing within what SetSettingsText will store.
  startupDir_ = new QLineEdit(QString::fromUtf8(working_.startupDir), page);
  SetControlId(startupDir_, kStartupDir);
  startupDir_->setMaxLength(static_cast<int>(kStartupDirLength));
  PageLayout(page)->addWidget(startupDir_);
  PageLayout(page)->addWidget(new QLabel("Quick Dir", page));
  quickDir_ = new QComboBox(page);
  SetControlId(quickDir_, kQuickDir);
  quickDir_->setEditable(true);
  // With NoInsert, Enter in the edit line adds nothing; only "add" puts text into the list, at its
  // sorted place.
  quickDir_->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& dir : QuickDirList(working_)) quickDir_->addItem(QString::fromStdString(dir));
  quickDir_->setCurrentIndex(0);
  auto* quickLine = new QHBoxLayout;
  quickLine->addWidget(quickDir_, 1);
  QPushButton* add = MakeButton("add", kAdd, page);
  QPushButton* del = MakeButton("del", kDelete, page);
  quickLine->addWidget(add);
  quickLine->addWidget(del);
  PageLayout(page)->addLayout(quickLine);
  notebook_->addTab(page, "Directories");
  connect(add, &QPushButton::clicked, this, [this] {
    // The list is rebuilt from the combo's own items so AddQuickDir can insert in order; the combo
    // is then refilled and its edit line emptied. Duplicates and empty text are added as given.
    std::vector<std::string> entries = ListEntries();
    AddQuickDir(entries, quickDir_->currentText().toStdString());
    quickDir_->clear();
    for (const std::string& dir : entries) quickDir_->addItem(QString::fromStdString(dir));
    quickDir_->clearEditText();
  });
  connect(del, &QPushButton::clicked, this, [this] {
    // The index is -1 when the list is empty, so nothing is removed then.
    if (quickDir_->currentIndex() >= 0) quickDir_->removeItem(quickDir_->currentIndex());
  });
  // Saves
  page = NewPage("Saves");
  Radios(page, "Colors", &Settings::saveColors,
         {{"Full Color", 517, kSaveFullColor},
          {"BW Dithered", 519, kSaveBwDithered},
          {"Grayscale", 518, kSaveGrayscale}});
  Check(page, "Save at Displayed Size", 522, &Settings::saveAtDisplayedSize);
  Check(page, "Save at Low Priority", 523, &Settings::saveLowPriority);
  Check(page, "Iconify", 533, &Settings::iconifyOnSave);
  notebook_->addTab(page, "Saves");
  // Open
  page = NewPage("File Open Dialog");
  Check(page, "Confirm on Delete", 306, &Settings::confirmOnDelete);
  QCheckBox* browse = Check(page, "Browse Mode", kBrowseMode, &Settings::browseMode);
  // "Browse Mode" belongs to the Open File dialog: it can be changed only while that is shown.
  browse->setEnabled(openDialogWasVisible_);
  Check(page, "Low Priority Read", 315, &Settings::lowPriorityRead);
  Radios(page, "", &Settings::sortOrder,
         {{"Sort by date", 150, kSortByDate}, {"Sort by Name", 155, kSortByName}});
  PageLayout(page)->addWidget(new QLabel("File Mask:", page));
  fileMask_ = new QLineEdit(QString::fromUtf8(working_.fileMask), page);
  SetControlId(fileMask_, kFileMask);
  fileMask_->setMaxLength(static_cast<int>(kFileMaskLength));
  PageLayout(page)->addWidget(fileMask_);
  notebook_->addTab(page, "Open");
  // Swapper
  page = NewPage("Swapper");
  swapperCheck_ = new QCheckBox("Use Swapper Check", page);
  SetControlId(swapperCheck_, kSwapperCheck);
  // The global word is read once here and written only by Apply.
  const int32_t swapper = g_swapperCheck.load();
  swapperCheck_->setChecked(SwapperChecked(swapper));
  PageLayout(page)->addWidget(swapperCheck_);
  auto* driveLine = new QHBoxLayout;
  swapperDrive_ = new QLineEdit(QString::fromStdString(SwapperDriveText(swapper)), page);
  SetControlId(swapperDrive_, kSwapperDrive);
  // SwapperWord looks only at the first character.
  swapperDrive_->setMaxLength(2);
  driveLine->addWidget(swapperDrive_);
  driveLine->addWidget(new QLabel("Drive where swapper.dat is.", page), 1);
  PageLayout(page)->addLayout(driveLine);
  notebook_->addTab(page, "Swapper");
  // Misc
  page = NewPage("Miscellaneous Options");
  Check(page, "Show Image Info on Startup", 620, &Settings::showInfoOnStartup);
  Check(page, "Show Load Progress", 615, &Settings::showLoadProgress);
  Check(page, "No Title Bar On Startup", 3303, &Settings::noTitleBarOnStartup);
  // Photos turned upright by their EXIF orientation: on while the stored word is 0.
  auto* upright = new QCheckBox("Turn Photos Upright (EXIF)", page);
  SetControlId(upright, kUpright);
  // Opposite sense to the other boxes: checked stores 0, unchecked stores 1.
  upright->setChecked(working_.ignoreExifOrientation == 0);
  connect(upright, &QCheckBox::toggled, this,
          [this](bool on) { working_.ignoreExifOrientation = on ? 0 : 1; });
  PageLayout(page)->addWidget(upright);
  notebook_->addTab(page, "Misc");

  // The status line of each page numbers it among the pages.
  for (int i = 0; i < notebook_->count(); ++i) {
    QWidget* p = notebook_->widget(i);
    PageLayout(p)->addStretch();
    PageLayout(p)->addWidget(new QLabel(QString("Page %1 of %2").arg(i + 1).arg(kPages), p));
  }

  const ButtonRow buttons(
      this, {{"Apply", kApply}, {"Save", kSave}, {"Cancel", kCancel}, {"Help", kHelp}});
  QPushButton* apply = buttons.button(kApply);
  QPushButton* save = buttons.button(kSave);
  QPushButton* cancel = buttons.button(kCancel);
  QPushButton* help = buttons.button(kHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notebook_);
  layout->addLayout(buttons.layout());
  connect(apply, &QPushButton::clicked, this, &OptionsNotebook::Apply);
  connect(save, &QPushButton::clicked, this, &OptionsNotebook::Save);
  // Cancel goes through reject, the same path as Esc and closing the window, so the Open dialog
  // comes back whichever way is taken.
  connect(cancel, &QPushButton::clicked, this, &OptionsNotebook::reject);
  connect(help, &QPushButton::clicked, this, [this] {
    // Each page has its own help panel, numbered from kFirstHelpPanel in tab order.
    if (hooks_.showHelp) hooks_.showHelp(kFirstHelpPanel + notebook_->currentIndex());
  });
}

QWidget* OptionsNotebook::NewPage(const QString& title) {
  // Made without a parent; addTab puts the page into the notebook.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* heading = new QLabel(title, page);
  QFont font = heading->font();
  font.setBold(true);
  heading->setFont(font);
  layout->addWidget(heading);
  return page;
}

QCheckBox* OptionsNotebook::Check(QWidget* page, const char* text, int id,
                                  int32_t Settings::*field) {
  auto* box = new QCheckBox(text, page);
  SetControlId(box, id);
  // Any nonzero stored value shows checked; a change stores 1 or 0. The connection comes after
  // setChecked, so building the box writes nothing.
  box->setChecked(working_.*field != 0);
  connect(box, &QCheckBox::toggled, this, [this, field](bool on) { working_.*field = on ? 1 : 0; });
  PageLayout(page)->addWidget(box);
  return box;
}

void OptionsNotebook::Radios(QWidget* page, const QString& group, int32_t Settings::*field,
                             std::initializer_list<std::tuple<const char*, int, int32_t>> buttons) {
  // One button group per call makes these buttons exclusive among themselves only, even when they
  // share a parent with other radios.
  auto* ids = new QButtonGroup(page);
  QWidget* parent = page;
  QVBoxLayout* layout = PageLayout(page);
  if (!group.isEmpty()) {
    auto* box = new QGroupBox(group, page);
    layout->addWidget(box);
    layout = new QVBoxLayout(box);
    parent = box;
  }
  for (const auto& [text, id, value] : buttons) {
    auto* button = new QRadioButton(text, parent);
    SetControlId(button, id);
    // A value no button stands for (602 for the sizing) marks none.
    button->setChecked(working_.*field == value);
    ids->addButton(button, id);
    layout->addWidget(button);
    const int32_t v = value;
    // clicked fires only on the user's click, not on the setChecked above, so a value is written
    // only when chosen.
    connect(button, &QRadioButton::clicked, this, [this, field, v] { working_.*field = v; });
  }
}

void OptionsNotebook::Spin(QWidget* page, const char* text, int id, int min, int max,
                           int32_t Settings::*field) {
  auto* line = new QHBoxLayout;
  auto* spin = new QSpinBox(page);
  SetControlId(spin, id);
  spin->setRange(min, max);
  spin->setValue(working_.*field);
  working_.*field = spin->value();  // a stored value outside the limits shows (and counts) clamped
  // Connected after the clamped value is stored, so later edits write straight into working_.
  connect(spin, &QSpinBox::valueChanged, this, [this, field](int v) { working_.*field = v; });
  line->addWidget(spin);
  line->addWidget(new QLabel(text, page), 1);
  PageLayout(page)->addLayout(line);
}

std::vector<std::string> OptionsNotebook::ListEntries() const {
  std::vector<std::string> entries;
  // Items come in the combo's current order, which "add" keeps descending.
  for (int i = 0; i < quickDir_->count(); ++i) entries.push_back(quickDir_->itemText(i).toStdString());
  return entries;
}

bool OptionsNotebook::Gather(bool forSave) {
  // forSave only decides the message's final period; working_ receives the directories even when
  // one is refused.
  return GatherDirectories(ListEntries(), startupDir_->text().toStdString(), forSave, working_);
}

void OptionsNotebook::Apply() {
  // A refused directory leaves the dialog open after the error box.
  if (!Gather(false)) return;
  SetSettingsText(working_.fileMask, fileMask_->text().toStdString(), kFileMaskLength);
  const int32_t swapper = SwapperWord(swapperDrive_->text().toStdString(), swapperCheck_->isChecked());
  // Taken before publishing so updateOpenDialog gets the old settings beside the new ones.
  const Settings before = *SettingsSnapshot();
  // The Open dialog is shown again before the update hook runs.
  if (openDialogWasVisible_ && hooks_.showOpenDialog) hooks_.showOpenDialog(true);
  if (hooks_.updateOpenDialog) hooks_.updateOpenDialog(before, working_, openDialogWasVisible_);
  // The new options in force at once, as one block: no worker sees half of them.
  PublishSettings(working_);
  // The swapper word is a separate global, set after the settings block is published.
  g_swapperCheck = swapper;
  if (hooks_.applied) hooks_.applied();
  done(kApply);
}

void OptionsNotebook::Save() {
  if (!Gather(true)) return;
  SetSettingsText(working_.fileMask, fileMask_->text().toStdString(), kFileMaskLength);
  const int32_t swapper = SwapperWord(swapperDrive_->text().toStdString(), swapperCheck_->isChecked());
  // A failure is reported inside SaveOptions; either way the dialog stays open and nothing is
  // published.
  SaveOptions(hooks_.settingsPath, swapper, working_);
}

void OptionsNotebook::reject() {
  if (openDialogWasVisible_ && hooks_.showOpenDialog) hooks_.showOpenDialog(true);
  done(kCancel);
}

int RunOptionsNotebook(QWidget* parent, OptionsNotebookHooks hooks) {
  // Runs modally on the stack; exec returns the code given to done: kApply from Apply or kCancel
  // from reject.
  OptionsNotebook notebook(std::move(hooks), parent);
  return notebook.exec();
}

}  // namespace pixavue
