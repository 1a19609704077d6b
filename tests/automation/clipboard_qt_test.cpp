// The clipboard through Qt and the "Pixavue Paste Into" dialog. On the offscreen platform the
// clipboard lives in the process; the X11 tests (run by the clipboard_x11 test under Xvfb, see
// CMakeLists.txt; they skip elsewhere) exchange the picture with xclip, another X client.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cstring>

#include "automation/clipboard_qt.h"
#include "core/operations.h"
#include "core/picture_size.h"
#include "platform/control_ids_qt.h"
#include "shell/key_tables.h"
#include "shell/menus_qt.h"
#include "support/decode_tool.h"
#include "support/qt_application.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// Each test starts from a fresh `g_picture` holding the 10 x 7 picture, and talks to the real Qt
// clipboard through `port_`.
class ClipboardQtTest : public test::PixavueTest {
 protected:
  // `QGuiApplication::clipboard()` and the dialog widgets need an application object, so the suite
  // makes sure one exists before any test runs.
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    PixavueTest::SetUp();
    // The picture is emptied before it is rebuilt so nothing from the previous test survives;
    // TearDown empties it again for the next fixture.
    g_picture = Picture{};
    MakePicture();
  }
  void TearDown() override {
    g_picture = Picture{};
    PixavueTest::TearDown();
  }
  // A 10 x 7 picture of 9 colours.
  static void MakePicture() {
    g_picture.pixels = AllocatePicture(10, 7);
    g_picture.width = 10;
    g_picture.height = 7;
    g_picture.colorCount = 9;
    for (int i = 0; i < 9; ++i) {
      g_picture.red[i] = static_cast<uint8_t>(28 * i);
      g_picture.green[i] = static_cast<uint8_t>(i * i * 3);
      g_picture.blue[i] = static_cast<uint8_t>(255 - 17 * i);
    }
    // Index i is row i / 10, column i % 10, and every value stays below the 9 colours: i = 0 gives
    // 0, i = 1 gives 5, i = 11 gives (55 + 1) % 9 = 2.
    for (int i = 0; i < 70; ++i) g_picture.pixels[i] = static_cast<uint8_t>((i * 5 + i / 10) % 9);
  }
  // Expands the indexed picture into RGB through its palette, so comparisons are made on colours
  // and pass even if a paste numbers the colours differently.
  static test::RgbImage Current() {
    return test::ExpandPicture(g_picture.pixels.data(), g_picture.width, g_picture.height,
                               g_picture.red, g_picture.green, g_picture.blue);
  }
  // Qt scanlines are padded to a multiple of 4 bytes, so only 3 * width bytes of each row are
  // copied: a width of 5 uses 15 of the 16 bytes.
  static test::RgbImage FromQImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    test::RgbImage out;
    out.width = rgb.width();
    out.height = rgb.height();
    for (int y = 0; y < rgb.height(); ++y)
      out.rgb.insert(out.rgb.end(), rgb.constScanLine(y), rgb.constScanLine(y) + 3 * rgb.width());
    return out;
  }
  QtClipboardPort port_;
  test::ScratchDir dir_;
};

TEST_F(ClipboardQtTest, CopyThenPasteRoundTripsWithTheFormatsForOtherPrograms) {
  const test::RgbImage original = Current();
  // Yes answers the question whether to put the picture's palette on the clipboard; with it the
  // palette format below is filled.
  platform_.QueueAnswer(kAnswerYes);
  // Displayed at full size in a client of the same size, with an empty selection, so the whole 10
  // x 7 picture is copied at full size.
  ASSERT_TRUE(CopyToClipboard(port_, ViewGeometry{10, 7, 10, 7}, SelectionRect{}));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("image/bmp"));
  // One 4-byte entry per colour, for the 9 colours of the picture.
  EXPECT_EQ(mime->data("application/x-pixavue-palette").size(), 9 * 4);
  // The ordinary image other programs take.
  ASSERT_TRUE(mime->hasImage());
  EXPECT_EQ(test::CountDifferentPixels(FromQImage(qvariant_cast<QImage>(mime->imageData())),
                                       original),
            0);

  g_picture = Picture{};
  MakePicture();
  // Zeroing the red channel makes the picture differ from the copy, so the comparison below only
  // passes if the paste really restored the colours.
  std::memset(g_picture.red, 0, 256);
  // Yes answers the paste's question whether to use the palette found on the clipboard.
  platform_.QueueAnswer(kAnswerYes);
  ASSERT_TRUE(PasteFromClipboard(port_).changed);
  EXPECT_EQ(test::CountDifferentPixels(Current(), original), 0);
  EXPECT_EQ(g_picture.colorCount, 9);
}

