// The "File Save" dialog and its "JPEG Save" and "TIFF Compression" sub-dialogs, driven by
// their control ids on Qt's offscreen platform over a real scratch folder.
#include "shell/save_dialog_qt.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "core/picture.h"
#include "shell/save_worker.h"
#include "platform/control_ids_qt.h"
#include "settings/settings.h"
#include "support/test_support.h"
#include "support/qt_application.h"

namespace pixavue {
namespace {

namespace fs = std::filesystem;

using Dialog = SaveFileDialog;

// Each test gets a fresh scratch folder with three visible files, a hidden one and a subfolder,
// GIF as the save format, and an emptied g_picture and TIFF code.
class SaveDialogTest : public test::PixavueTest {
 protected:
  static void SetUpTestSuite() {
    // The QApplication is made once per suite, before any widget is built.
    test::EnsureQtApplication();
  }
  void SetUp() override {
    PixavueTest::SetUp();
    // g_tiffCompression and g_picture are globals the dialogs read or write; they are reset so no
    // test sees the values of the previous one.
    g_tiffCompression = 0;
    g_picture = Picture{};
    // No sub-dialog unless a test asks for one (a modal dialog nobody drives would hang it).
    ChangeSettings([&](Settings& s) { s.saveFormat = kSaveGif; });
    // Three files written on three days (local time), a hidden one, and a folder with one file.
    MakeFile("a.jpg", 10, 2021, 3, 5, 20);
    // b.gif shares a.jpg's day but not its hour, which checks the name tie-break of the date
    // order.
    MakeFile("b.gif", 3, 2021, 3, 5, 8);
    // The capital letter and the oldest date make C.pcx sort differently by name and by date.
    MakeFile("C.pcx", 1, 2019, 7, 4, 12);
    // A hidden file, which must not appear in the file list.
    MakeFile(".hidden", 1, 2022, 1, 1, 12);
    fs::create_directory(dir_.File("sub"));
    MakeFile("sub/inner.gif", 7, 2022, 1, 1, 12);
  }
  void TearDown() override {
    g_picture = Picture{};
    PixavueTest::TearDown();
  }

  // Writes `size` bytes of value 7, then sets both access and modification time to the given local
  // hour.
  void MakeFile(const std::string& name, size_t size, int year, int month, int day, int hour) {
    ASSERT_TRUE(test::WriteFileBytes(dir_.File(name), std::vector<uint8_t>(size, 7)));
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    // tm_isdst = -1 lets mktime decide on daylight saving, so the local date stays the one given
    // in either season.
    tm.tm_isdst = -1;
    // utimensat takes access time first and modification time second; both get the same moment.
    const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.File(name).c_str(), times, 0), 0);
  }

