/*
 * Shows the printing dialog and prints the picture, either through a printer queue or as an EPS
 * file. PrintDialog keeps the page layout in inches in layout_ and rebuilds it through ApplyField,
 * RestoreAspect, TurnPage and CenterImage. It then shows the result again with ShowAll. The choice
 * of which horizontal and vertical quantity stays fixed lives in file-level globals, so it
 * outlasts one dialog. Print passes layout_ to PrintPicture, which paints an indexed QImage into a
 * temporary PDF and hands that to CUPS. In EPS mode it goes to writePS instead. RunPrintDialog
 * runs the dialog modally on g_picture.
 */
#include "print/print_dialog_qt.h"

#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/atomic_file.h"
#include "core/memory.h"
#include "platform/dialog_kit_qt.h"
#include "print/eps_writer.h"
#include "transform/flip_rotate.h"

namespace pixavue {

namespace {

// These hold the button ids of the two radio groups built in the constructor, which are the
// positions 0 to 2 in the order left, right, width and top, base, height. CommitField compares
// them with the kFix constants, so those constants must follow the same order.
int g_hFixed = kFixLeft;
int g_vFixed = kFixTop;

// The EPS file name field takes up to 200 characters.
constexpr int kEpsNameLength = 200;

// Restores the cursor on every return path, including each early fail() return in PrintPicture.
class WaitPointer {
 public:
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
};

// The printable page of a queue, in inches.
QSizeF PrintableInches(QPrinter& printer) { return printer.pageRect(QPrinter::Inch).size(); }

// The job properties that go to CUPS with the file.
std::vector<std::pair<std::string, std::string>> JobOptions(const QPrinter& printer) {
  // Builds the CUPS job attributes from what the queue's properties dialog set on the QPrinter,
  // since the PDF handed to CUPS carries none of them.
  std::vector<std::pair<std::string, std::string>> options;
  // A single copy adds nothing, so the queue's own default applies.
  if (printer.copyCount() > 1) {
    options.emplace_back("copies", std::to_string(printer.copyCount()));
    options.emplace_back("collate", printer.collateCopies() ? "true" : "false");
  }
  // Any other duplex value, such as automatic, falls to default and sends no "sides", leaving the
  // queue's default.
  switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    default: break;
  }
  if (printer.colorMode() == QPrinter::GrayScale)
    options.emplace_back("print-color-mode", "monochrome");
  // The page size key is sent as the media name; an empty key sends none.
  const QString media = printer.pageLayout().pageSize().key();
  if (!media.isEmpty()) options.emplace_back("media", media.toStdString());
  return options;
}

}  // namespace