// Only a plain QImage is offered here, with no bitmap and no palette format, so the paste must
// build the picture from the colours themselves; the 20 pixels are all different and fit exactly.
TEST_F(ClipboardQtTest, AnImageFromAnotherProgramIsPastedAsTrueColour) {
  QImage image(5, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(50 * x, 60 * y, x == y ? 255 : 7));
  QGuiApplication::clipboard()->setImage(image);
  ASSERT_TRUE(PasteFromClipboard(port_).changed);
  EXPECT_EQ(g_picture.width, 5);
  EXPECT_EQ(g_picture.height, 4);
  EXPECT_EQ(test::CountDifferentPixels(Current(), FromQImage(image)), 0);
  EXPECT_STREQ(g_picture.info.format, "ClipBoard Pasted");

  // An image beyond the picture size limit is refused before it is converted.
  SetPixelLimit(10);
  QGuiApplication::clipboard()->setImage(image);
  EXPECT_FALSE(PasteFromClipboard(port_).changed);
  SetPixelLimit(0);
  EXPECT_EQ(MessageTexts("Clipboard Error").size(), 1u);

  // With an empty clipboard the paste fails; `back()` is the newest message, after the one from
  // the refused image.
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(PasteFromClipboard(port_).changed);
  EXPECT_EQ(MessageTexts("Clipboard Error").back(), "No Bitmap in the Clipboard");
}

TEST_F(ClipboardQtTest, PasteIntoDialogMovesAndScalesTheBoxWithItsKeys) {
  // A 40 x 20 source into the 10 x 7 picture shown at 100 x 70 in a 120 x 70 client.
  PastePlacement placement(40, 20, 10, 7, 100, 70);
  // Collects every rectangle the dialog hands to its callback, so the test can count the redraws
  // and see the last one.
  std::vector<SelectionRect> boxes;
  // The dialog's keys are the program's key table 6.
  auto keys = [](const QKeyEvent& key) {
    return MatchKey(*FindKeyTable(DefaultKeyTables(), 6), key.key(), key.modifiers(),
                    key.nativeScanCode());
  };
  PasteIntoDialog dialog(placement, ViewGeometry{100, 70, 120, 70},
                         [&](const SelectionRect& r) { boxes.push_back(r); }, keys);
  EXPECT_EQ(dialog.windowTitle(), "Pixavue Paste Into");
  const char* texts[4] = {"Use the i, j, k, and l keys to", "move the rectangle.",
                          "Hold the Alt key for fast moves", "Use + and - to scale image."};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(FindControl<QLabel>(&dialog, 1301 + i)->text(), texts[i]);
  // Scale 0.25 fits 40 x 20 into 10 x 7: 100 x 50 display units, at (0, 10); client offset 10.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].x1, 10);
  EXPECT_EQ(boxes[0].y1, 10);
  EXPECT_EQ(boxes[0].x2, 110);
  // The height of the client equals the displayed height, so the box gets no vertical client
  // offset: y runs from 10 to 10 + 50.
  EXPECT_EQ(boxes[0].y2, 60);
  dialog.show();
  // At scale 0.24 the 40-pixel source is 9.6 picture pixels wide, which is 96 display units at 10
  // units per pixel.
  QTest::keyClick(&dialog, Qt::Key_Minus);
  EXPECT_EQ(placement.width(), 96);
  QTest::keyClick(&dialog, Qt::Key_L);
  EXPECT_EQ(placement.x(), 1);
  QTest::keyClick(&dialog, Qt::Key_L, Qt::AltModifier);
  EXPECT_EQ(placement.x(), 4);  // at most 100 - 96
  // i moves the box by growing y, as k then takes it back down by one, from 15 to 14.
  QTest::keyClick(&dialog, Qt::Key_I, Qt::AltModifier);
  EXPECT_EQ(placement.y(), 15);
  QTest::keyClick(&dialog, Qt::Key_K);
  EXPECT_EQ(placement.y(), 14);
  QTest::keyClick(&dialog, Qt::Key_J);
  EXPECT_EQ(placement.x(), 3);
  // Back at width 100 the box fills the displayed width, so x is pulled from 3 to 100 - 100 = 0.
  QTest::keyClick(&dialog, Qt::Key_Plus, Qt::ShiftModifier);
  EXPECT_EQ(placement.width(), 100);
  EXPECT_EQ(placement.x(), 0);
  // "+" is larger with and without Shift.
  QTest::keyClick(&dialog, Qt::Key_Minus);
  QTest::keyClick(&dialog, Qt::Key_Plus);
  EXPECT_EQ(placement.width(), 100);
  // One box when the dialog opens, plus one for each of the 9 key presses above.
  EXPECT_EQ(boxes.size(), 10u);
  // `kOk` names both the button's control id and the result the dialog ends with.
  FindControl<QPushButton>(&dialog, PasteIntoDialog::kOk)->click();
  EXPECT_EQ(dialog.result(), PasteIntoDialog::kOk);
  EXPECT_TRUE(boxes.back().empty());  // the box goes when the dialog closes
}