  template <class T>
  static T* Control(const QWidget& dialog, int id) {
    // Besides finding the widget, this checks that it carries the controlId property with that id;
    // a missing control is reported with its id, and nullptr is returned.
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    if (control) {
      EXPECT_EQ(control->property("controlId").toInt(), id);
    }
    return control;
  }
  static void Open(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    // Waits until the dialog is the active window, so key and mouse events reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }
  static void Click(const QWidget& dialog, int id) {
    QAbstractButton* button = Control<QAbstractButton>(dialog, id);
    ASSERT_NE(button, nullptr);
    // Radio buttons and check boxes answer clicks on their mark and text only, which need not
    // reach the middle of a widget stretched by its layout: click on the mark.
    const bool marked = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
    // With the 8-pixel cap, a 200-pixel-wide check box is clicked at x 8, and one narrower than 16
    // pixels at its middle.
    const QPoint at = marked ? QPoint(std::min(8, button->width() / 2), button->height() / 2)
                             : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
  }
  static QString SaveAs(const QWidget& dialog) { return Control<QLineEdit>(dialog, 501)->text(); }
  static void SetSaveAs(const QWidget& dialog, const QString& text) {
    QLineEdit* edit = Control<QLineEdit>(dialog, 501);
    edit->setFocus();
    edit->selectAll();
    // selectAll first makes insert replace the whole text, as typing over a selection does.
    edit->insert(text);  // as typed (QTest cannot type letters beyond ASCII)
  }
  static QStringList Lines(const QWidget& dialog, int id) {
    QStringList lines;
    QListWidget* list = Control<QListWidget>(dialog, id);
    // `list &&` keeps a missing control from crashing; the result is then an empty list, after
    // Control has reported it.
    for (int i = 0; list && i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  static void ClickLine(const QWidget& dialog, int id, int row, bool twice = false) {
    QListWidget* list = Control<QListWidget>(dialog, id);
    ASSERT_NE(list, nullptr);
    ASSERT_LT(row, list->count());
    // The point is the centre of the row's rectangle in viewport coordinates, which is why the
    // events go to the viewport.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // A double click is a click followed by the double-click event.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }

  // Runs `act` (which opens a modal sub-dialog) with `drive` run on that sub-dialog. A sub-dialog
  // that `drive` leaves open is cancelled, so that a fault cannot hang the test.
  static void WithSubDialog(const std::function<void(QDialog&)>& drive,
                            const std::function<void()>& act, int expectedDialogId) {
    // The timer hangs off `context`, so if act never runs an event loop, the pending call is
    // dropped when this function returns instead of touching its dead locals later.
    QObject context;
    bool driven = false;
    // A zero-delay timer fires once the modal dialog opened by act runs its own event loop, where
    // activeModalWidget is that sub-dialog.
    QTimer::singleShot(0, &context, [&] {
      auto* sub = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!sub) return;
      driven = true;
      EXPECT_EQ(sub->property("dialogId").toInt(), expectedDialogId);
      drive(*sub);
      if (sub->isVisible()) {
        ADD_FAILURE() << "sub-dialog left open";
        sub->reject();
      }
    });
    // act blocks until the sub-dialog ends; `driven` then tells whether the timer found one.
    act();
    EXPECT_TRUE(driven) << "no sub-dialog opened";
  }

  test::ScratchDir dir_;
};

TEST_F(SaveDialogTest, OpensWithTheSettingsTheNameAndTheFolder) {
  ChangeSettings([&](Settings& s) {
    s.saveFormat = kSaveTiff;
    s.saveColors = kSaveGrayscale;
    s.sortOrder = kSortByName;
    s.rleEncode = 1;
    s.iconifyOnSave = 1;
    std::strcpy(s.quickDirs[0], "/pics");
    std::strcpy(s.quickDirs[3], "/home/me/Bilder \xC3\xBC");
  });
  // The first argument fills Save As; the second is the folder listed.
  Dialog dialog("/pics/cat.gif", dir_.path());

  EXPECT_EQ(dialog.windowTitle(), QString("File Save"));
  EXPECT_EQ(dialog.property("dialogId").toInt(), 500);
  EXPECT_EQ(SaveAs(dialog), QString("/pics/cat.gif"));
  // Long paths fit: names of up to 4095 characters.
  EXPECT_GE(Control<QLineEdit>(dialog, 501)->maxLength(), 4095);
  EXPECT_EQ(Control<QLineEdit>(dialog, 501)->selectedText(), QString("cat"));  // typing renames

  // Control id and label pairs; only the ones matching the settings (TIFF 513, Grayscale 518, Name
  // 155) start checked.
  const std::pair<int, const char*> radios[] = {
      {506, "GIF"},         {507, "JPEG"},        {508, "OS2 BMP"},     {511, "Wndz BMP"},
      {513, "TIFF"},        {514, "X11 BMP"},     {515, "Sun Raster"},  {516, "TARGA"},
      {528, "PBM (ASCII)"}, {529, "PBM (RAW)"},   {530, "TARGA (RLE)"}, {532, "PCX"},
      {517, "Full"},        {518, "Grayscale"},   {519, "B/W Dithered"}, {155, "Name"},
      {150, "Date"}};
  for (auto [id, text] : radios) {
    QRadioButton* radio = Control<QRadioButton>(dialog, id);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->text(), QString(text));
    EXPECT_EQ(radio->isChecked(), id == 513 || id == 518 || id == 155) << id;
  }
  // The two options switched on in the settings start checked, the others not.
  const std::tuple<int, const char*, bool> boxes[] = {{509, "Save at displayed size", false},
                                                      {510, "RLE Encode", true},
                                                      {512, "Save at low priority", false},
                                                      {521, "Iconify", true}};
  for (auto [id, text, on] : boxes) {
    QCheckBox* box = Control<QCheckBox>(dialog, id);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString(text));
    EXPECT_EQ(box->isChecked(), on) << id;
  }
  for (auto [id, text] : {std::pair{1, "Save"}, {2, "Cancel"}, {522, "Help"}})
    EXPECT_EQ(Control<QPushButton>(dialog, id)->text(), QString(text));

  // The folder as the Open File dialog lists it: every visible file, by name here.
  EXPECT_EQ(Lines(dialog, 502), (QStringList{"a.jpg <10>", "b.gif <3>", "C.pcx <1>"}));
  // The folder tree starts at the root and ends with the subfolder of the listed folder.
  QStringList tree = Lines(dialog, 503);
  ASSERT_FALSE(tree.isEmpty());
  EXPECT_EQ(tree.front(), QString("/"));
  EXPECT_TRUE(tree.back().endsWith(" sub")) << tree.back().toStdString();
  EXPECT_EQ(dialog.Folder(), dir_.path());

  QComboBox* drive = Control<QComboBox>(dialog, 504);
  ASSERT_GT(drive->count(), 0);
  EXPECT_EQ(drive->itemText(0), QString("/"));
  EXPECT_GE(drive->currentIndex(), 0);
  // The chosen drive's text is a prefix of the scratch path, so that folder lies below it.
  EXPECT_TRUE(dir_.path().rfind(drive->currentText().toStdString(), 0) == 0);

  QComboBox* quick = Control<QComboBox>(dialog, 505);
  // Only the filled quick-folder slots, 0 and 3, make entries, in slot order; the empty slots are
  // left out.
  ASSERT_EQ(quick->count(), 2);
  EXPECT_EQ(quick->itemText(0), QString("/pics"));
  EXPECT_EQ(quick->itemText(1), QString::fromUtf8("/home/me/Bilder \xC3\xBC"));
}

// Button ids are the saveFormat values themselves, as the check after each click shows.
TEST_F(SaveDialogTest, FormatButtonsSetTheFormatAndTheExtension) {
  struct Case {
    const char* before;
    int button;
    const char* after;
  };
  // E.g. "/pics/cat.jpeg" with 506 loses ".jpeg" and gets ".gif"; "/pics/cat" without an extension
  // just gains one; "/my.pics/cat" shows that a dot in a folder name is no extension. 540 gives
  // ".png" although it is not among the radios of the first test.
  const Case cases[] = {
      {"/pics/cat.jpeg", 506, "/pics/cat.gif"},  {"/pics/cat", 506, "/pics/cat.gif"},
      {"/pics/cat.gif", 507, "/pics/cat.jpg"},   {"/pics/cat.gif", 508, "/pics/cat.bmp"},
      {"/pics/cat.gif", 511, "/pics/cat.bmp"},   {"/pics/cat.gif", 513, "/pics/cat.tif"},
      {"/pics/cat.gif", 514, "/pics/cat.x11"},   {"/pics/cat.gif", 515, "/pics/cat.ras"},
      {"/pics/cat.gif", 516, "/pics/cat.tga"},   {"/pics/cat.gif", 530, "/pics/cat.tga"},
      {"/pics/cat.gif", 528, "/pics/cat.pbm"},   {"/pics/cat.gif", 529, "/pics/cat.pbm"},
      {"/pics/cat.gif", 532, "/pics/cat.pcx"},   {"/my.pics/cat", 532, "/my.pics/cat.pcx"},
      {"/pics/cat.gif", 540, "/pics/cat.png"},
  };
  // One dialog serves all cases, so each case starts from the format the previous case chose.
  Dialog dialog("", dir_.path());
  Open(dialog);
  for (const Case& c : cases) {
    SetSaveAs(dialog, c.before);
    Click(dialog, c.button);
    EXPECT_EQ(SaveAs(dialog), QString(c.after)) << c.before << " + " << c.button;
    // The format setting changes at the click, before any save.
    EXPECT_EQ(SettingsSnapshot()->saveFormat, c.button);
    EXPECT_TRUE(Control<QRadioButton>(dialog, c.button)->isChecked());
  }
  // The button already chosen applies its extension again.
  SetSaveAs(dialog, "/pics/cat.png");
  Click(dialog, 532);
  EXPECT_EQ(SaveAs(dialog), QString("/pics/cat.pcx"));
}

TEST_F(SaveDialogTest, ColoursAndOptionsChangeAtOnceAndStayAfterCancel) {
  Dialog dialog("/pics/cat.gif", dir_.path());
  Open(dialog);
  Click(dialog, 519);
  EXPECT_EQ(SettingsSnapshot()->saveColors, kSaveBwDithered);
  Click(dialog, 518);
  EXPECT_EQ(SettingsSnapshot()->saveColors, kSaveGrayscale);
  // Each click turns its check box from off to on; 510 is clicked once more below, so RLE ends
  // off.
  for (int id : {509, 510, 512, 521}) Click(dialog, id);
  EXPECT_EQ(SettingsSnapshot()->saveAtDisplayedSize, 1);
  EXPECT_EQ(SettingsSnapshot()->rleEncode, 1);
  EXPECT_EQ(SettingsSnapshot()->saveLowPriority, 1);
  EXPECT_EQ(SettingsSnapshot()->iconifyOnSave, 1);
  Click(dialog, 510);
  EXPECT_EQ(SettingsSnapshot()->rleEncode, 0);
  // GIF is chosen last; after Esc the setting still reads GIF.
  Click(dialog, 506);

  // Esc cancels; what was chosen stays.
  QTest::keyClick(Control<QLineEdit>(dialog, 501), Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  // The result is 2, the id of the Cancel button; a save ends with 1.
  EXPECT_EQ(dialog.result(), 2);
  EXPECT_EQ(SettingsSnapshot()->saveColors, kSaveGrayscale);
  EXPECT_EQ(SettingsSnapshot()->saveAtDisplayedSize, 1);
  EXPECT_EQ(SettingsSnapshot()->rleEncode, 0);
  EXPECT_EQ(SettingsSnapshot()->saveLowPriority, 1);
  EXPECT_EQ(SettingsSnapshot()->iconifyOnSave, 1);
  EXPECT_EQ(SettingsSnapshot()->saveFormat, kSaveGif);
  // Cancelling shows no message.
  EXPECT_TRUE(platform_.Messages().empty());

  // The "Cancel" button does the same.
  Dialog again("/pics/cat.gif", dir_.path());
  Open(again);
  Click(again, 2);
  EXPECT_FALSE(again.isVisible());
  EXPECT_EQ(again.result(), 2);
}

TEST_F(SaveDialogTest, RefusedCharactersKeepTheDialogOpen) {
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveGif; });
  Dialog dialog("", dir_.path());
  Open(dialog);
  SetSaveAs(dialog, dir_.File("c?t.gif").c_str());
  // The '?' makes the name invalid: the error names the file, and nothing is written.
  Click(dialog, 1);
  EXPECT_TRUE(dialog.isVisible());
  std::vector<std::string> texts = MessageTexts("Save File Error");
  ASSERT_EQ(texts.size(), 1u);
  // The first line of the message gives the reason; the name follows on a later line.
  EXPECT_EQ(texts[0].substr(0, texts[0].find('\n')), "Invalid File Name");
  EXPECT_NE(texts[0].find("c?t.gif"), std::string::npos);
  EXPECT_EQ(platform_.Messages()[0].request.icon, MsgIcon::Error);

