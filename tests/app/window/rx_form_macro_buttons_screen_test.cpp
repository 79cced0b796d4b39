// ctest-labels: integration
// The window on a real X server (Xvfb) with one row of macro buttons and Ctrl held: the row
// shows the Ctrl captions. Screenshots go to build/<name>/tests/screenshots/macro_buttons_ctrl*.png.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/window/rx_form.h"
#include "support/hang_limit.h"
#include "support/recording_form.h"
#include "support/tool_runner.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;

// The test runs twice. The first run starts this same binary on its own X server, filtered to this
// one test. The second run, marked by the environment variable, does the actual checks.
TEST(MacroButtonsScreen, OneRowWithCtrlHeldShowsTheCtrlCaptions) {
  if (std::getenv("VESTREL_UNDER_XVFB") == nullptr) {
    if (!test::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // timeout stops the child after 300 s, and kills it 10 s later if it is still running. The
    // child's exit status is this run's only result.
    const std::string cmd = "VESTREL_UNDER_XVFB=1 QT_QPA_PLATFORM=xcb timeout -k 10 300 " +
                            test::OnOwnXServer("1024x768x24") + "'" + self +
                            "' --gtest_filter=MacroButtonsScreen.OneRowWithCtrlHeldShowsTheCtrlCaptions";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return;
  }
  test::RecordingFormParts parts;
  test::Form f(parts, test::UniqueSemaphoreName("macroscreen"));
  TRxForm& w = *f.form;
  // Buttons 1–12 hold the F captions and 13–24 the Ctrl captions. That lets the first row's text
  // show which bank it is serving.
  for (int n = 1; n <= 12; ++n) {
    w.macroTable().ButtonName[n] = std::string("F").append(std::to_string(n));
    w.macroTable().ButtonName[n + 12] = std::string("Ctrl ").append(std::to_string(n));
  }
  f.Ticks(20);
  w.ShowMacroRows(1);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, test::kHangLimitMs));
  QTest::qWait(200);
  // Ctrl is pressed on the input box and the key is held down. The following wait lets the
  // captions repaint before the screenshot.
  QTest::keyPress(w.controls().Input, Qt::Key_Control, Qt::ControlModifier);
  QTest::qWait(200);
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(w.controls().ButMacro[n]->text().toStdString(), std::string("Ctrl ").append(std::to_string(n)));
  // A height under two button heights shows that only one row is laid out.
  EXPECT_LT(w.controls().Panel2->height(), 2 * TRxForm::kMacroButtonHeight);
  const fs::path dir = fs::path(VESTREL_BINARY_DIR) / "tests" / "screenshots";
  fs::create_directories(dir);
  // grabWindow(0) captures the whole screen, and w.grab() captures the window alone.
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  EXPECT_TRUE(shot.save(QString::fromStdString((dir / "macro_buttons_ctrl.png").string())));
  EXPECT_TRUE(w.grab().save(QString::fromStdString((dir / "macro_buttons_ctrl_window.png").string())));
  QTest::keyRelease(w.controls().Input, Qt::Key_Control, Qt::ControlModifier);
  // Releasing Ctrl puts the F captions back.
  EXPECT_EQ(w.controls().ButMacro[1]->text().toStdString(), "F1");
}

}  // namespace
}  // namespace vestrel