// ---- Against another X client --------------------------------------------------------------

class ClipboardX11Test : public ClipboardQtTest {
 protected:
  // These tests need an X server, where the clipboard is shared with other clients, and the xclip
  // tool.
  void SetUp() override {
    ClipboardQtTest::SetUp();
    if (QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "needs an X display (the clipboard_x11 test runs this under Xvfb)";
    PIXAVUE_REQUIRE_TOOL("xclip");
  }
  void TearDown() override {
    // An xclip started with -quiet stays running while it holds the clipboard, so it is killed and
    // waited for before the next test.
    if (owner_.state() != QProcess::NotRunning) {
      owner_.kill();
      owner_.waitForFinished(2000);
    }
    ClipboardQtTest::TearDown();
  }
  // Runs xclip while this process keeps answering the X server's clipboard requests.
  static QByteArray Xclip(const QStringList& arguments) {
    QProcess xclip;
    xclip.start("xclip", arguments);
    QElapsedTimer timer;
    timer.start();
    // This process owns the clipboard after a copy and must answer xclip's selection requests
    // itself; waiting for xclip without processing events would stall it until the 10 s limit.
    while (xclip.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      xclip.waitForFinished(10);
    }
    // Only checks that xclip did not crash; its exit code is not checked.
    EXPECT_EQ(xclip.exitStatus(), QProcess::NormalExit);
    return xclip.readAllStandardOutput();
  }
  // Waits until the clipboard offers `format`.
  static bool WaitForFormat(const QString& format) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
      if (mime && mime->formats().contains(format)) return true;
    }
    return false;
  }
  // The xclip process that owns the clipboard in the PNG test; TearDown stops it.
  QProcess owner_;
};

TEST_F(ClipboardX11Test, OtherClientsReadTheBitmapThePaletteAndAnOrdinaryImage) {
  const test::RgbImage original = Current();
  platform_.QueueAnswer(kAnswerYes);
  ASSERT_TRUE(CopyToClipboard(port_, ViewGeometry{10, 7, 10, 7}, SelectionRect{}));
  // The TARGETS request lists every format the clipboard owner offers.
  const QString targets = Xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"});
  EXPECT_TRUE(targets.contains("image/bmp")) << targets.toStdString();
  EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
  EXPECT_TRUE(targets.contains("application/x-pixavue-palette")) << targets.toStdString();

  const QByteArray bmp = Xclip({"-selection", "clipboard", "-t", "image/bmp", "-o"});
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("x.bmp"), std::vector<uint8_t>(bmp.begin(), bmp.end())));
  // Offset 28 is the bit count field: 14 bytes of file header plus 14 bytes into the info header.
  EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 8);  // still the 8-bit bitmap with its colour table
  test::RgbImage theirs;
  std::string error;
  PIXAVUE_REQUIRE_TOOL("bmptopnm");
  // bmptopnm decodes the bitmap independently of this program's own reader.
  ASSERT_TRUE(test::DecodeWithTool("bmptopnm " + dir_.File("x.bmp"), theirs, &error)) << error;
  EXPECT_EQ(test::CountDifferentPixels(theirs, original), 0);

  const QByteArray png = Xclip({"-selection", "clipboard", "-t", "image/png", "-o"});
  EXPECT_EQ(test::CountDifferentPixels(FromQImage(QImage::fromData(png, "PNG")), original), 0);

  const QByteArray palette =
      Xclip({"-selection", "clipboard", "-t", "application/x-pixavue-palette", "-o"});
  ASSERT_EQ(palette.size(), 9 * 4);
  // Entries are little-endian 0x00RRGGBB, so byte 0 of entry 2 is its blue (255 - 34 = 221) and
  // byte 2 its red (56).
  EXPECT_EQ(static_cast<uint8_t>(palette[4 * 2 + 0]), g_picture.blue[2]);
  EXPECT_EQ(static_cast<uint8_t>(palette[4 * 2 + 2]), g_picture.red[2]);
}

TEST_F(ClipboardX11Test, APngAnotherClientOffersIsPasted) {
  QImage image(6, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) image.setPixel(x, y, qRgb(40 * x, 100 * y, 255 - 40 * x));
  const std::string png = dir_.File("in.png");
  ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
  // xclip in the foreground keeps the clipboard until it is stopped (by its process id).
  owner_.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i",
                         QString::fromStdString(png)});
  ASSERT_TRUE(owner_.waitForStarted(5000));
  // The new owner's PNG reaches this process asynchronously; pasting before it is offered would
  // read whatever the clipboard held before.
  ASSERT_TRUE(WaitForFormat("image/png"));
  ASSERT_TRUE(PasteFromClipboard(port_).changed);
  EXPECT_EQ(test::CountDifferentPixels(Current(), FromQImage(image)), 0);
}

}  // namespace
}  // namespace pixavue