  // With warnings off the name is refused without a word.
  g_warnings = false;
  // A comma and an asterisk are refused too, here without a message.
  for (const char* bad : {"a,b.gif", "*.gif"}) {
    SetSaveAs(dialog, bad);
    Click(dialog, 1);
    EXPECT_TRUE(dialog.isVisible()) << bad;
  }
  // Still the single message from the '?' attempt.
  EXPECT_EQ(platform_.Messages().size(), 1u);
  EXPECT_EQ(test::ReadFileBytes(dir_.File("c?t.gif")).size(), 0u);
}

TEST_F(SaveDialogTest, AnExistingFileIsReplacedOnlyAfterYes) {
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveGif; });
  const std::string path = dir_.File("b.gif");
  Dialog dialog(path, dir_.path());
  Open(dialog);

  // The queued No answers the overwrite question that Save raises for the existing b.gif.
  platform_.QueueAnswer(kAnswerNo);
  Click(dialog, 1);
  EXPECT_TRUE(dialog.isVisible());
  std::vector<HeadlessPlatform::Shown> shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "Save File Warning");
  EXPECT_EQ(shown[0].request.text, "File exists, overwrite?\n\n" + path);
  EXPECT_EQ(shown[0].request.buttons, MsgButtons::YesNo);
  EXPECT_EQ(shown[0].request.icon, MsgIcon::Question);
  // No is the default answer.
  EXPECT_EQ(shown[0].request.defaultAnswer, kAnswerNo);

  // Warnings off does not skip the question.
  g_warnings = false;
  platform_.QueueAnswer(kAnswerYes);
  Click(dialog, 1);
  // Only after Yes does the dialog close with 1 and hand out the path.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.SavePath(), path);
  EXPECT_EQ(platform_.Messages().size(), 2u);
  EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>(3, 7));  // untouched until saved
}