// Turns the picture if needed and builds a top-down indexed image. It maps the layout rectangle
// from twips onto device units and paints it. Then it either leaves the painted file
// (print-to-file) or submits the temporary PDF to CUPS and records the job id.
PrintResult PrintPicture(QPrinter& printer, const Picture& picture, const PrintLayout& layout,
                         bool landscape) {
  WaitPointer wait;
  PrintResult result;
  // Records the text, shows it in an alert and returns the result as it stands, so every failure
  // is both reported and returned.
  auto fail = [&](const std::string& text) {
    result.error = text;
    ViewerAlert("%s", text.c_str());
    return result;
  };
  // An empty picture is refused with the same text as an allocation failure.
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return fail("hbm error");

  // The picture as it goes on the portrait page: turned counter-clockwise for landscape.
  int32_t width = picture.width, height = picture.height;
  const uint8_t* pixels = picture.pixels.data();
  Block turned;
  // The turn works in place on a copy, so the caller's picture is untouched. Width and height go
  // to RotatePicture by reference, so the turned sizes are the ones that size the QImage below.
  if (landscape) {
    if (CheckSwapperSpace(turned, picture.pixels.size()) != 0) return fail("hbm error");
    std::memcpy(turned.data(), picture.pixels.data(), picture.pixels.size());
    if (RotatePicture(turned, width, height, 1) != 0) return fail("hbm error");
    pixels = turned.data();
  }
  QImage image(width, height, QImage::Format_Indexed8);
  if (image.isNull()) return fail("hbm error");
  // All 256 palette entries are read whatever the colour count, so red, green and blue must each
  // hold 256 values.
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(picture.red[i], picture.green[i], picture.blue[i]);
  image.setColorTable(table);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), pixels + static_cast<size_t>(height - 1 - y) * width,
                static_cast<size_t>(width));
  // The image now holds its own copy of the pixels, so the turned block is freed before painting.
  turned.Reset();

  // The rectangle on the printable page, in 1/1440 inch from its lower left corner.
  const PrintLayout page = landscape ? QuarterTurn(layout) : layout;
  const QSizeF inches = PrintableInches(printer);
  // The printable size in twips: a printable width of 8 inches gives cx = 11520.
  const double cx = inches.width() * 1440, cy = inches.height() * 1440;
  const TwipRect rect = TargetRect(page, cx, cy);

  // A queue gets the job as a PDF file that we hand to CUPS ourselves: Qt would drop a job that
  // CUPS refuses without a word. A printer set to print into a file (in its properties) writes
  // that file.
  const bool toQueue =
      !(printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty());
  const std::string queue = printer.printerName().toStdString();
  const auto options = JobOptions(printer);
  std::string pdf;
  if (toQueue) {
    // An empty name means no temporary file could be named.
    pdf = MakeTempName("Pixavue");
    if (pdf.empty()) return fail("hdcprinter error");
    // The page layout chosen for the queue is saved across setOutputFileName and set again, so the
    // PDF keeps that page.
    const QPageLayout pageLayout = printer.pageLayout();
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageLayout(pageLayout);
  }
  // Deletes the temporary PDF on every return, after CUPS has been given it. For print-to-file the
  // path is empty, so the user's file stays.
  struct RemoveFile {
    std::string path;
    ~RemoveFile() {
      if (!path.empty()) unlink(path.c_str());
    }
  } removePdf{pdf};
  printer.setDocName("Pixavue print");
  printer.setFullPage(false);

  QPainter painter;
  if (!painter.begin(&printer)) {
    // The output name is cleared again so that the printer targets the queue on the next job.
    if (toQueue) printer.setOutputFileName(QString());
    return fail("hdcprinter error");
  }
  // Device units of the painter per 1/1440 inch.
  const QRectF device = printer.pageRect(QPrinter::DevicePixel);
  const double sx = device.width() / cx, sy = device.height() / cy;
  const QRectF target(rect.x1 * sx, (cy - rect.y2) * sy, (rect.x2 - rect.x1) * sx,
                      (rect.y2 - rect.y1) * sy);
  // Without this hint Qt stores the picture as JPEG in PDF output.
  painter.setRenderHint(QPainter::LosslessImageRendering);
  painter.drawImage(target, image);
  // end() completes the PDF; it must finish before CUPS reads the file.
  const bool ended = painter.end();
  if (toQueue) printer.setOutputFileName(QString());  // back to the queue for the next job
  if (!ended || printer.printerState() == QPrinter::Error) return fail("hpsprinter eror");
  if (!toQueue) {
    result.ok = true;
    return result;
  }

  // cupsAddOption returns the new count and may reallocate the array, so both are threaded through
  // each call and freed once afterwards.
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  for (const auto& [name, value] : options)
    count = cupsAddOption(name.c_str(), value.c_str(), count, &cupsOptions);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), pdf.c_str(), "Pixavue print",
                                 count, cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  // cupsPrintFile2 returns 0 when the job is refused; the reason comes from the last CUPS error,
  // which may be null.
  if (job <= 0) {
    const char* why = cupsLastErrorString();
    return fail("The print job was refused by " + queue + ": " + (why ? why : "unknown error"));
  }
  result.ok = true;
  result.jobId = job;
  return result;
}

// These read and reset the file-level fixed choices, so tests can start from left and top fixed.
int PrintDialog::HFixed() { return g_hFixed; }
int PrintDialog::VFixed() { return g_vFixed; }
void PrintDialog::ResetFixedChoicesForTesting() { g_hFixed = kFixLeft, g_vFixed = kFixTop; }

