// The "Pixavue Printing" dialog driven by its control ids on Qt's offscreen platform, and print
// jobs on a real CUPS queue (the PrintToCups tests run under tests/print/with_cupsd.sh, which
// starts a private CUPS server with a cups-pdf printer; without it they skip).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/operations.h"
#include "platform/control_ids_qt.h"
#include "print/print_dialog_qt.h"
#include "support/decode_tool.h"
#include "support/qt_application.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using D = PrintDialog;

// A picture of `w` x `h` pixels, each its own colour (bottom row first).
void MakePicture(Picture& p, int32_t w, int32_t h) {
  ASSERT_EQ(CheckSwapperSpace(p.pixels, static_cast<size_t>(w) * h), 0);
  p.width = w;
  p.height = h;
  p.colorCount = std::min(256, w * h);
  for (int i = 0; i < 256; ++i) {
    p.red[i] = static_cast<uint8_t>(i * 37);
    p.green[i] = static_cast<uint8_t>(255 - i * 11);
    p.blue[i] = static_cast<uint8_t>(i * 91);
  }
  for (int32_t i = 0; i < w * h; ++i) p.pixels[i] = static_cast<uint8_t>(i % 256);
}

class PrintDialogTest : public test::PixavueTest {
 protected:
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    PixavueTest::SetUp();
    PrintDialog::ResetFixedChoicesForTesting();
    MakePicture(picture_, 640, 480);
  }
  template <class T>
  static T* Control(const QWidget& dialog, int id) {
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  static QString Text(const QWidget& d, int id) {
    if (auto* edit = FindControl<QLineEdit>(&d, id)) return edit->text();
    return Control<QLabel>(d, id)->text();
  }
  // Types into a field and leaves it, as the user (or a script) does.
  static void Type(D& d, int id, const QString& text) {
    Control<QLineEdit>(d, id)->setText(text);
    d.CommitField(id);
  }
  static void Click(const QWidget& d, int id) { Control<QAbstractButton>(d, id)->click(); }
  Picture picture_;
  test::ScratchDir dir_;
};

TEST_F(PrintDialogTest, StartsWithThePictureCentredAndTheEpsControlsHidden) {
  D d(picture_);
  EXPECT_EQ(d.windowTitle(), "Pixavue Printing");
  EXPECT_EQ(d.objectName(), "1100");
  d.show();
  for (int id : {D::kEpsLabel, D::kEpsFileName, D::kCompress, D::kPreview})
    EXPECT_FALSE(FindControl<QWidget>(&d, id)->isVisible()) << id;
  Click(d, D::kEps);
  EXPECT_TRUE(d.EpsMode());
  for (int id : {D::kEpsLabel, D::kEpsFileName, D::kCompress, D::kPreview})
    EXPECT_TRUE(FindControl<QWidget>(&d, id)->isVisible()) << id;
  EXPECT_FALSE(Control<QListWidget>(d, D::kPrinterList)->isEnabled());
  EXPECT_EQ(Text(d, D::kPrinterName), "EPS File");
  // 640 x 480 pixels: 4.444 x 3.333 inches in the middle of the letter page.
  EXPECT_EQ(Text(d, D::kPageSize), " 8.50'' x 11.00''");
  EXPECT_EQ(Text(d, D::kWidth), " 4.444");
  EXPECT_EQ(Text(d, D::kHeight), " 3.333");
  EXPECT_EQ(Text(d, D::kLeft), " 2.028");
  EXPECT_EQ(Text(d, D::kRight), " 2.028");
  EXPECT_EQ(Text(d, D::kTop), " 3.833");
  EXPECT_EQ(Text(d, D::kBase), " 3.833");
  EXPECT_EQ(Text(d, D::kDistortion), "0");
  EXPECT_TRUE(Control<QRadioButton>(d, D::kFixLeftMargin)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(d, D::kFixTopMargin)->isChecked());
}

TEST_F(PrintDialogTest, TypedValuesFollowTheFixedChoicesWhichOutliveTheDialog) {
  {
    D d(picture_);
    Click(d, D::kEps);
    // "Left Margin" fixed: typing into "Left:" changes nothing.
    Type(d, D::kLeft, "1");
    EXPECT_EQ(Text(d, D::kLeft), " 2.028");
    Click(d, D::kFixImageWidth);
    Type(d, D::kLeft, "1");
    EXPECT_EQ(Text(d, D::kLeft), " 1.000");
    EXPECT_EQ(Text(d, D::kRight), " 3.056");
    EXPECT_EQ(Text(d, D::kWidth), " 4.444");
    // Too narrow: a positive distortion.
    Click(d, D::kFixRightMargin);
    Type(d, D::kWidth, "3.333");
    EXPECT_EQ(Text(d, D::kLeft), " 2.111");
    EXPECT_EQ(Text(d, D::kDistortion), "25");
    // Refused with the alarm: no width, and a negative margin.
    Type(d, D::kWidth, "0");
    Type(d, D::kLeft, "-1");
    EXPECT_EQ(Text(d, D::kWidth), " 3.333");
    EXPECT_EQ(Text(d, D::kLeft), " 2.111");
    EXPECT_EQ(platform_.ErrorAlarms(), 2);
    Click(d, D::kFixBaseMargin);
  }
  EXPECT_EQ(PrintDialog::HFixed(), kFixRight);
  EXPECT_EQ(PrintDialog::VFixed(), kFixBase);
  D again(picture_);
  EXPECT_TRUE(Control<QRadioButton>(again, D::kFixRightMargin)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(again, D::kFixBaseMargin)->isChecked());
}