TEST_F(SaveDialogTest, ANewNameIsTestedByCreatingItAndLeftUntouched) {
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveGif; });
  g_warnings = false;  // the create test's refusal shows whatever the switch says
  Dialog dialog("", dir_.path());
  Open(dialog);
  // The missing folder makes the trial creation fail, and the folder is not made either.
  SetSaveAs(dialog, QString::fromStdString(dir_.File("missing/cat.gif")));
  Click(dialog, 1);
  EXPECT_TRUE(dialog.isVisible());
  std::vector<std::string> texts = MessageTexts("Save File Error");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].substr(0, texts[0].find('\n')), "Invalid File Name");
  EXPECT_NE(texts[0].find(dir_.File("missing/cat.gif")), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_.File("missing")));

  // A folder is no file to save over.
  SetSaveAs(dialog, QString::fromStdString(dir_.File("sub")));
  // The folder "sub" exists but is refused as a save target, which adds a second error.
  Click(dialog, 1);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(MessageTexts("Save File Error").size(), 2u);
  EXPECT_TRUE(fs::is_directory(dir_.File("sub")));

  // A relative name with letters beyond ASCII is taken in the folder shown; the test file is
  // gone again when the dialog ends.
  const char* name = "K\xC3\xA4tzchen \xE7\x8C\xAB.gif";
  SetSaveAs(dialog, QString::fromUtf8(name));
  QTest::keyClick(Control<QLineEdit>(dialog, 501), Qt::Key_Return);  // Enter saves
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
  // The relative name is joined to the listed folder.
  EXPECT_EQ(dialog.SavePath(), dir_.File(name));
  EXPECT_FALSE(fs::exists(dir_.File(name)));
  // No overwrite question: a new name asks nothing, so the count stays at the two errors.
  EXPECT_EQ(platform_.Messages().size(), 2u);
}

