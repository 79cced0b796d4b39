// ctest-labels: integration
// The About box on a real X server (Xvfb), opened from the Help menu of the window: its
// texts fit and a screenshot goes to build/<name>/tests/screenshots/about_box.png.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/window/about_form.h"
#include "app/window/rx_form.h"
#include "support/hang_limit.h"
#include "support/recording_form.h"
#include "support/tool_runner.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;

// The test runs twice: without VESTREL_UNDER_XVFB it re-runs this same binary under its own X
// server with only this test selected, and that inner run, which has the variable set, does the
// checks.
TEST(AboutScreen, TheBoxShowsItsTextsWhole) {
  if (std::getenv("VESTREL_UNDER_XVFB") == nullptr) {
    if (!test::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The inner run uses the xcb platform; timeout stops it after 300 seconds and kills it 10
    // seconds later, so a hung window gives a non-zero exit status instead of a stalled outer run.
    const std::string cmd = "VESTREL_UNDER_XVFB=1 QT_QPA_PLATFORM=xcb timeout -k 10 300 " +
                            test::OnOwnXServer("1024x768x24") + "'" + self +
                            "' --gtest_filter=AboutScreen.TheBoxShowsItsTextsWhole";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return;
  }
  test::RecordingFormParts parts;
  test::Form f(parts, test::UniqueSemaphoreName("aboutscreen"));
  TRxForm& w = *f.form;
  f.Ticks(20);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, test::kHangLimitMs));
  bool seen = false;
  // A zero-delay timer can only fire here while trigger() below is still inside an event loop it
  // entered, so it finds the open box; seen proves the callback found it.
  QTimer::singleShot(0, &w, [&] {
    auto* about = w.findChild<TAbout*>(QStringLiteral("About"));
    if (about == nullptr) return;
    seen = true;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(about, test::kHangLimitMs));
    // The short wait lets pending layout and paint events run before sizes are compared and pixels
    // grabbed.
    QTest::qWait(300);
    // Every line is shown at its full width.
    for (QLabel* l : {about->TitleLabel, about->RightsLabel, static_cast<QLabel*>(about->Links[0]),
                      static_cast<QLabel*>(about->Links[1]), static_cast<QLabel*>(about->Links[2])}) {
      // A label narrower or lower than its size hint clips its text; the text is streamed on
      // failure so the clipped line is named.
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
      EXPECT_GE(l->height(), l->sizeHint().height()) << l->text().toStdString();
    }
    const fs::path dir = fs::path(VESTREL_BINARY_DIR) / "tests" / "screenshots";
    fs::create_directories(dir);
    EXPECT_TRUE(about->grab().save(QString::fromStdString((dir / "about_box.png").string())));
    // grabWindow(0) takes the whole X screen, beside the box's own rendering saved just above.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "about_box_screen.png").string())));
    // Clicking OK closes the box, so trigger() returns and the box must be gone from the window's
    // children.
    QTest::mouseClick(about->OKButton, Qt::LeftButton);
  });
  w.MenuItem("About")->trigger();
  EXPECT_TRUE(seen);
  EXPECT_EQ(w.findChild<TAbout*>(QStringLiteral("About")), nullptr);
}

}  // namespace
}  // namespace vestrel