// Builds every control with its control id and lays them out. It selects the default queue and
// starts the layout from that queue's page, then connects the handlers.
PrintDialog::PrintDialog(const Picture& picture, QWidget* parent)
    : QDialog(parent), picture_(picture) {
  WaitPointer wait;
  setWindowTitle("Pixavue Printing");
  SetDialogId(this, kDialogId);

  printerList_ = Tagged(new QListWidget(this), kPrinterList);
  printerName_ = Tagged(new QLabel(this), kPrinterName);
  pageSize_ = Tagged(new QLabel(this), kPageSize);
  distortion_ = Tagged(new QLabel(this), kDistortion);

  const int fieldIds[6] = {kLeft, kRight, kWidth, kTop, kBase, kHeight};
  const char* captions[6] = {"Left:", "Right:", "Width", "Top:", "Base:", "Height"};
  auto* fields = new QGridLayout;
  // The grid puts field i in row i % 3, with left, right and width in the first pair of columns
  // and top, base and height in the second.
  for (int i = 0; i < 6; ++i) {
    fields_[i] = new QLineEdit(this);
    SetControlId(fields_[i], fieldIds[i]);
    fields_[i]->setMaxLength(20);
    const int id = fieldIds[i];
    // Each field is committed when its editing ends, by pressing Enter or leaving the field.
    connect(fields_[i], &QLineEdit::editingFinished, this, [this, id] { CommitField(id); });
    fields->addWidget(new QLabel(captions[i], this), i % 3, (i / 3) * 2);
    fields->addWidget(fields_[i], i % 3, (i / 3) * 2 + 1);
  }

  auto radio = [this](const char* text, int id) { return Tagged(new QRadioButton(text, this), id); };
  hGroup_ = new QButtonGroup(this);
  vGroup_ = new QButtonGroup(this);
  auto* hBox = new QGroupBox("Horizontal fixed", this);
  auto* hLayout = new QVBoxLayout(hBox);
  const int hIds[3] = {kFixLeftMargin, kFixRightMargin, kFixImageWidth};
  const char* hTexts[3] = {"Left Margin", "Right Margin", "Image Width"};
  for (int i = 0; i < 3; ++i) {
    QRadioButton* b = radio(hTexts[i], hIds[i]);
    hGroup_->addButton(b, i);
    hLayout->addWidget(b);
  }
  auto* vBox = new QGroupBox("Vertical fixed", this);
  auto* vLayout = new QVBoxLayout(vBox);
  const int vIds[3] = {kFixTopMargin, kFixBaseMargin, kFixImageHeight};
  const char* vTexts[3] = {"Top Margin", "Base Margin", "Image Height"};
  for (int i = 0; i < 3; ++i) {
    QRadioButton* b = radio(vTexts[i], vIds[i]);
    vGroup_->addButton(b, i);
    vLayout->addWidget(b);
  }
  // The groups start from the global choices, and the clicks write the globals directly, so the
  // next dialog opens with the same fixed quantities.
  hGroup_->button(g_hFixed)->setChecked(true);
  vGroup_->button(g_vFixed)->setChecked(true);
  connect(hGroup_, &QButtonGroup::idClicked, this, [](int id) { g_hFixed = id; });
  connect(vGroup_, &QButtonGroup::idClicked, this, [](int id) { g_vFixed = id; });

  QPushButton* center = MakeButton("Center Image", kCenter, this);
  QPushButton* aspect = MakeButton("Restore True Aspect Ratio", kRestoreAspect, this);
  landscapeBox_ = MakeCheckBox("LandScape", kLandscape, false, this);
  epsBox_ = MakeCheckBox("EPS", kEps, false, this);
  epsLabel_ = Tagged(new QLabel("EPS Filename:", this), kEpsLabel);
  epsFileName_ = Tagged(new QLineEdit(this), kEpsFileName);
  epsFileName_->setMaxLength(kEpsNameLength);
  compress_ = MakeCheckBox("Compress", kCompress, false, this);
  preview_ = MakeCheckBox("Preview", kPreview, false, this);

  // Enter presses the hidden "Do Nothing" button.
  const ButtonRow buttons(this,
                          {{"Print", kPrint}, {"Cancel", kCancel}, {"Help", kHelp},
                           {"Do Nothing", kDoNothing}},
                          kDoNothing);
  // Nothing here handles the hidden default button, so Enter in a field ends the edit without
  // printing or closing.
  buttons.button(kDoNothing)->setVisible(false);
  QPushButton* print = buttons.button(kPrint);
  QPushButton* cancel = buttons.button(kCancel);
  QPushButton* help = buttons.button(kHelp);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Printers:", this));
  layout->addWidget(printerList_);
  auto* printerLine = new QHBoxLayout;
  printerLine->addWidget(new QLabel("Printer", this));
  printerLine->addWidget(printerName_, 1);
  layout->addLayout(printerLine);
  auto* pageLine = new QHBoxLayout;
  pageLine->addWidget(new QLabel("Page Size:", this));
  pageLine->addWidget(pageSize_, 1);
  layout->addLayout(pageLine);
  layout->addLayout(fields);
  auto* fixed = new QHBoxLayout;
  fixed->addWidget(hBox);
  fixed->addWidget(vBox);
  layout->addLayout(fixed);
  auto* distortionLine = new QHBoxLayout;
  distortionLine->addWidget(new QLabel("Distortion of", this));
  distortionLine->addWidget(new QLabel("aspect ratio:", this));
  distortionLine->addWidget(distortion_, 1);
  layout->addLayout(distortionLine);
  auto* choices = new QHBoxLayout;
  choices->addWidget(center);
  choices->addWidget(aspect);
  choices->addWidget(landscapeBox_);
  choices->addWidget(epsBox_);
  layout->addLayout(choices);
  auto* epsLine = new QHBoxLayout;
  epsLine->addWidget(epsLabel_);
  epsLine->addWidget(epsFileName_, 1);
  epsLine->addWidget(compress_);
  epsLine->addWidget(preview_);
  layout->addLayout(epsLine);
  layout->addLayout(buttons.layout());

  // The queues, shown by their description, else their name; the default one selected.
  queues_ = QPrinterInfo::availablePrinters();
  const QString defaultName = QPrinterInfo::defaultPrinterName();
  // The first queue is taken unless a later one matches the default by name. A description equal
  // to the default name wins only while the choice is still row 0.
  int selected = queues_.isEmpty() ? -1 : 0;
  for (int i = 0; i < queues_.size(); ++i) {
    const QString shown =
        queues_[i].description().isEmpty() ? queues_[i].printerName() : queues_[i].description();
    printerList_->addItem(shown);
    if (queues_[i].printerName() == defaultName || (shown == defaultName && selected == 0))
      selected = i;
  }

  // Start: the page of the default queue (a letter page without one), the picture at 144 pixels
  // an inch, centred.
  layout_.pageWidth = kEpsPageWidth;
  // This page stays only when there is no queue, or the queue reports no printable size; otherwise
  // SelectQueue replaces it.
  layout_.pageHeight = kEpsPageHeight;
  if (selected >= 0) {
    printerList_->setCurrentRow(selected);
    SelectQueue(selected);
  } else {
    printerName_->setText("");
  }
  // The layout is rebuilt for whatever page was taken, keeping its page size.
  layout_ = StartLayout(layout_.pageWidth, layout_.pageHeight, picture_.width, picture_.height);
  // Hides the EPS controls and, with a queue, selects it again through SelectQueue.
  SetEpsMode(false);

  connect(printerList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // In EPS mode row changes are ignored, so the EPS page is not replaced.
    if (!eps_ && row >= 0) SelectQueue(row);
  });
  connect(printerList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ShowPrinterProperties(printerList_->row(item)); });
  connect(center, &QPushButton::clicked, this, [this] {
    CenterImage(layout_);
    ShowAll();
  });
  connect(aspect, &QPushButton::clicked, this, &PrintDialog::RestoreAspectRatio);
  connect(landscapeBox_, &QCheckBox::toggled, this, &PrintDialog::ToggleLandscape);
  connect(epsBox_, &QCheckBox::toggled, this, &PrintDialog::SetEpsMode);
  connect(print, &QPushButton::clicked, this, &PrintDialog::PressPrint);
  connect(cancel, &QPushButton::clicked, this, &PrintDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  ShowAll();
}

