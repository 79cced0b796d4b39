#pragma once
#include <QWidget>
#include <string>

#include "app/core/app_settings.h"
#include "app/core/macro_language.h"

class QLineEdit;
class QPushButton;

namespace vestrel {

// The QSO panel of the main window: the four fields (call, report, name, other) with their
// labels and the "Clear" button, placed by hand. Its texts are bytes of the receive font's code
// page, as the logger and the macros take them.
class TQsoPanel : public QWidget {
 public:
  using Field = MacroHost::QsoField;

  static constexpr int kHeight = 24;

  TQsoPanel(const TAppSettings& settings, QWidget* parent);

  QLineEdit* edit(Field field) const;
  std::string Text(Field field) const;
  void SetText(Field field, const std::string& text);
  // The last field takes the width the others leave of the window's width; Clear follows it.
  void FitWidth(int formWidth);

  QLineEdit* CallEdit = nullptr;
  QLineEdit* RSTEdit = nullptr;
  QLineEdit* NameEdit = nullptr;
  QLineEdit* OtherEdit = nullptr;
  QPushButton* ClearEditButton = nullptr;

 private:
  int CodePage() const;

  const TAppSettings& settings_;
};

}  // namespace vestrel
