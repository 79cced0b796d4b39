/*
 * Tests how the receive window starts, using a Form harness over RecordingFormParts, which logs
 * each outside action it is asked for as a string and lets a test set outcomes and hooks.
 * Form::Ticks steps the form's start countdown: settings load and the engine starts on the 19th
 * tick, and the first layout comes on the 20th. The later tests check the order of the start steps
 * and how each failure is reported. They also cover a window closed while a start box is shown,
 * saved geometry, and the presence semaphore that instances sharing a name add to and take back
 * from.
 */
#include <gtest/gtest.h>
#include <semaphore.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/window/qso_panel.h"
#include "app/window/rx_form.h"
#include "support/recording_form.h"

namespace vestrel {
namespace {

using test::FailingWorkers;
using test::Form;
using test::RecordingFormParts;
using test::UniqueSemaphoreName;

// Returns the log from the first entry equal to first up to its end, or an empty vector when no
// entry matches, because find then yields end. For example, {"A", "LoadSettings", "B"} with
// "LoadSettings" gives {"LoadSettings", "B"}.
std::vector<std::string> From(const std::vector<std::string>& log, const std::string& first) {
  auto it = std::find(log.begin(), log.end(), first);
  return {it, log.end()};
}

// The countdown starts at 20 with the timer enabled: settings are loaded on the 19th tick and the
// countdown reaches 0 on the 20th.
TEST(RxFormStart, EngineStartsOnTick19AndFirstLayoutOnTick20) {
  RecordingFormParts parts;
  Form f(parts);
  TRxForm& w = *f.form;
  EXPECT_EQ(w.controls().StartupCountdown, 20);
  EXPECT_TRUE(w.controls().Timer1Enabled);
  EXPECT_FALSE(parts.Has("LoadSettings"));  // creation loads no settings and opens nothing
  EXPECT_FALSE(parts.Has("OpenSoundInput"));

  // After 18 ticks nothing has loaded, and FormResize still leaves ResizeCount at 0.
  f.Ticks(18);
  EXPECT_FALSE(parts.Has("LoadSettings"));
  w.resize(700, 500);  // before the 20th tick a resize leaves the designed layout
  w.FormResize();
  EXPECT_EQ(w.controls().ResizeCount, 0);

  f.Ticks(1);  // 19th
  EXPECT_EQ(parts.Count("LoadSettings"), 1);
  EXPECT_TRUE(w.controls().EngineStarted);
  EXPECT_EQ(w.controls().ResizeCount, 0);

  f.Ticks(1);  // 20th
  // The first layout comes only on this tick, one tick after the engine started.
  EXPECT_EQ(w.controls().StartupCountdown, 0);
  EXPECT_EQ(w.controls().ResizeCount, 1);
  // Thirty further ticks never load the settings a second time.
  f.Ticks(30);
  EXPECT_EQ(parts.Count("LoadSettings"), 1);
}

// The squelch up-down and the level the engine tests against start at the same default
// position, before any setting or change of the up-down has reached the engine.
TEST(RxFormStart, SquelchUpDownAndEngineLevelStartAlike) {
  RecordingFormParts parts;
  Form f(parts);
  TRxForm& w = *f.form;
  EXPECT_EQ(w.controls().SqlUpDown->value(), 50);
  // Going through SquelchLevelAt keeps the check valid whatever mapping turns the up-down value
  // into a level.
  EXPECT_DOUBLE_EQ(w.engine().rxBlocks.SquelchLevel,
                   TRxBlockProcessor::SquelchLevelAt(w.controls().SqlUpDown->value()));
}

// Until the first layout the designed positions are shown: no control may hide another.
TEST(RxFormStart, TheDesignedLayoutBeforeTheFirstResizeHasNoOverlappingButtons) {
  RecordingFormParts parts;
  Form f(parts);
  TRxForm& w = *f.form;
  // Each pair is compared once (j > i), and the failure message names the first widget and gives
  // both x positions.
  auto expectApart = [](const std::vector<QWidget*>& ws) {
    for (size_t i = 0; i < ws.size(); ++i) {
      for (size_t j = i + 1; j < ws.size(); ++j) {
        EXPECT_FALSE(ws[i]->geometry().intersects(ws[j]->geometry()))
            << ws[i]->objectName().toStdString() << ws[i]->geometry().x() << " / " << ws[j]->geometry().x();
      }
    }
  };
  expectApart({w.controls().TuneButtons.begin(), w.controls().TuneButtons.end()});
  // The macro check starts at element 1, so element 0 is not part of it.
  std::vector<QWidget*> macros(w.controls().ButMacro.begin() + 1, w.controls().ButMacro.end());
  expectApart(macros);
  w.show();
  f.Ticks(20);  // laid out: still apart, and inside their panels
  expectApart({w.controls().TuneButtons.begin(), w.controls().TuneButtons.end()});
  expectApart(macros);
  // The widths include 436, narrower than the tuning row's 258 pixels plus the window's other
  // content, so the tuning-button check below is skipped when TunePanel is narrower than 258.
  for (int width : {800, 436, 1200}) {
    SCOPED_TRACE(width);
    w.resize(width, 600);
    EXPECT_LE(w.qsoPanel().ClearEditButton->geometry().right(), w.qsoPanel().width() - 1);
    EXPECT_LE(w.controls().ButMacro[12]->geometry().right(), w.controls().Panel2->width() - 1);
    // The tuning row needs 258 pixels; a narrower window clips it, as designed.
    if (w.controls().TunePanel->width() >= 258) {
      EXPECT_LE(w.controls().TuneButtons[5]->geometry().right(), w.controls().TunePanel->width() - 1);
    }
    EXPECT_FALSE(w.qsoPanel().OtherEdit->geometry().intersects(w.qsoPanel().ClearEditButton->geometry()));
  }
}

TEST(RxFormStart, StepsRunInOrder) {
  RecordingFormParts parts;
  // A nonzero exchange channel adds "ExchangeInit 2" to the log, duplex adds OpenSoundOutput, and
  // "/C rx.txt" adds "OpenTextCapture rx.txt".
  parts.exCanal = 2;
  parts.useDuplex = 1;
  Form f(parts, UniqueSemaphoreName("order"), {"/C", "rx.txt"});
  f.Ticks(19);
  const std::vector<std::string> expected = {
      "LoadSettings", "SetZoom 1", "SetOwnCall XX0XXX", "OpenTextCapture rx.txt", "Notify 100", "Notify 110", "ClearQsoPanel",
      "BuildWaterfallPalette", "StartObjects", "ApplySpeedShiftMode", "ExchangeInit 2", "RigOpen",
      "OpenSoundInput", "OpenSoundOutput"};
  // Comparing from LoadSettings leaves out whatever creation logged earlier.
  EXPECT_EQ(From(parts.log, "LoadSettings"), expected);
  EXPECT_TRUE(f.form->controls().ExchangeLibraryActive);
  EXPECT_TRUE(f.form->controls().CommandLine.captureFile.empty());  // the /C name is used once
  EXPECT_EQ(f.form->presence().Value(), 3);
  for (int n = 1; n <= 36; ++n) ASSERT_NE(f.form->controls().MacroButtons[n], nullptr);
  EXPECT_EQ(f.form->controls().ButMacro[13]->text().toStdString(), "cF1");
}

TEST(RxFormStart, ExchangeChannelZeroNeverCallsTheLibraryAndAFailureIsReported) {
  {
    RecordingFormParts parts;
    // Channel 0 skips the library call entirely, so no error box appears.
    parts.exCanal = 0;
    Form f(parts);
    f.Ticks(19);
    EXPECT_FALSE(parts.Has("ExchangeInit 0"));
    EXPECT_TRUE(parts.boxes.empty());
    EXPECT_FALSE(f.form->controls().ExchangeLibraryActive);
  }
  RecordingFormParts parts;
  parts.exCanal = 5;
  // A failed library start shows one Error box and then lets the remaining steps run.
  parts.exchangeOk = false;
  Form f(parts);
  f.Ticks(19);
  ASSERT_EQ(parts.boxes.size(), 1u);
  EXPECT_EQ(parts.boxes[0], std::make_pair(std::string("Error"), std::string("ZOZARIRI.DLL initialization error!")));
  EXPECT_FALSE(f.form->controls().ExchangeLibraryActive);
  EXPECT_FALSE(parts.Has("Terminate"));  // the program goes on without the library
  EXPECT_TRUE(parts.Has("OpenSoundInput"));
}

TEST(RxFormStart, EachEventOrThreadFailureIsReportedAndTheLaterStepsStillRun) {
  // Each case pairs the step given to FailingWorkers with the box text that step must produce.
  const std::pair<int, const char*> cases[] = {
      {13, "COM-event creation error!"}, {14, "RsThread start failed!"}, {15, "RsExTxEvent creation error!"}};
  for (const auto& [step, text] : cases) {
    SCOPED_TRACE(step);
    RecordingFormParts parts;
    FailingWorkers workers(step);
    Form f(parts, UniqueSemaphoreName("fail"), {}, &workers);
    f.Ticks(19);
    ASSERT_EQ(parts.boxes.size(), 1u);
    EXPECT_EQ(parts.boxes[0], std::make_pair(std::string("Error"), std::string(text)));
    const auto after = From(parts.log, "Box " + std::string(text));
    // The suffix starts at the box entry itself, so after[1] is the entry right after the box;
    // checking for at least four entries keeps that index in range.
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(after[1], "Terminate");
    EXPECT_NE(std::find(after.begin(), after.end(), "RigOpen"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "OpenSoundInput"), after.end());
    EXPECT_EQ(f.form->presence().Value(), 3);
    // The COM writer thread starts in every case except step 14.
    EXPECT_EQ(workers.started(WorkerShared::kComWriter), step != 14);
    // Shutdown signals only events that exist and waits only for threads that started.
    f.form->ShutdownEngine();
    EXPECT_LT(parts.processRounds, 350);
    EXPECT_FALSE(workers.AnyRunning());
  }
}

// Every message box runs its own loop, in which the user may close the window: the start
// must then open and start nothing more, since the shutdown that would stop it has run.
TEST(RxFormStart, AWindowClosedWhileAStartBoxIsShownOpensAndStartsNothingMore) {
  // The window is closed at three points: inside the exchange error box, inside the COM-event
  // error box (step 13), or while the sound input is being opened.
  enum Where { kExchangeBox, kComEventBox, kSoundInputBox };
  for (Where where : {kExchangeBox, kComEventBox, kSoundInputBox}) {
    SCOPED_TRACE(int(where));
    RecordingFormParts parts;
    parts.useDuplex = 1;
    if (where == kExchangeBox) {
      parts.exCanal = 3;
      parts.exchangeOk = false;
    }
    FailingWorkers workers(where == kComEventBox ? 13 : 0);
    Form f(parts, UniqueSemaphoreName("closed"), {}, &workers);
    auto closeWindow = [&] { f.form->close(); };
    if (where == kSoundInputBox) {
      parts.onOpenSoundInput = closeWindow;
    } else {
      parts.onBox = closeWindow;
    }
    f.Ticks(19);
    // Shutdown ran exactly once, triggered by the close.
    EXPECT_EQ(f.form->controls().ShutdownDone, 1);
    EXPECT_FALSE(parts.inputOpen);
    EXPECT_FALSE(parts.outputOpen);
    EXPECT_FALSE(parts.Has("OpenSoundOutput"));
    EXPECT_LE(f.form->presence().Value(), 0);  // not announced (or taken back)
    for (int i = 0; i < WorkerShared::kCount; ++i) EXPECT_FALSE(workers.started(i)) << i;
    // RigOpen comes before OpenSoundInput in the start order, so the rig may already be open when
    // the close happens during sound input.
    if (where != kSoundInputBox) {
      EXPECT_FALSE(parts.Has("RigOpen"));
    }
  }
}

TEST(RxFormStart, SavedGeometryOfMinusOneKeepsTheDesignedValue) {
  // The process id in the directory name keeps concurrent test runs from sharing one INI file.
  const auto dir = std::filesystem::temp_directory_path() / ("vestrel_geom_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto ini = (dir / "VESTREL.INI").string();
  {
    std::ofstream out(ini, std::ios::binary);
    // Binary mode writes the \r\n line ends unchanged. Left and Height are -1, Top is quoted, and
    // OnTop is absent, so it must read as 0.
    out << "[Screen]\r\nLeft=-1\r\nTop=\"123\"\r\nHeight=-1\r\nWidth=700\r\n[RTTY]\r\nUTCoffset=60\r\n";
  }
  RecordingFormParts parts;
  Form f(parts, UniqueSemaphoreName("geom"), {"/F" + ini});
  const QRect g = f.form->geometry();
  EXPECT_EQ(g.left(), TRxForm::kDesignLeft);
  EXPECT_EQ(g.top(), 123);
  EXPECT_EQ(g.height(), TRxForm::kDesignHeight);
  EXPECT_EQ(g.width(), 700);
  EXPECT_EQ(f.form->settings().UTCoffset, 60);
  EXPECT_EQ(f.form->settings().OnTop, 0);
  {
    // Saved on a monitor that is gone: the window comes back where it was designed.
    std::ofstream out(ini, std::ios::binary);
    // A position far off every screen sends the window back to its designed top-left, keeps the
    // width of 500, and bounds the height by the available desktop height.
    out << "[Screen]\r\nLeft=40000\r\nTop=-30000\r\nHeight=200000\r\nWidth=500\r\n";
  }
  RecordingFormParts parts2;
  Form gone(parts2, UniqueSemaphoreName("geom2"), {"/F" + ini});
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(gone.form->geometry().topLeft(), QPoint(TRxForm::kDesignLeft, TRxForm::kDesignTop));
  EXPECT_EQ(gone.form->geometry().width(), 500);
  EXPECT_LE(gone.form->geometry().height(), desktop.height());
  std::filesystem::remove_all(dir);
}

TEST(RxFormStart, TwoInstancesLeaveThePresenceSemaphoreAtSix) {
  const std::string name = UniqueSemaphoreName("presence");
  RecordingFormParts a, b;
  auto first = std::make_unique<Form>(a, name);
  // Both forms open the same semaphore name, so after the 19th tick each has added 3 to it.
  auto second = std::make_unique<Form>(b, name);
  first->Ticks(19);
  second->Ticks(19);
  EXPECT_EQ(first->form->presence().Value(), 6);
  second->form->ShutdownEngine();  // each instance takes back its own 3
  EXPECT_EQ(first->form->presence().Value(), 3);
  first->form->ShutdownEngine();
  // After both shutdowns the semaphore still exists by name and holds 0.
  sem_t* s = sem_open(name.c_str(), 0);
  ASSERT_NE(s, SEM_FAILED);
  int v = -1;
  sem_getvalue(s, &v);
  EXPECT_EQ(v, 0);
  sem_close(s);
}

}  // namespace
}  // namespace vestrel
