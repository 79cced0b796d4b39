// The settings file through the main window: what a start applies, what a save takes back,
// the default directory and the platform flag of the store, the first start's macros.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "app/core/settings_file.h"
#include "app/macros/fast_macros_form.h"
#include "app/macros/macros_form.h"
#include "app/window/qso_panel.h"
#include "app/window/rx_form.h"
#include "engine/frequency_unit.h"
#include "platform/fake_wave.h"
#include "support/hang_limit.h"
#include "support/recording_form.h"
#include "support/test_dir.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;
using test::Form;
using test::RecordingFormParts;
using test::UniqueSemaphoreName;

using test::ReadFile;
using test::WriteFile;
using WindowSettingsTest = test::WorkingDirTest;

// The window's settings part: the settings file given.
std::function<void(TRxFormDeps&)> UseFile(TSettingsFile& file) {
  // The lambda keeps a reference to `file` and hands the form its address, so the TSettingsFile
  // must outlive every form built with it.
  return [&file](TRxFormDeps& d) { d.settings = &file; };
}

TEST_F(WindowSettingsTest, AFirstStartWithoutAFileHasTheDefaultCaptionsAndMacros) {
  RecordingFormParts parts;
  TSettingsFile file(Store(""));
  Form f(parts, UniqueSemaphoreName("first"), {}, nullptr, false, nullptr, UseFile(file));
  // The ticks drive the form's startup far enough that the settings are applied before the checks
  // below; the directory and notice checks in the next test come before any tick.
  f.Ticks(19);
  // ButMacro is indexed from 1, so the twelve buttons read F1 to F12 when no file names them.
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(f.form->controls().ButMacro[n]->text(), QStringLiteral("F%1").arg(n));
  // The macro table is filled with its default texts even though no file exists.
  EXPECT_EQ(f.form->macroTable().Macro[14], "Macro for Ctrl-2");
  EXPECT_EQ(f.form->settings().MyCall, "XX0XXX");
  EXPECT_EQ(f.form->engine().params.Mode, 0);
  EXPECT_TRUE(f.form->controls().AfcButton->isChecked());  // AFC is on by default
  EXPECT_TRUE(test::RxText(*f.form).empty());
  EXPECT_FALSE(fs::exists(work() / "VESTREL.INI"));  // a start writes nothing
}

TEST_F(WindowSettingsTest, AMissingFileFallsBackToTheStoresDefaultDirectory) {
  // The only settings file is in the home directory; the working directory has none.
  WriteFile(home() / "VESTREL.INI", "[RTTY]\r\nMyCall=\"DL1TST\"\r\n");
  // The store's text is key lines, here a single DefaultDir=<home> line, which the window falls
  // back to when the working directory has no VESTREL.INI.
  TSettingsFile file(Store(std::string("DefaultDir=").append(home().string()).append("\r\n")));
  {
    RecordingFormParts parts;
    Form f(parts, UniqueSemaphoreName("home"), {}, nullptr, false, nullptr, UseFile(file));
    // Constructing the form is enough to move the process into the default directory; no tick has
    // run yet.
    EXPECT_EQ(fs::current_path(), home());
    // The notice names both directories, each on its own CRLF-ended line, in the order the move
    // happened.
    const std::string notice = std::string("VESTREL.INI file was not found in a working directory\r\n")
                                   .append(work().string())
                                   .append("\r\nWorking directory was changed to default directory\r\n")
                                   .append(home().string())
                                   .append("\r\n");
    EXPECT_EQ(test::RxText(*f.form), notice);
    f.Ticks(19);
    EXPECT_EQ(f.form->settings().MyCall, "DL1TST");
  }
  // With /F naming a missing file the store is not consulted: defaults, no move, no notice.
  fs::current_path(work());
  RecordingFormParts parts;
  // /F and the file name arrive as two separate arguments.
  Form f(parts, UniqueSemaphoreName("given"), {"/F", "missing.ini"}, nullptr, false, nullptr, UseFile(file));
  EXPECT_EQ(fs::current_path(), work());
  EXPECT_TRUE(test::RxText(*f.form).empty());
  f.Ticks(19);
  // The store's DefaultDir held a file with DL1TST, but this start shows the built-in default
  // call, so that file was not read.
  EXPECT_EQ(f.form->settings().MyCall, "XX0XXX");
}

