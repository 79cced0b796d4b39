// ctest-labels: integration
// "Edit Macros" and the fast macro editor on a real X server (Xvfb) at their designed sizes,
// with Cyrillic and Latin captions and texts. Screenshots go to
// build/<name>/tests/screenshots/edit_macros*.png and fast_macros*.png.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/macros/fast_macros_form.h"
#include "app/macros/macros_form.h"
#include "app/window/rx_form.h"
#include "support/hang_limit.h"
#include "support/recording_form.h"
#include "support/tool_runner.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;

// Every widget lies inside the window and no two of them overlap.
void ExpectNoOverlap(const QWidget& window) {
  // Only visible direct children are compared, each pair once (j starts at i+1); each child must
  // also lie wholly inside the window's rectangle.
  std::vector<QWidget*> parts;
  for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) parts.push_back(w);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(window.rect().contains(parts[i]->geometry())) << parts[i]->objectName().toStdString();
    for (size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
          << parts[i]->objectName().toStdString() << " / " << parts[j]->objectName().toStdString();
  }
}

// A caption edit shows its whole text.
void ExpectWholeText(const QLineEdit* e) {
  // The usable width is the contents width minus the left and right text margins; the text's
  // advance in the edit's own font must fit within it.
  const int room = e->contentsRect().width() - e->textMargins().left() - e->textMargins().right();
  EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), room) << e->text().toStdString();
}

TEST(MacroEditorsScreen, BothEditorsAtTheirDesignedSize) {
  // Same rerun pattern as the bus test, with an Xvfb server of its own at 1024x768x24 and the xcb
  // platform. timeout ends the child after 300 s and sends a kill 10 s later if it still runs.
  if (std::getenv("VESTREL_UNDER_XVFB") == nullptr) {
    if (!test::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string cmd = "VESTREL_UNDER_XVFB=1 QT_QPA_PLATFORM=xcb timeout -k 10 300 " +
                            test::OnOwnXServer("1024x768x24") + "'" + self +
                            "' --gtest_filter=MacroEditorsScreen.BothEditorsAtTheirDesignedSize";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return;
  }
  test::RecordingFormParts parts;
  test::Form f(parts, test::UniqueSemaphoreName("macroedscreen"));
  TRxForm& w = *f.form;
  TMacrosForm full;
  TFastMacrosForm fast;
  // The full and fast editors are handed to the window, with nullptr for the middle form.
  w.SetForms(&full, nullptr, &fast);
  f.Ticks(20);
  TMacroTable& t = w.macroTable();
  // Default captions are set first, so only the entries changed below differ from them.
  t.SetDefaultButtonNames();
  t.Macro[0] = "~[clr]";
  t.Macro[1] = "CQ CQ CQ de ~[mc] ~[mc] ~[mc] pse k";
  t.Macro[2] = "\xCF\xF0\xE8\xE2\xE5\xF2, ~[en]!";  // "Привет" in 1251
  t.ButtonName[2] = "\xCF\xF0\xE8\xE2";
  t.Macro[14] = "Line one\r\nline two";
  t.ButtonName[36] = "aF12";
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, test::kHangLimitMs));
  const fs::path dir = fs::path(VESTREL_BINARY_DIR) / "tests" / "screenshots";
  fs::create_directories(dir);

  w.EditMacroses1Click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&full, test::kHangLimitMs));
  // The pause lets the window manager settle the geometry before the size check and the
  // screenshots.
  QTest::qWait(300);
  EXPECT_EQ(full.size(), QSize(TMacrosForm::kDesignWidth, TMacrosForm::kDesignHeight));
  EXPECT_EQ(full.MacroEdit[1]->width(), 200);
  ExpectNoOverlap(full);
  // Captions 1 to 36 are checked; entry 0 has no caption edit to fit.
  for (int n = 1; n <= 36; ++n) ExpectWholeText(full.NameEdit[size_t(n)]);
  // The four caption bytes show as four Cyrillic letters, decoded through the code page.
  EXPECT_EQ(full.NameEdit[2]->text(), QStringLiteral(u"Прив"));
  EXPECT_TRUE(full.grab().save(QString::fromStdString((dir / "edit_macros.png").string())));
  // grabWindow(0) captures the whole screen, window decorations included.
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString((dir / "edit_macros_screen.png").string())));
  full.CancelButtonClick();

  // A right click on a function key's button opens the fast editor for that key.
  QTest::mouseClick(w.controls().ButMacro[14], Qt::RightButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fast, test::kHangLimitMs));
  QTest::qWait(300);
  EXPECT_EQ(fast.size(), QSize(TFastMacrosForm::kDesignWidth, TFastMacrosForm::kDesignHeight));
  ExpectNoOverlap(fast);
  // Each of the three caption edits must show its whole text.
  for (QLineEdit* e : {fast.FBNEdit1, fast.FBNEdit2, fast.FBNEdit3}) ExpectWholeText(e);
  EXPECT_TRUE(fast.grab().save(QString::fromStdString((dir / "fast_macros.png").string())));
  fast.CancelButtonClick();
}

}  // namespace
}  // namespace vestrel