TEST_F(SaveDialogTest, JpegOptionsComeFirst) {
  ChangeSettings([&](Settings& s) {
    s.saveFormat = kSaveJpeg;
    s.jpegQuality = 75;
    s.jpegSmoothFactor = 5;
    s.jpegSaveOptimize = 1;
    s.jpegSaveSmooth = 1;
  });
  Dialog dialog("", dir_.path());
  Open(dialog);
  SetSaveAs(dialog, "cat.jpg");
  // QSignalSpy records each helpRequested emission with its argument.
  QSignalSpy help(&dialog, &Dialog::helpRequested);

  // Cancel stores the spin values nowhere, but the check boxes counted when clicked; the save
  // dialog stays open.
  WithSubDialog(
      [](QDialog& jpeg) {
        EXPECT_EQ(jpeg.windowTitle(), QString("JPEG Save"));
        QSpinBox* quality = Control<QSpinBox>(jpeg, 10011);
        QSpinBox* factor = Control<QSpinBox>(jpeg, 10014);
        EXPECT_EQ(quality->value(), 75);
        EXPECT_EQ(factor->value(), 5);
        EXPECT_EQ(quality->minimum(), 1);
        EXPECT_EQ(quality->maximum(), 100);
        EXPECT_EQ(factor->minimum(), 1);
        EXPECT_EQ(factor->maximum(), 100);
        EXPECT_EQ(Control<QCheckBox>(jpeg, 10012)->text(), QString("Optimize"));
        EXPECT_EQ(Control<QCheckBox>(jpeg, 10013)->text(), QString("Smooth on"));
        quality->setValue(90);
        factor->setValue(20);
        // Optimize was on; the click turns the setting off at once, although the dialog is
        // cancelled afterwards.
        Click(jpeg, 10012);
        EXPECT_EQ(SettingsSnapshot()->jpegSaveOptimize, 0);
        // Help is asked for through the save dialog's helpRequested signal, with the sub-dialog's
        // id 10010.
        Click(jpeg, 10015);  // Help
        Click(jpeg, 2);
      },
      [&] { Click(dialog, 1); }, 10010);
  // After the JPEG options are cancelled, the save does not go on.
  EXPECT_TRUE(dialog.isVisible());
  // The spin boxes' 90 and 20 were dropped.
  EXPECT_EQ(SettingsSnapshot()->jpegQuality, 75);
  EXPECT_EQ(SettingsSnapshot()->jpegSmoothFactor, 5);
  EXPECT_EQ(SettingsSnapshot()->jpegSaveOptimize, 0);
  ASSERT_EQ(help.size(), 1);
  EXPECT_EQ(help[0][0].toInt(), 10010);

  // Esc in the sub-dialog cancels too.
  WithSubDialog([](QDialog& jpeg) { QTest::keyClick(&jpeg, Qt::Key_Escape); },
                [&] { Click(dialog, 1); }, 10010);
  EXPECT_TRUE(dialog.isVisible());

  // OK stores both values, typed text included, and the save goes on.
  WithSubDialog(
      [](QDialog& jpeg) {
        // Quality shows 75 again: the 90 from the cancelled run never reached the settings.
        EXPECT_EQ(Control<QSpinBox>(jpeg, 10011)->value(), 75);
        // Turns smooth from on to off, checked below as 0.
        Click(jpeg, 10013);
        QSpinBox* factor = Control<QSpinBox>(jpeg, 10014);
        factor->setFocus();
        factor->selectAll();
        // With the text selected, the typed "33" replaces it; OK must read the typed value.
        QTest::keyClicks(factor, "33");
        Control<QSpinBox>(jpeg, 10011)->setValue(90);
        Click(jpeg, 1);
      },
      [&] { Click(dialog, 1); }, 10010);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
  // "cat.jpg" was relative and is resolved in the scratch folder.
  EXPECT_EQ(dialog.SavePath(), dir_.File("cat.jpg"));
  EXPECT_EQ(SettingsSnapshot()->jpegQuality, 90);
  EXPECT_EQ(SettingsSnapshot()->jpegSmoothFactor, 33);
  EXPECT_EQ(SettingsSnapshot()->jpegSaveSmooth, 0);
}

