// The QSO panel's fields: found by their names, and their texts are bytes of the receive font's
// code page both ways.
#include "app/window/qso_panel.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>

#include "support/qt_test_app.h"

namespace vestrel {
namespace {

using Field = TQsoPanel::Field;

TEST(QsoPanel, FieldTextsAreBytesOfTheReceiveFontsCodePage) {
  test::TestApp();
  TAppSettings settings;
  TQsoPanel panel(settings, nullptr);
  const struct {
    Field field;
    const char* name;
  } fields[] = {{Field::kCall, "CallEdit"},
                {Field::kRst, "RSTEdit"},
                {Field::kName, "NameEdit"},
                {Field::kOther, "OtherEdit"}};
  const struct {
    int charset;
    std::string bytes;
    QString shown;
  } cases[] = {
      {0, "M\xFCller", QString::fromUtf8("M\xC3\xBCller")},                              // windows-1252
      {204, "\xC8\xE2\xE0\xED", QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD")},  // windows-1251
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    QLineEdit* edit = panel.findChild<QLineEdit*>(QString::fromLatin1(f.name));
    ASSERT_EQ(edit, panel.edit(f.field));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.charset);
      settings.RxFont.FontCharset = c.charset;
      panel.SetText(f.field, c.bytes);
      EXPECT_EQ(edit->text(), c.shown);
      edit->setText(c.shown);  // as typed
      EXPECT_EQ(panel.Text(f.field), c.bytes);
    }
  }
}

}  // namespace
}  // namespace vestrel