PrintDialog::~PrintDialog() = default;

void PrintDialog::reject() { done(kCancel); }

// A QPrinter is made only when the queue changes, so properties set earlier for the same queue are
// kept.
void PrintDialog::SelectQueue(int row) {
  if (row < 0 || row >= queues_.size()) return;
  queue_ = row;
  printerName_->setText(printerList_->item(row)->text());
  if (!printer_ || printer_->printerName() != queues_[row].printerName())
    printer_ = std::make_unique<QPrinter>(queues_[row], QPrinter::HighResolution);
  TakePageOfPrinter();
}

void PrintDialog::TakePageOfPrinter() {
  const QSizeF page = PrintableInches(*printer_);
  // A queue reporting no printable area leaves the previous page. The landscape flag lets
  // SetPageSize turn the page to match.
  if (page.width() > 0 && page.height() > 0) SetPageSize(layout_, page.width(), page.height(), landscape_);
  ShowAll();
}

// Takes a printer chosen outside the list: the list is cleared without firing SelectQueue, and
// queue_ = -1 so leaving EPS mode returns to this printer.
void PrintDialog::UsePrinter(std::unique_ptr<QPrinter> printer) {
  if (!printer) return;
  printer_ = std::move(printer);
  queue_ = -1;
  {
    const QSignalBlocker block(printerList_);
    printerList_->setCurrentRow(-1);
  }
  if (eps_) return;  // the EPS page stays until EPS is turned off
  printerName_->setText(printer_->printerName().isEmpty() ? printer_->outputFileName()
                                                          : printer_->printerName());
  TakePageOfPrinter();
}