TEST_F(SaveDialogTest, TiffCompressionIsSetHoweverItsDialogEnds) {
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveTiff; });
  Dialog dialog(dir_.File("cat.tif"), dir_.path());
  Open(dialog);
  // Returns a driver that clicks the radio `id` and then ends with the button `end`, or with Esc
  // when end is 0.
  auto choose = [](int id, int end) {
    return [id, end](QDialog& tiff) {
      EXPECT_EQ(tiff.windowTitle(), QString("TIFF Compression"));
      EXPECT_TRUE(Control<QRadioButton>(tiff, 10030)->isChecked());  // "None" each time
      Click(tiff, id);
      if (end == 0)
        QTest::keyClick(&tiff, Qt::Key_Escape);
      else
        Click(tiff, end);
    };
  };
  // Each row gives the radio, the ending (2 is Cancel, 0 is Esc) and the g_tiffCompression value
  // expected afterwards; the choice counts even though the dialog is cancelled, and the save
  // dialog stays open.
  const std::tuple<int, int, int32_t> cancelled[] = {
      {10031, 2, 5}, {10032, 0, 32773}, {10033, 2, 3}, {10030, 2, 1}};
  for (auto [id, end, code] : cancelled) {
    WithSubDialog(choose(id, end), [&] { Click(dialog, 1); }, 10029);
    EXPECT_EQ(g_tiffCompression, code) << id;
    EXPECT_TRUE(dialog.isVisible());
  }
  WithSubDialog(
      [&](QDialog& tiff) {
        const std::pair<int, const char*> texts[] = {{10030, "None"},
                                                     {10031, "LZW"},
                                                     {10032, "PackBits"},
                                                     {10033, "CCITT Fax Group 3"},
                                                     {10034, "CCITT Fax Group 4 "}};
        // The Group 4 label keeps its trailing space.
        for (auto [id, text] : texts) EXPECT_EQ(Control<QRadioButton>(tiff, id)->text(), text);
        choose(10034, 1)(tiff);
      },
      [&] { Click(dialog, 1); }, 10029);
  // OK on the Group 4 radio leaves 4 and closes the save dialog with result 1.
  EXPECT_EQ(g_tiffCompression, 4);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
}

