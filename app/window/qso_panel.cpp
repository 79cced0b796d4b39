/*
 * Builds the QSO panel's four labelled line edits and its Clear button at fixed pixel positions,
 * and maps each Field to its edit. Texts cross between the edits' UTF-16 and byte strings in the
 * code page of the receive font's charset. That code page is looked up on every call, so a change
 * of font charset applies at once. FitWidth is given the window width; it widens the last edit and
 * moves Clear after it.
 */
#include "app/window/qso_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "app/window/form_layout.h"
#include "memo/code_pages.h"

namespace vestrel {

TQsoPanel::TQsoPanel(const TAppSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("QsoPanel"));
  setFixedHeight(kHeight);
  auto addEdit = [&](const char* label, const char* name, int x, int labelWidth, int width) {
    // The caption's "&" letter is shown underlined; its Alt key belongs to the key table.
    auto* l = new QLabel(QString::fromLatin1(label).replace(QRegularExpression(QStringLiteral("&(.)")),
                                                            QStringLiteral("<u>\\1</u>")),
                         this);
    l->setTextFormat(Qt::RichText);
    l->setGeometry(x, 3, labelWidth, 18);
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    // Each edit starts right after its label and is two pixels higher and four taller than the
    // label, so the label text lines up with the edit's text.
    e->setGeometry(x + labelWidth, 1, width, 22);
    return e;
  };
  CallEdit = addEdit("&C:", "CallEdit", 2, 30, 90);
  RSTEdit = addEdit("&R:", "RSTEdit", 126, 28, 40);
  NameEdit = addEdit("&N:", "NameEdit", 198, 40, 84);
  // 364 + 46 (gap, Clear and the panel's margin) leaves the 410 that FitWidth keeps.
  OtherEdit = addEdit("&O:", "OtherEdit", 324, 40, 25);
  ClearEditButton = new QPushButton(QStringLiteral("Cle&ar"), this);
  ClearEditButton->setShortcut(QKeySequence());  // Alt+A is the key table's
  ClearEditButton->setObjectName(QStringLiteral("ClearEditButton"));
  // With no focus, a click on Clear leaves the keyboard focus in the field being edited.
  ClearEditButton->setFocusPolicy(Qt::NoFocus);
  // x = 324 + 40 + 25 + 2 = 391, which is OtherEdit's right edge plus the 2-pixel gap that
  // FitWidth also keeps.
  ClearEditButton->setGeometry(364 + 25 + 2, 1, 40, 22);
}

QLineEdit* TQsoPanel::edit(Field field) const {
  switch (field) {
    case Field::kCall:
      return CallEdit;
    case Field::kRst:
      return RSTEdit;
    case Field::kName:
      return NameEdit;
    case Field::kOther:
      break;
  }
  // kOther and any value outside the switch both return OtherEdit.
  return OtherEdit;
}

int TQsoPanel::CodePage() const {
  return CodePageOfCharset(settings_.RxFont.FontCharset);
}

std::string TQsoPanel::Text(Field field) const {
  // The UTF-16 text is converted to bytes of CodePage(), so characters the code page lacks depend
  // on FromUtf16's handling.
  return ToChars(FromUtf16(edit(field)->text().toStdU16String(), CodePage()));
}

void TQsoPanel::SetText(Field field, const std::string& text) {
  edit(field)->setText(QString::fromStdU16String(ToUtf16(ToBytes(text), CodePage())));
}

void TQsoPanel::FitWidth(int formWidth) {
  // For a 600-pixel window the edit becomes 600 - 410 = 190 wide and Clear moves to 324 + 40 + 190
  // + 2 = 556; below 436 the width stays at 25.
  OtherEdit->resize(OtherEditWidth(formWidth), OtherEdit->height());
  ClearEditButton->move(OtherEdit->x() + OtherEdit->width() + 2, ClearEditButton->y());
}

}  // namespace vestrel