TEST_F(PrintDialogTest, CenterAspectRatioAndLandscape) {
  D d(picture_);
  Click(d, D::kEps);
  Click(d, D::kFixImageHeight);
  Type(d, D::kTop, "1");
  Type(d, D::kWidth, "2");  // left fixed: the right margin follows
  EXPECT_EQ(Text(d, D::kDistortion), "55");
  // Cancel changes nothing; Yes keeps the width, and with the height fixed the top follows.
  platform_.QueueAnswer(kAnswerCancel);
  Click(d, D::kRestoreAspect);
  EXPECT_EQ(Text(d, D::kHeight), " 3.333");
  platform_.QueueAnswer(kAnswerYes);
  Click(d, D::kRestoreAspect);
  auto boxes = platform_.Messages();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].request.title, "Fix Aspect Ratio");
  EXPECT_EQ(boxes[1].request.text, "Keep width fixed");
  EXPECT_EQ(boxes[1].request.buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(Text(d, D::kHeight), " 1.500");
  EXPECT_EQ(Text(d, D::kTop), " 2.833");
  EXPECT_EQ(Text(d, D::kDistortion), "0");
  Click(d, D::kCenter);
  EXPECT_EQ(Text(d, D::kLeft), " 3.250");
  EXPECT_EQ(Text(d, D::kTop), " 4.750");
  // LandScape turns the page and centres again, keeping the printed size.
  Click(d, D::kLandscape);
  EXPECT_TRUE(d.Landscape());
  EXPECT_EQ(Text(d, D::kPageSize), "11.00'' x  8.50''");
  EXPECT_EQ(Text(d, D::kWidth), " 2.000");
  EXPECT_EQ(Text(d, D::kLeft), " 4.500");
  EXPECT_EQ(Text(d, D::kTop), " 3.500");
}

TEST_F(PrintDialogTest, EpsPrintWritesTheFileAskingBeforeReplacingOne) {
  const std::string path = dir_.File("pic.eps");
  {
    D d(picture_);
    Click(d, D::kEps);
    Click(d, D::kCompress);
    Click(d, D::kPreview);
    Control<QLineEdit>(d, D::kEpsFileName)->setText(QString::fromStdString(path));
    Click(d, D::kPrint);
    EXPECT_EQ(d.result(), D::kPrint);
  }
  auto bytes = test::ReadFileBytes(path);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("%!PS-Adobe-2.0 EPSF-2.0\r\n%%Title: " + path + "\r\n", 0), 0u);
  EXPECT_NE(text.find("%%BeginPreview: 640 480 1 1440\r\n"), std::string::npos);
  EXPECT_NE(text.find("rlecmapimage\r\n"), std::string::npos);
  // The bounding box of the start layout: 4.444 x 3.333 inches centred.
  EXPECT_NE(text.find("%%BoundingBox: 146 276 466 516\r\n"), std::string::npos);

  // An existing file: No keeps it and the dialog open.
  ASSERT_TRUE(test::WriteFileBytes(path, {'o', 'l', 'd'}));
  {
    D d(picture_);
    Click(d, D::kEps);
    Control<QLineEdit>(d, D::kEpsFileName)->setText(QString::fromStdString(path));
    platform_.QueueAnswer(kAnswerNo);
    Click(d, D::kPrint);
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(MessageTexts("Save File Warning"), std::vector<std::string>{"File exists, overwrite?"});
  }
  EXPECT_EQ(test::ReadFileBytes(path).size(), 3u);

  // A name that cannot be made: "Invalid File Name", and nothing left behind.
  const std::string bad = dir_.File("missing/pic.eps");
  D d(picture_);
  Click(d, D::kEps);
  Control<QLineEdit>(d, D::kEpsFileName)->setText(QString::fromStdString(bad));
  Click(d, D::kPrint);
  EXPECT_EQ(d.result(), 0);
  EXPECT_EQ(MessageTexts("Save File Error"), std::vector<std::string>{"Invalid File Name"});
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // pic.eps
}

TEST_F(PrintDialogTest, TheCommandLogsPrintedImageWhateverTheDialogDid) {
  g_picture = Picture{};
  MakePicture(g_picture, 64, 48);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "1100");
    FindControl<QPushButton>(dialog, D::kCancel)->click();
  });
  CommandOutcome outcome = RunPrintDialog(nullptr);
  EXPECT_EQ(outcome.log, "Printed Image");
  g_picture = Picture{};
}

// ---- Printing on a CUPS queue ------------------------------------------------------------------