TEST_F(WindowSettingsTest, Isx64SetsPortDriverMissing) {
  // Isx64=1 sets the flag; Isx64=0 and an absent key both leave it unset.
  for (const auto& [lines, set] : {std::pair<std::string, bool>{"Isx64=1\r\n", true}, {"Isx64=0\r\n", false},
                                   {"", false}}) {
    SCOPED_TRACE(lines);
    RecordingFormParts parts;
    TSettingsFile file(Store(lines));
    Form f(parts, UniqueSemaphoreName("x64"), {}, nullptr, false, nullptr, UseFile(file));
    // Checked straight after construction: the store's flag is acted on before any tick.
    EXPECT_EQ(parts.Has("SetPortDriverMissing"), set);
  }
}

// A file of every key, saved by one window, loaded by a second and saved again: the same bytes,
// the same settings, and the lines of others kept.
TEST_F(WindowSettingsTest, SaveLoadSaveThroughTheWindowIsByteIdentical) {
  // The fuzz corpus file holds every key, so one round trip covers them all.
  std::string start = ReadFile(fs::path(VESTREL_SOURCE_DIR) / "fuzz/app/core/settings_file_fuzz_corpus/all_keys.ini");
  ASSERT_FALSE(start.empty());
  // A mode whose receiver is built, and the one capture device of the fake card.
  start.replace(start.find("\r\nMode=12\r\n"), 11, "\r\nMode=4\r\n");
  start.replace(start.find("\r\nSoundCardNumber=3\r\n"), 22, "\r\nSoundCardNumber=0\r\n");
  // The space in the name checks that the path reaches the form intact as one argument.
  const fs::path ini = work() / "my settings.ini";
  WriteFile(ini, start);
  TSettingsFile file(Store(""));
  // Each round builds a fresh fake card and form on the same file; `loaded` gets the settings
  // after the ticks have loaded them and before this form saves.
  auto startAndSave = [&](const char* name, TAppSettings* loaded) {
    FakeWaveBackend backend;
    RecordingFormParts parts;
    Form f(parts, UniqueSemaphoreName(name), {"/F", ini.string()}, nullptr, false, &backend, UseFile(file));
    f.Ticks(20);
    if (loaded != nullptr) *loaded = f.form->settings();
    EXPECT_TRUE(f.form->SaveSettings());
    EXPECT_TRUE(f.form->SaveMacros());
    // Any message box shown during a round, from the load or either save, fails the test.
    for (const auto& [caption, text] : parts.boxes) ADD_FAILURE() << caption << ": " << text;
    return f.form->settings();
  };
  // The first save rewrites the corpus in the window's own format; later comparisons are against
  // that output, not against `start`.
  const TAppSettings savedFirst = startAndSave("save1", nullptr);
  const std::string first = ReadFile(ini);
  TAppSettings loadedSecond;
  startAndSave("save2", &loadedSecond);
  // The second load and save produce exactly the bytes the first save wrote.
  EXPECT_EQ(ReadFile(ini), first);
  EXPECT_TRUE(loadedSecond == savedFirst);  // every key loads back as it was saved
  EXPECT_NE(first.find("; Every key of the settings file"), std::string::npos);
  // A section the program does not know is written back with its spacing around '=' unchanged.
  EXPECT_NE(first.find("[Other]\r\nKey = kept as it is\r\n"), std::string::npos);
  EXPECT_NE(first.find("FontName=\"DejaVu Sans Mono\""), std::string::npos);
  EXPECT_NE(first.find("Mode=4\r\n"), std::string::npos);
}