void PrintDialog::ShowPrinterProperties(int row) {
  if (eps_ || row < 0 || row >= queues_.size()) return;
  SelectQueue(row);
  QPrintDialog properties(printer_.get(), this);
  // The properties dialog edits printer_ in place, so the page is taken again after it closes.
  if (properties.exec() != QDialog::Accepted) return;
  // Another queue may have been chosen there.
  for (int i = 0; i < queues_.size(); ++i) {
    if (queues_[i].printerName() == printer_->printerName() && i != queue_) {
      queue_ = i;
      const QSignalBlocker block(printerList_);
      printerList_->setCurrentRow(i);
      printerName_->setText(printerList_->item(i)->text());
    }
  }
  TakePageOfPrinter();
}

void PrintDialog::CommitField(int controlId) {
  static const struct {
    int id;
    LayoutField field;
    int index;
  } kFields[] = {{kLeft, LayoutField::kLeft, 0},   {kRight, LayoutField::kRight, 1},
                 {kWidth, LayoutField::kWidth, 2}, {kTop, LayoutField::kTop, 3},
                 {kBase, LayoutField::kBase, 4},   {kHeight, LayoutField::kHeight, 5}};
  for (const auto& f : kFields) {
    if (f.id != controlId) continue;
    // Whether the edited field is the quantity currently fixed.
    const bool fixed = (f.field == LayoutField::kLeft && g_hFixed == kFixLeft) ||
                       (f.field == LayoutField::kRight && g_hFixed == kFixRight) ||
                       (f.field == LayoutField::kWidth && g_hFixed == kFixWidth) ||
                       (f.field == LayoutField::kTop && g_vFixed == kFixTop) ||
                       (f.field == LayoutField::kBase && g_vFixed == kFixBase) ||
                       (f.field == LayoutField::kHeight && g_vFixed == kFixHeight);
    const double value = ParseFieldText(fields_[f.index]->text().toStdString());
    const std::string before = FieldText(
        f.index == 0 ? layout_.left : f.index == 1 ? layout_.right : f.index == 2 ? layout_.imageWidth
        : f.index == 3 ? layout_.top : f.index == 4 ? layout_.base : layout_.imageHeight);
    // A value that would leave no picture, or a negative margin, is refused with the alarm; the
    // field of the fixed quantity just shows its value again.
    if (!ApplyField(layout_, f.field, value, g_hFixed, g_vFixed) && !fixed &&
        fields_[f.index]->text().toStdString() != before)
      CurrentPlatform().ErrorAlarm();
    // Rewrites all six fields from layout_, which undoes any refused text.
    ShowAll();
    return;
  }
}