class PrintToCupsTest : public PrintDialogTest {
 protected:
  void SetUp() override {
    PrintDialogTest::SetUp();
    if (!std::getenv("CUPS_SERVER"))
      GTEST_SKIP() << "no test CUPS server (run under tests/print/with_cupsd.sh)";
    PIXAVUE_REQUIRE_TOOL("gs");
  }
  // Whether a PDF is written to its end (cups-pdf writes it in place): its last line "%%EOF".
  static bool Complete(const std::string& path) {
    const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    std::string tail(bytes.end() - std::min<size_t>(bytes.size(), 16), bytes.end());
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
    return tail.size() >= 5 && tail.compare(tail.size() - 5, 5, "%%EOF") == 0;
  }
  // The PDF cups-pdf made of job `id` (in the PDF folder of the user's home), waiting for it.
  static std::string WaitForPdf(int id) {
    const std::string folder = std::string(getpwuid(getuid())->pw_dir) + "/PDF";
    const std::string suffix = "job_" + std::to_string(id) + ".pdf";
    for (int i = 0; i < 300; ++i) {
      std::error_code ec;
      for (auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            Complete(e.path().string()))
          return e.path().string();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }
  // Prints a 16 x 12 picture 4 x 3 inches large, one inch from the printable area's left and
  // top, and checks each of its pixels in the printed page rendered at 72 dpi (18 points a
  // pixel). In landscape the picture lies turned counter-clockwise.
  void PrintAndCheck(bool landscape) {
    Picture small;
    MakePicture(small, 16, 12);
    D d(small);
    ASSERT_GT(Control<QListWidget>(d, D::kPrinterList)->count(), 0);
    EXPECT_EQ(Text(d, D::kPrinterName), "pixtest");
    if (landscape) Click(d, D::kLandscape);
    Click(d, D::kFixImageWidth);
    Click(d, D::kFixImageHeight);
    Type(d, D::kLeft, "1");
    Type(d, D::kTop, "1");
    Click(d, D::kFixLeftMargin);
    Click(d, D::kFixTopMargin);
    Type(d, D::kWidth, "4");
    Type(d, D::kHeight, "3");
    Click(d, D::kPrint);
    ASSERT_TRUE(d.LastJob().ok) << d.LastJob().error;
    ASSERT_GT(d.LastJob().jobId, 0);
    const std::string pdf = WaitForPdf(d.LastJob().jobId);
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no file for job " << d.LastJob().jobId;
    test::RgbImage page;
    std::string error;
    ASSERT_TRUE(test::DecodeWithTool(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sOutputFile=- " + pdf, page, &error))
        << error;
    std::filesystem::remove(pdf);
    // The printable area's corner on the page (Qt's page layout of the queue).
    QPrinter printer(QPrinterInfo::printerInfo("pixtest"), QPrinter::HighResolution);
    const QRectF area = printer.pageRect(QPrinter::Inch);
    EXPECT_EQ(page.width, static_cast<int>(printer.paperRect(QPrinter::Point).width() + 0.5));
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Picture pixel (x, y from the top) and where its centre lands on the page.
        double px, py;
        if (!landscape) {
          px = 72 * (area.left() + 1) + 18 * x + 9;
          py = 72 * (area.top() + 1) + 18 * y + 9;
        } else {
          // Turned counter-clockwise on the portrait page, the margins turned with it: the
          // page's top margin is the landscape left margin, its left margin the landscape base
          // margin (7.99 - 1 - 3 inches on the turned printable area).
          px = 72 * (area.left() + area.width() - 4) + 18 * y + 9;
          py = 72 * (area.top() + 1) + 18 * (15 - x) + 9;
        }
        const uint8_t index = small.pixels[static_cast<size_t>(11 - y) * 16 + x];
        const uint8_t* got =
            &page.rgb[(static_cast<size_t>(py) * page.width + static_cast<size_t>(px)) * 3];
        const int want[3] = {small.red[index], small.green[index], small.blue[index]};
        for (int c = 0; c < 3; ++c) {
          if (std::abs(got[c] - want[c]) > 3) {
            if (mismatches++ == 0)
              first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                      std::to_string(c) + ": " + std::to_string(got[c]) + " vs " +
                      std::to_string(want[c]);
            break;
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << first;
  }
};

TEST_F(PrintToCupsTest, PrintsThePictureWhereTheLayoutPutsIt) { PrintAndCheck(false); }

TEST_F(PrintToCupsTest, LandscapePrintsThePictureTurned) { PrintAndCheck(true); }

TEST_F(PrintToCupsTest, AJobTheQueueRefusesIsReported) {
  ASSERT_EQ(std::system("cupsreject pixtest"), 0);
  Picture small;
  MakePicture(small, 8, 8);
  D d(small);
  Click(d, D::kPrint);
  std::system("cupsaccept pixtest");
  EXPECT_FALSE(d.LastJob().ok);
  auto texts = MessageTexts("Viewer");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("The print job was refused by pixtest: ", 0), 0u) << texts[0];
}

}  // namespace
}  // namespace pixavue