TEST_F(WindowSettingsTest, AHandWrittenFileElsewhereStartsInBpsk31At1500Hz) {
  fs::create_directories(dir_.path() / "elsewhere");
  const fs::path ini = dir_.path() / "elsewhere" / "station.ini";
  // LF-only line endings, a path outside the working directory, and no [Screen] or font keys.
  WriteFile(ini, "[RTTY]\nMode=1\nRxFrequency=1500\n[SendMode]\nRttyAs=XRTTY\n");
  FakeWaveBackend backend;
  RecordingFormParts parts;
  TSettingsFile file(Store(""));
  Form f(parts, UniqueSemaphoreName("bpsk"), {"/F", ini.string()}, nullptr, false, &backend, UseFile(file));
  f.Ticks(20);
  // The logger's mode report reaches the engine: the name the file gives, and WhenChanged on
  // where the file has no such key.
  EXPECT_EQ(f.form->engine().modeSwitch.ModeReportNames[kModeRtty], "XRTTY");
  // The file has no key for this flag, so it takes its default, which is on.
  EXPECT_TRUE(f.form->engine().modeSwitch.ReportModeWhenChanged);
  const TModemParams& p = f.form->engine().params;
  EXPECT_EQ(p.Mode, kModeBpsk31);
  EXPECT_EQ(f.form->Panel(0)->text().toStdString(), "BPSK31");
  // One RxFrequency sets both receive tones; HzToUnits(1500) converts back through UnitsToHz to
  // 1500 after rounding.
  EXPECT_EQ(p.RxTone[0], HzToUnits(1500));
  EXPECT_EQ(p.RxTone[1], HzToUnits(1500));
  EXPECT_EQ(std::lround(UnitsToHz(p.RxTone[0])), 1500);
}

TEST_F(WindowSettingsTest, ControlsAndFontsFollowTheFileAndAFaceThisMachineLacksIsSavedAsRead) {
  const fs::path ini = work() / "VESTREL.INI";
  WriteFile(ini,
           "[RTTY]\r\nAFC=0\r\nIsSquelch=1\r\nSquelchThreshold=80\r\nReverse=1\r\nBeaconPeriod=45\r\n"
           "UnshiftOnSpace=1\r\nTxAfc=1\r\nDoFastSync=1\r\n"
           "[RxFont]\r\nFontName=\"No Such Face 123\"\r\nFontStyle=5\r\nFontSize=14\r\nFontColor=255\r\n"
           "[Buttons]\r\nName1=\"CQ\"\r\n");
  RecordingFormParts parts;
  TSettingsFile file(Store(""));
  Form f(parts, UniqueSemaphoreName("controls"), {}, nullptr, false, nullptr, UseFile(file));
  f.Ticks(19);
  TRxForm& w = *f.form;
  EXPECT_FALSE(w.controls().AfcButton->isChecked());
  EXPECT_TRUE(w.controls().TxAfcButton->isChecked());
  EXPECT_TRUE(w.controls().SqlButton->isChecked());
  EXPECT_EQ(w.controls().SqlUpDown->value(), 80);
  EXPECT_TRUE(w.controls().ReverseButton->isChecked());
  EXPECT_EQ(w.controls().BeaconUpDown->value(), 45);
  // UnshiftOnSpace=1 shows up as "UoS" in status panel 7.
  EXPECT_EQ(w.Panel(7)->text().toStdString(), "UoS");
  // DoFastSync=1 reaches the engine's AMTOR FEC state, not just a control.
  EXPECT_EQ(w.engine().amtorFec.AmtorFastSync, 1);
  EXPECT_EQ(w.controls().ButMacro[1]->text().toStdString(), "CQ");
  // The receive window draws in the memo's font: 14 points at the screen's resolution.
  const TMemoFont& memoFont = w.controls().RxMemo->Font();
  // The name is kept as read even though no such face is installed.
  EXPECT_EQ(memoFont.Name, "No Such Face 123");
  EXPECT_EQ(memoFont.Style, 5);
  EXPECT_EQ(memoFont.Color, 255);
  EXPECT_EQ(w.controls().RxMemo->HighlightColor(), 255);
  // Style 5, as read, gives a font that is bold and underlined but not italic.
  const QFont font = w.controls().RxMemo->QtFont(memoFont.Style);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.underline());
  EXPECT_FALSE(font.italic());
  // Points are converted at 72 per inch: at 96 dpi, 14 * 96 / 72 = 18.67, which rounds to 19
  // pixels.
  EXPECT_EQ(font.pixelSize(), std::lround(14 * w.controls().RxMemo->logicalDpiY() / 72.0));
  // A system colour stays the desktop's.
  EXPECT_EQ(w.controls().Input->palette().color(QPalette::Text),
            QApplication::palette(w.controls().Input).color(QPalette::Text));

  // Changed after the load, so the save must take the control's 60 rather than the file's 80.
  w.controls().SqlUpDown->setValue(60);
  ASSERT_TRUE(w.SaveSettings());
  const std::string saved = ReadFile(ini);
  // The missing face is written back unchanged rather than replaced by whatever font Qt
  // substituted.
  EXPECT_NE(saved.find("FontName=\"No Such Face 123\""), std::string::npos);
  EXPECT_NE(saved.find("SquelchThreshold=60\r\n"), std::string::npos);
  EXPECT_NE(saved.find("AFC=0\r\n"), std::string::npos);
  EXPECT_NE(saved.find("DoFastSync=1\r\n"), std::string::npos);
}

