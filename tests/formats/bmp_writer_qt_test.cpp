// The BMP writer's output decoded by an independent reader (Qt's QImage), for both header
// forms, every depth and both run-length encoders.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <random>
#include <vector>

#include "formats/bmp_writer.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class BmpWriterQtTest : public test::PixavueTest {};

TEST_F(BmpWriterQtTest, QImageReadsEveryVariantBackExactly) {
  // Three different functions of the index, so that a decoded index that is off by any amount
  // shows as a wrong colour. The casts wrap modulo 256: red[7] is 7 * 37 = 259, stored as 3.
  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<uint8_t>(i * 37);
    green[i] = static_cast<uint8_t>(255 - i);
    blue[i] = static_cast<uint8_t>(i ^ 0x5A);
  }
  test::ScratchDir dir;
  // A fixed seed keeps every picture reproducible, so the trace below names one that can be
  // rebuilt.
  std::mt19937 rng(7);
  const int32_t widths[] = {1, 7, 19, 20, 33, 255, 301};
  int checked = 0;
  for (int format : {kSaveOs2Bmp, kSaveWinBmp}) {
    for (int32_t colors : {2, 5, 16, 200, 256}) {
      for (bool rle : {false, true}) {
        for (int32_t w : widths) {
          const int32_t h = 9;
          // Runs of varying length mixed with noise, so that runs, literals and the
          // uncompressible-row form all occur.
          std::vector<uint8_t> px(static_cast<size_t>(w) * h);
          uint8_t value = 0;
          for (size_t i = 0; i < px.size(); ++i) {
            // Each pixel has a one-in-four chance of drawing a new value below colors, so ordinary
            // rows are runs of varying length.
            if (rng() % 4 == 0) value = static_cast<uint8_t>(rng() % colors);
            // i / w is the row: with h = 9, rows 1, 4 and 7 are pure noise instead.
            px[i] = (i / w) % 3 == 1 ? static_cast<uint8_t>(rng() % colors) : value;
          }
          SCOPED_TRACE(testing::Message() << "format " << format << " colours " << colors
                                          << " rle " << rle << " width " << w);
          ChangeSettings([&](Settings& s) {
            s.saveFormat = format;
            s.rleEncode = rle;
          });
          std::string path = dir.File("qt.bmp");
          ASSERT_EQ(WriteBMP(path.c_str(), px.data(), w, h, red, green, blue, colors,
                             *SettingsSnapshot()), 0);
          std::vector<uint8_t> bytes = test::ReadFileBytes(path);
          QImage image;
          ASSERT_TRUE(image.loadFromData(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size())),
                                         "BMP"));
          ASSERT_EQ(image.width(), w);
          ASSERT_EQ(image.height(), h);
          int wrong = 0;
          // Reporting stops after three wrong pixels per picture; both the outer condition and the
          // inner break check the count.
          for (int32_t y = 0; y < h && wrong < 3; ++y) {
            for (int32_t x = 0; x < w; ++x) {
              // For h = 9, QImage row 0 reads px row 8.
              uint8_t p = px[static_cast<size_t>(h - 1 - y) * w + x];  // QImage: top row first
              QRgb want = qRgb(red[p], green[p], blue[p]);
              if (image.pixel(x, y) != want) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                              << image.pixel(x, y) << " not " << want;
                if (++wrong == 3) break;
              }
            }
          }
          ++checked;
        }
      }
    }
  }
  // 2 formats × 5 colour counts × 2 encoder settings × 7 widths = 140 pictures checked.
  EXPECT_EQ(checked, 2 * 5 * 2 * 7);
}

}  // namespace
}  // namespace pixavue