TEST_F(SaveDialogTest, QuickDirsAndFilesFillSaveAs) {
  ChangeSettings([&](Settings& s) {
    s.saveFormat = kSaveGif;
    s.sortOrder = kSortByName;
    // The quick folder "/pics/" with its trailing slash still gives "/pics/cat.gif", with a single
    // slash.
    std::strcpy(s.quickDirs[1], "/pics/");
    std::strcpy(s.quickDirs[4], dir_.path().c_str());
  });
  Dialog dialog("/home/me/cat.gif", dir_.path());
  Open(dialog);
  QComboBox* quick = Control<QComboBox>(dialog, 505);
  quick->setFocus();
  // Moving down the quick box replaces the folder part of Save As and keeps the name cat.gif.
  QTest::keyClick(quick, Qt::Key_Down);
  EXPECT_EQ(SaveAs(dialog), QString("/pics/cat.gif"));
  QTest::keyClick(quick, Qt::Key_Down);
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("cat.gif"));

  // Entering the file list names nothing; selecting a line names that file.
  QListWidget* files = Control<QListWidget>(dialog, 502);
  files->setFocus();
  // Focusing the list alone changes nothing.
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("cat.gif"));
  // In name order, row 2 is C.pcx, after a.jpg and b.gif.
  ClickLine(dialog, 502, 2);
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("C.pcx"));
  // Arrow keys move the selection, and the new line is named too.
  QTest::keyClick(files, Qt::Key_Up);
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("b.gif"));
  // A typed name is replaced by clicking the selected line again.
  SetSaveAs(dialog, "other.gif");
  // Row 1 is already selected, yet clicking it names it again over the typed text.
  ClickLine(dialog, 502, 1);
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("b.gif"));
  EXPECT_TRUE(dialog.isVisible());

  // Enter on a file line presses "Save" (and the question names the file).
  platform_.QueueAnswer(kAnswerNo);
  files->setFocus();
  // Enter on the file list presses Save; the queued No keeps the dialog open.
  QTest::keyClick(files, Qt::Key_Return);
  EXPECT_EQ(MessageTexts("Save File Warning"),
            std::vector<std::string>{"File exists, overwrite?\n\n" + dir_.File("b.gif")});
  EXPECT_TRUE(dialog.isVisible());

  // A double click names the file and presses "Save".
  platform_.QueueAnswer(kAnswerYes);
  // The double click on a.jpg raises the overwrite question as well; the queued Yes closes the
  // dialog.
  ClickLine(dialog, 502, 0, true);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.SavePath(), dir_.File("a.jpg"));
  EXPECT_EQ(MessageTexts("Save File Warning").size(), 2u);
}

TEST_F(SaveDialogTest, NameAndDateResortTheFiles) {
  ChangeSettings([&](Settings& s) { s.sortOrder = kSortByName; });
  Dialog dialog("cat.gif", dir_.path());
  Open(dialog);
  const QStringList byName{"a.jpg <10>", "b.gif <3>", "C.pcx <1>"};
  EXPECT_EQ(Lines(dialog, 502), byName);
  // The Date button changes the setting at once.
  Click(dialog, 150);
  EXPECT_EQ(SettingsSnapshot()->sortOrder, kSortByDate);
  // Oldest first; the two files of 5 March by name, whatever their times of day.
  EXPECT_EQ(Lines(dialog, 502), (QStringList{"7/4 C.pcx <1>", "3/5 a.jpg <10>", "3/5 b.gif <3>"}));
  // Entries are kept in the shown order.
  ASSERT_EQ(dialog.Entries().size(), 3u);
  EXPECT_EQ(dialog.Entries()[0].name, "C.pcx");
  // Lines follow the new order.
  ClickLine(dialog, 502, 0);
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("C.pcx"));
  Click(dialog, 155);
  EXPECT_EQ(SettingsSnapshot()->sortOrder, kSortByName);
  EXPECT_EQ(Lines(dialog, 502), byName);
}