// A key's value in a saved file ("" when it is missing).
std::string KeyValue(const std::string& text, const std::string& key) {
  // Prefixing CRLF makes the match begin at a line start, so "MacroLeft" does not match inside
  // "FastMacroLeft"; as a side effect, a key on the file's very first line is never found.
  const size_t at = text.find("\r\n" + key + "=");
  if (at == std::string::npos) return "";
  // Skip the two line-break characters, the key, and the '='. For "\r\nLeft=40\r" with key Left,
  // the value starts 7 characters past `at`.
  const size_t from = at + key.size() + 3;
  // With no '\r' after the value, find returns npos and substr clamps the length, returning the
  // rest of the text.
  return text.substr(from, text.find('\r', from) - from);
}

// Rows the operator dragged, the editors' windows and a running beacon: saved from the controls,
// and back on them at the next start, whose save writes the same.
TEST_F(WindowSettingsTest, PaneHeightsEditorWindowsAndTheBeaconComeBack) {
  const fs::path ini = work() / "panes.ini";
  // Only the window's placement is given; every pane height starts from the layout's defaults.
  WriteFile(ini, "[Screen]\r\nLeft=40\r\nTop=30\r\nHeight=640\r\nWidth=820\r\n");
  TSettingsFile file(Store(""));
  // The heights of the seven rows that are compared between the two starts.
  struct Rows {
    int rx, fft, osc, sent, input, macros, fields;
    bool operator==(const Rows&) const = default;
  };
  auto rows = [](TRxForm& w) {
    return Rows{
        w.controls().RxMemo->height(), w.controls().FFTBox->height(), w.controls().PaintBox1->height(),
        w.controls().Sent->height(),   w.controls().Input->height(),  w.controls().Panel2->height(),
        w.qsoPanel().height()};
  };
  // Each start shows the form and waits for it to be exposed so the splitter has real sizes;
  // events are processed before `act` and again after it, so drags and resizes have settled before
  // the rows are measured and saved.
  auto start = [&](const char* name,
                   const std::function<void(TRxForm&, TMacrosForm&, TFastMacrosForm&)>& act) {
    FakeWaveBackend backend;
    RecordingFormParts parts;
    Form f(parts, UniqueSemaphoreName(name), {"/F", ini.string()}, nullptr, false, &backend, UseFile(file));
    TMacrosForm macros;
    TFastMacrosForm fast;
    // The macro editor and the fast-macro editor are attached so that the save covers their
    // windows; the middle form is left unset.
    f.form->SetForms(&macros, nullptr, &fast);
    f.form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.form.get(), test::kHangLimitMs));
    f.Ticks(20);
    QApplication::processEvents();
    act(*f.form, macros, fast);
    QApplication::processEvents();
    const Rows r = rows(*f.form);
    EXPECT_TRUE(f.form->SaveSettings());
    for (const auto& [caption, text] : parts.boxes) ADD_FAILURE() << caption << ": " << text;
    return r;
  };
  // The operator drags the bar under the receive window down and the one above the typing
  // window up, moves the macro editor and turns the beacon on.
  const Rows dragged = start("panes1", [](TRxForm& w, TMacrosForm& macros, TFastMacrosForm&) {
    // The press lands in the middle of the handle, one pixel below its top. The move is made in
    // two steps so the splitter sees motion before the release at the final offset.
    auto drag = [&](int handle, int dy) {
      QWidget* bar = w.controls().Panes->handle(handle);
      const QPoint at(bar->width() / 2, 1);
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
      QTest::mouseMove(bar, at + QPoint(0, dy / 2));
      QTest::mouseMove(bar, at + QPoint(0, dy));
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at + QPoint(0, dy));
    };
    const int rx = w.controls().RxMemo->height(), input = w.controls().Input->height();
    // QSplitter::handle(i) is the bar above item i, so this is the bar between the receive window
    // and Panel2; pulling it down by 40 grows the receive window.
    drag(w.controls().Panes->indexOf(w.controls().Panel2), 40);
    // Pulling the bar above Input up by 20 grows the typing window.
    drag(w.controls().Panes->indexOf(w.controls().Input), -20);
    EXPECT_GT(w.controls().RxMemo->height(), rx);
    EXPECT_GT(w.controls().Input->height(), input);
    macros.show();
    // The editor is placed while it is shown and then hidden; the save must still record this
    // geometry.
    macros.move(123, 87);
    macros.resize(500, 300);
    QApplication::processEvents();
    macros.hide();
    w.controls().BeaconButton->click();
  });
  const std::string first = ReadFile(ini);
  // Every height key holds the size measured just before the save.
  EXPECT_EQ(KeyValue(first, "RHeight"), std::to_string(dragged.rx));
  EXPECT_EQ(KeyValue(first, "FHeight"), std::to_string(dragged.fft));
  EXPECT_EQ(KeyValue(first, "SHeight"), std::to_string(dragged.sent));
  EXPECT_EQ(KeyValue(first, "IHeight"), std::to_string(dragged.input));
  EXPECT_EQ(KeyValue(first, "DHeight"), std::to_string(dragged.osc));
  EXPECT_EQ(KeyValue(first, "EditFieldsHeight"), std::to_string(dragged.fields));
  EXPECT_EQ(KeyValue(first, "MacroLeft"), "123");
  EXPECT_EQ(KeyValue(first, "MacroWidth"), "500");
  EXPECT_EQ(KeyValue(first, "FastMacroLeft"), "-1");  // never shown nor placed
  EXPECT_EQ(KeyValue(first, "IsBeacon"), "1");
  // The second start runs on the file the first one wrote; its check runs after the ticks, when
  // the beacon and the editor's geometry have been restored.
  const Rows again = start("panes2", [](TRxForm& w, TMacrosForm& macros, TFastMacrosForm&) {
    EXPECT_TRUE(w.controls().BeaconButton->isChecked());
    EXPECT_TRUE(w.controls().BeaconOn);
    EXPECT_EQ(macros.pos(), QPoint(123, 87));
    EXPECT_EQ(macros.size(), QSize(500, 300));
  });
  // The rows come back at the same heights, and the second save writes the first file byte for
  // byte.
  EXPECT_TRUE(again == dragged);
  EXPECT_EQ(ReadFile(ini), first);
}

TEST_F(WindowSettingsTest, AFailedSaveIsReportedOnceAndLeavesTheFile) {
  const fs::path folder = work() / "settings.ini";
  // A directory named like a settings file, so /F points at something that exists but cannot be
  // read or replaced as a file.
  fs::create_directory(folder);  // there, but no file that can be read or replaced
  RecordingFormParts parts;
  TSettingsFile file(Store(""));
  Form f(parts, UniqueSemaphoreName("fail"), {"/F", folder.string()}, nullptr, false, nullptr, UseFile(file));
  f.Ticks(19);
  EXPECT_FALSE(f.form->SaveSettings());
  // The failed settings save raises exactly one box.
  ASSERT_EQ(parts.boxes.size(), 1u);
  EXPECT_EQ(parts.boxes[0].first, "Vestrel - Settings File Error");
  // The box names the path that failed.
  EXPECT_NE(parts.boxes[0].second.find(folder.string()), std::string::npos);
  EXPECT_FALSE(f.form->SaveMacros());
  // The macro save fails too and adds its own box, so the count is one per failed save.
  EXPECT_EQ(parts.boxes.size(), 2u);
  // Both failures leave the directory in place.
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace vestrel