void PrintDialog::SetEpsMode(bool on) {
  eps_ = on;
  printerList_->setEnabled(!on);
  epsLabel_->setVisible(on);
  epsFileName_->setVisible(on);
  compress_->setVisible(on);
  preview_->setVisible(on);
  if (on) {
    // The EPS page is turned with the landscape choice, and the picture is centred on it.
    layout_.pageWidth = landscape_ ? kEpsPageHeight : kEpsPageWidth;
    layout_.pageHeight = landscape_ ? kEpsPageWidth : kEpsPageHeight;
    CenterImage(layout_);
    printerName_->setText("EPS File");
  } else if (queue_ >= 0) {
    SelectQueue(queue_);
  } else if (printer_) {
    printerName_->setText(printer_->printerName().isEmpty() ? printer_->outputFileName()
                                                            : printer_->printerName());
    TakePageOfPrinter();
  } else {
    printerName_->setText("");
  }
  // The EPS row is shown or hidden, so the dialog resizes to fit.
  adjustSize();
  ShowAll();
}

void PrintDialog::ToggleLandscape() {
  // The flag is flipped rather than read from the box, which relies on one toggled signal per
  // change.
  landscape_ = !landscape_;
  TurnPage(layout_);
  ShowAll();
}

void PrintDialog::RestoreAspectRatio() {
  MessageRequest request;
  request.title = "Fix Aspect Ratio";
  request.text = "Keep width fixed";
  request.buttons = MsgButtons::YesNoCancel;
  request.icon = MsgIcon::Question;
  request.defaultAnswer = kAnswerCancel;
  const int answer = CurrentPlatform().ShowMessage(request);
  // Cancel, or any other answer, leaves the layout as it is. Yes keeps the width fixed and No the
  // height.
  if (answer != kAnswerYes && answer != kAnswerNo) return;
  RestoreAspect(layout_, answer == kAnswerYes, picture_.width, picture_.height, g_hFixed, g_vFixed);
  ShowAll();
}

bool PrintDialog::PrintEps() {
  // The name is cut to the 200 characters the field allows.
  const std::string name = epsFileName_->text().left(kEpsNameLength).toStdString();
  struct stat st;
  // An existing file that is not a directory needs the user's consent. Any other name is first
  // tried with a probe file that is then dropped.
  if (!name.empty() && stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (!AskYesNo("Save File Warning", "File exists, overwrite?")) return false;
  } else {
    // Whether the file can be made, without leaving anything behind: the output is prepared
    // beside the target and dropped again.
    AtomicFile probe;
    if (name.empty() || !probe.Open(name)) {
      ErrorBox("Save File Error", "Invalid File Name");
      return false;
    }
    probe.Abort();
  }
  WaitPointer wait;
  EpsOptions options;
  options.imageWidth = layout_.imageWidth;
  options.imageHeight = layout_.imageHeight;
  options.left = layout_.left;
  options.base = layout_.base;
  options.preview = preview_->isChecked();
  options.compress = compress_->isChecked();
  options.landscape = landscape_;
  // writePS reports its own failures in a box, so the dialog closes once the name has passed.
  writePS(name, picture_.pixels.data(), picture_.width, picture_.height, picture_.red,
          picture_.green, picture_.blue, picture_.colorCount, options);
  return true;
}

void PrintDialog::PressPrint() {
  if (eps_) {
    if (PrintEps()) done(kPrint);
    return;
  }
  if (!printer_) {
    ErrorBox("Pixavue Printing", "No printer queue is available: choose EPS to write a file.");
    return;
  }
  // PrintPicture has already shown any failure; its result is kept in lastJob_, and the dialog
  // closes either way.
  lastJob_ = PrintPicture(*printer_, picture_, layout_, landscape_);
  done(kPrint);
}

void PrintDialog::ShowAll() {
  pageSize_->setText(QString::fromStdString(PageSizeText(layout_)));
  // The order matches fields_ and the field ids set in the constructor.
  const double values[6] = {layout_.left, layout_.right, layout_.imageWidth,
                            layout_.top,  layout_.base,  layout_.imageHeight};
  for (int i = 0; i < 6; ++i) fields_[i]->setText(QString::fromStdString(FieldText(values[i])));
  distortion_->setText(QString::number(Distortion(layout_, picture_.width, picture_.height)));
}

CommandOutcome RunPrintDialog(QWidget* parent, const std::function<void(int)>& showHelp) {
  PrintDialog dialog(g_picture, parent);
  if (showHelp) QObject::connect(&dialog, &PrintDialog::helpRequested, showHelp);
  dialog.exec();
  CommandOutcome outcome;
  // The log text is the same whether the dialog printed or was cancelled.
  outcome.log = "Printed Image";
  return outcome;
}

}  // namespace pixavue