TEST_F(SaveDialogTest, DirectoriesChangeTheFolderAndKeepTheName) {
  Dialog dialog(dir_.File("cat.gif"), dir_.path());
  Open(dialog);
  QListWidget* dirs = Control<QListWidget>(dialog, 503);
  // The subfolder is the last tree line, as the first test shows.
  const int subLine = dirs->count() - 1;
  ClickLine(dialog, 503, subLine, true);
  EXPECT_EQ(dialog.Folder(), dir_.File("sub"));
  // The folder changes, and Save As keeps "cat.gif" under the new folder.
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("sub/cat.gif"));
  EXPECT_EQ(Lines(dialog, 502), (QStringList{"1/1 inner.gif <7>"}));
  // The current folder's line carries a marker before its name.
  EXPECT_TRUE(Lines(dialog, 503).back().endsWith(QString::fromUtf8("\xE2\x86\x92sub")));

  // Enter on a directory line goes up there and does not press "Save".
  const int parentLine = Lines(dialog, 503).size() - 2;
  dirs->setFocus();
  dirs->setCurrentRow(parentLine);
  QTest::keyClick(dirs, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.Folder(), dir_.path());
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("cat.gif"));
  // Back at the scratch folder's three files.
  EXPECT_EQ(Lines(dialog, 502).size(), 3);
  EXPECT_TRUE(platform_.Messages().empty());

  // A folder that vanished leaves the dialog where it is.
  fs::remove_all(dir_.File("sub"));
  // subLine still points at sub's line; with the folder gone, the double click changes nothing.
  ClickLine(dialog, 503, subLine, true);
  EXPECT_EQ(dialog.Folder(), dir_.path());
  EXPECT_EQ(SaveAs(dialog).toStdString(), dir_.File("cat.gif"));

  // The root line; the drive box follows.
  dirs->setCurrentRow(0);
  QTest::keyClick(dirs, Qt::Key_Return);
  EXPECT_EQ(dialog.Folder(), "/");
  EXPECT_EQ(SaveAs(dialog), QString("/cat.gif"));
  // Index 0 of the drive box is "/".
  EXPECT_EQ(Control<QComboBox>(dialog, 504)->currentIndex(), 0);
}

TEST_F(SaveDialogTest, ChoosingADriveGoesToItsMountPoint) {
  Dialog dialog(dir_.File("cat.gif"), dir_.path());
  Open(dialog);
  QComboBox* drives = Control<QComboBox>(dialog, 504);
  // The drive that holds the scratch folder.
  const int own = drives->currentIndex();
  ASSERT_GE(own, 0);
  const std::string mountPoint = drives->itemText(own).toStdString();
  // The signal is emitted directly, as choosing the entry does; the dialog goes to the mount point
  // itself, not to the folder below it.
  emit drives->activated(own);  // the scratch folder lies below it
  EXPECT_EQ(dialog.Folder(), mountPoint);
  EXPECT_EQ(SaveAs(dialog).toStdString(), JoinPath(mountPoint, "cat.gif"));
  EXPECT_EQ(drives->currentIndex(), own);
  // The tree is rebuilt from the root.
  EXPECT_EQ(Lines(dialog, 503).front(), QString("/"));
}

TEST_F(SaveDialogTest, RunSaveDialogGivesTheWholePathAndPutsTheOrderBack) {
  ChangeSettings([&](Settings& s) {
    s.saveFormat = kSaveGif;
    s.sortOrder = kSortByName;
  });
  // A folder deeper than the old 250-character names reach.
  std::string deep = dir_.path();
  // Six levels of 60 characters plus their slashes add 366 characters, which pushes the path past
  // 300.
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(60, char('p' + i));
  fs::create_directories(deep);
  const std::string path = deep + "/cat.gif";
  ASSERT_GT(path.size(), 300u);
  // RunSaveDialog starts Save As from this load name.
  g_picture.loadName.Set("/pics/cat.jpeg");

  std::vector<int> panels;
  QObject context;
  // The timer fires inside RunSaveDialog's modal loop and drives the dialog; an ASSERT there
  // leaves only the lambda.
  QTimer::singleShot(0, &context, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SaveAs(*dialog), QString("/pics/cat.jpeg"));
    // Help passes panel 950 to the callback given to RunSaveDialog.
    Click(*dialog, 522);
    Click(*dialog, 150);
    EXPECT_EQ(SettingsSnapshot()->sortOrder, kSortByDate);
    SetSaveAs(*dialog, QString::fromStdString(path));
    Click(*dialog, 1);
    // A dialog still open is closed, so that a failure cannot hang the test.
    if (dialog->isVisible()) dialog->reject();
  });
  std::optional<std::string> chosen =
      RunSaveDialog(nullptr, [&](int panel) { panels.push_back(panel); });
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, path);
  EXPECT_EQ(panels, std::vector<int>{950});
  // The order changed inside the dialog was put back after it closed.
  EXPECT_EQ(SettingsSnapshot()->sortOrder, kSortByName);

  QTimer::singleShot(0, &context, [] {
    if (QWidget* dialog = QApplication::activeModalWidget())
      QTest::keyClick(dialog, Qt::Key_Escape);
  });
  // Esc gives no path; the call also works without a help callback.
  EXPECT_FALSE(RunSaveDialog(nullptr).has_value());
}

}  // namespace
}  // namespace pixavue
