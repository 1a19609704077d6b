/*
 * Builds and runs the modal dialog that picks the command line and file kind for a pipe run. The
 * list is loaded from the pipe list file at construction, kept sorted by Insert, edited in place,
 * and written back only when Save is pressed. Run closes the dialog with kRun, after which
 * RunPipeDialog reads the command line, kind and raw flag through Choice.
 */
#include "automation/pipe_dialog_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/alerts.h"
#include "platform/dialog_kit_qt.h"

namespace pixavue {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

PipeDialog::PipeDialog(std::string pipeListPath, QWidget* parent)
    : QDialog(parent), pipeListPath_(std::move(pipeListPath)) {
  setWindowTitle("Pixavue Pipeing");
  SetDialogId(this, kDialogId);

  command_ = Tagged(new QLineEdit(this), kCommand);
  // The line edit stops at 250 characters, one more than a list entry may hold.
  command_->setMaxLength(static_cast<int>(kPipeCommandLimit));
  list_ = Tagged(new QListWidget(this), kList);
  // Each entry goes through Insert, so the list ends up sorted whatever the file's order.
  for (const std::string& entry : ReadPipeList(pipeListPath_)) Insert(FromUtf8(entry));

  kinds_ = new QButtonGroup(this);
  auto* kindRow = new QHBoxLayout;
  for (auto [text, id] : {std::pair{"PPM", int{kPpm}}, {"PGM", int{kPgm}}, {"PBM", int{kPbm}}}) {
    kindRow->addWidget(MakeRadio(text, id, kinds_, this));
  }
  // PPM is the starting kind, and Raw starts checked.
  kinds_->button(kPpm)->setChecked(true);
  raw_ = MakeCheckBox("Raw", kRaw, true, this);
  kindRow->addWidget(raw_);

  auto* add = MakeButton("Add", kAdd, this);
  auto* remove = MakeButton("Delete", kDelete, this);
  auto* select = MakeButton("Select", kSelect, this);
  auto* save = MakeButton("Save", kSave, this);
  auto* run = MakeButton("Run", kRun, this);
  run->setDefault(true);
  auto* cancel = MakeButton("Cancel", kCancel, this);
  auto* help = MakeButton("Help", kHelp, this);

  auto* listButtons = new QVBoxLayout;
  for (QPushButton* b : {add, remove, select, save}) listButtons->addWidget(b);
  listButtons->addStretch();
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Pipes Defined:", this), 0, 0);
  grid->addWidget(list_, 1, 0);
  grid->addLayout(listButtons, 1, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {run, cancel, help}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Pipe To Run:", this));
  layout->addWidget(command_);
  layout->addLayout(grid);
  layout->addLayout(kindRow);
  layout->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, [this] { Insert(command_->text()); });
  // Deleting the current item removes it from the list; with none selected, deleting a null
  // pointer does nothing.
  connect(remove, &QPushButton::clicked, this, [this] { delete list_->currentItem(); });
  auto choose = [this] {
    // Select and a double click both copy the chosen entry into the command line.
    if (QListWidgetItem* item = list_->currentItem()) command_->setText(item->text());
  };
  connect(select, &QPushButton::clicked, this, choose);
  connect(list_, &QListWidget::itemDoubleClicked, this, choose);
  connect(save, &QPushButton::clicked, this, &PipeDialog::OnSave);
  connect(run, &QPushButton::clicked, this, [this] { done(kRun); });
  connect(cancel, &QPushButton::clicked, this, &PipeDialog::reject);
  // Help only emits a signal; RunPipeDialog connects it to showHelp when one is given.
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  command_->setFocus();
}

// The list is kept in descending order, as it was first filled.
void PipeDialog::Insert(const QString& entry) {
  int row = 0;
  while (row < list_->count() && list_->item(row)->text() > entry) ++row;
  list_->insertItem(row, entry);
}

void PipeDialog::OnSave() {
  // The whole current list replaces the file's contents.
  if (!WritePipeList(pipeListPath_, Entries())) ViewerAlert("Couldn't open Pixavue.pip file to save");
}

std::vector<std::string> PipeDialog::Entries() const {
  std::vector<std::string> entries;
  for (int i = 0; i < list_->count(); ++i) entries.push_back(list_->item(i)->text().toStdString());
  return entries;
}

PipeChoice PipeDialog::Choice() const {
  PipeChoice choice;
  choice.command = command_->text().toStdString();
  const int kind = kinds_->checkedId();
  // Any id other than PGM or PBM, including none checked, gives PPM.
  choice.format = kind == kPgm ? PipeFormat::kPgm : kind == kPbm ? PipeFormat::kPbm : PipeFormat::kPpm;
  choice.raw = raw_->isChecked();
  return choice;
}

void PipeDialog::reject() { done(kCancel); }

bool RunPipeDialog(QWidget* parent, const std::string& pipeListPath, PipeChoice& choice,
                   const std::function<void(int)>& showHelp) {
  PipeDialog dialog(pipeListPath, parent);
  // The connection ends with the dialog, so help requests reach showHelp only while it runs.
  if (showHelp) QObject::connect(&dialog, &PipeDialog::helpRequested, showHelp);
  if (dialog.exec() != PipeDialog::kRun) return false;
  choice = dialog.Choice();
  // An empty command line counts as cancelled, even after Run.
  return !choice.command.empty();
}

}  // namespace pixavue
