// The fixed system colours must be those of Qt's Fusion standard palette, read in the order the
// program documents: groups Active, Disabled, Inactive x roles in enum order without NoRole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

#include "platform/system_palette.h"

namespace pixavue {
namespace {

TEST(SystemColors, MatchQtFusionStandardPalette) {
  static int argc = 1;
  static char name[] = "system_palette_qt_test";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  ASSERT_TRUE(fusion);
  QPalette palette = fusion->standardPalette();
  int n = 0;
  for (auto group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
    for (int role = 0; role < QPalette::NColorRoles && n < kSystemColorIndexCount; ++role) {
      if (role == QPalette::NoRole) continue;
      uint32_t qt = palette.color(group, static_cast<QPalette::ColorRole>(role)).rgb() & 0xFFFFFF;
      EXPECT_EQ(QuerySystemColor(kFirstSystemColorIndex + n), qt) << "entry " << n;
      ++n;
    }
  }
  EXPECT_EQ(n, kSystemColorIndexCount);
}

}  // namespace
}  // namespace pixavue
