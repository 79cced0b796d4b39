// Fonts and colours between the settings and Qt.
#include "app/window/font_setting_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "support/qt_test_app.h"

namespace vestrel {
namespace {

TEST(FontSettingQt, AFontGoesToQtAndBack) {
  test::TestApp();
  // The style bits are 1 bold, 2 italic, 4 underline and 8 strike-out, so 1 | 4 asks for bold and
  // underline; both a height and a size are given.
  TFontSetting f{"DejaVu Sans", 204, 255, -16, 0, 12, 1 | 4, 0xFFFFFF};
  const QFont font = FontOf(f);
  EXPECT_EQ(font.family().toStdString(), "DejaVu Sans");
  EXPECT_EQ(font.pointSize(), 12);  // the size decides over the height
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.underline());
  EXPECT_FALSE(font.italic());
  EXPECT_FALSE(font.strikeOut());
  // The height, size and style start at zero, so each value checked must come from TakeFont, while
  // the charset, colour and background must survive it.
  TFontSetting back{"x", 204, 255, 0, 0, 0, 0, 0xFFFFFF};
  TakeFont(font, back);
  EXPECT_EQ(back.FontName, "DejaVu Sans");
  EXPECT_EQ(back.FontSize, 12);
  // 12 × 96 / 72 = 16 pixels, stored negative.
  EXPECT_EQ(back.FontHeight, -16);  // 12 points at 96 pixels per inch
  EXPECT_EQ(back.FontStyle, 5);
  EXPECT_EQ(back.FontCharset, 204);  // what the font dialog has no say in stays
  EXPECT_EQ(back.FontColor, 255);
  EXPECT_EQ(back.Background, 0xFFFFFF);
  QFont italic = font;
  italic.setBold(false);
  italic.setItalic(true);
  italic.setStrikeOut(true);
  italic.setUnderline(false);
  TakeFont(italic, back);
  // Bold and underline cleared, italic and strike-out set give 2 | 8 = 10, so TakeFont replaces
  // the old style 5 instead of adding to it.
  EXPECT_EQ(back.FontStyle, 2 | 8);
}

TEST(FontSettingQt, ColoursAreBlueGreenRedAndSystemColoursTheDesktops) {
  test::TestApp();
  // The code is laid out 0x00BBGGRR: the low byte 0x40 is red, 0x80 green and 0xFF blue.
  EXPECT_EQ(ColourOf(0x00FF8040, Qt::black), QColor(0x40, 0x80, 0xFF));
  EXPECT_EQ(ColourCode(QColor(0x40, 0x80, 0xFF)), 0x00FF8040);
  // For this system-colour code ColourOf returns the fallback it was given.
  EXPECT_EQ(ColourOf(-2147483640, QColor(1, 2, 3)), QColor(1, 2, 3));
  QWidget w;
  TFontSetting f;
  f.FontColor = 0x0000FF;
  f.Background = -2147483643;
  // FontColor 0x0000FF has red in its low byte, so Text turns pure red, while the system-colour
  // background leaves Base at the application's own colour.
  ApplyFontSetting(w, f, QPalette::Text, true);
  EXPECT_EQ(w.palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(w.palette().color(QPalette::Base), QApplication::palette(&w).color(QPalette::Base));
}

}  // namespace
}  // namespace vestrel
