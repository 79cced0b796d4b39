/*
 * Checks the window's own macro expansion against a recorder that logs every seam a macro calls.
 * MacroParts adds the exchange port and the remaining seams to the recording parts; each override
 * appends one line to the shared log, and the tests flip pumpBusy and paused. Started builds the
 * window with d.macros left null and the exchange port set to those same parts, then runs 20
 * ticks. It clears the log afterwards, so each test sees only what its own RunMacro produced.
 * Tests fill macroTable entries, run a macro and compare the log with the widgets.
 */
#include "app/macros/form_macros.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/window/qso_panel.h"
#include "app/window/rx_form.h"
#include "memo/qt/styled_memo_widget.h"
#include "support/recording_form.h"

namespace vestrel {
namespace {

// The recording seams with what the macros reach besides them.
struct MacroParts : test::RecordingFormParts, ExchangePortPart {
  // Receives the final expanded macro text.
  void InsertAtCaret(const std::string& text) override { Log("InsertAtCaret " + text); }
  // Returned to the code under test; AMacroDuringAPumpPassRunsAfterIt sets it to defer a macro.
  bool PumpBusy() const override { return pumpBusy; }
  void HoldTyping() override { Log("HoldTyping"); }
  void ClearInput() override { Log("ClearInput"); }
  bool Paused() const override { return paused; }
  void SetRxFrequency(double hz) override { Log("SetRxFrequency " + std::to_string(int(hz))); }
  void SetTxFrequency(double hz) override { Log("SetTxFrequency " + std::to_string(int(hz))); }
  void SyncTxFrequencyToRx() override { Log("SyncTxFrequencyToRx"); }
  void AfcPassNow() override { Log("AfcPassNow"); }
  void SetAfc(bool on) override { Log(std::string("SetAfc ") + (on ? "1" : "0")); }
  void ExportQsoField(const std::string& key, const std::string& value, uint32_t code) override {
    Log("Export " + key + "=" + value + " " + std::to_string(code));
  }
  void BroadcastQsoChange(int code, uint32_t flags) override {
    Log("Broadcast " + std::to_string(code) + " " + std::to_string(flags));
  }
  void FireOnCommandEx(uint32_t code, uint32_t flags, const std::string& text) override {
    Log("CommandEx " + std::to_string(code) + " " + std::to_string(flags) + " " + text);
  }
  void ReplayLastAudio(int s) override { Log("Replay " + std::to_string(s)); }
  // MacroPart and ExchangePortPart: the window's macros are its own, so this is the port's.
  void AddSymbol(int s) override { Log("AutomationSymbol " + std::to_string(s)); }
  bool pumpBusy = false;
  bool paused = false;
};

// A started window whose macros are the program's own.
struct Started : test::Form {
  explicit Started(MacroParts& p)
      : Form(p, test::UniqueSemaphoreName("macros"), {}, nullptr, false, nullptr,
             [&p](TRxFormDeps& d) {
               d.macros = nullptr;
               d.exchangePort = &p;
             }),
        parts(p) {
    Ticks(20);
    // The log is cleared after start-up so that start-up calls do not mix with a test's
    // expectations.
    parts.log.clear();
  }
  MacroParts& parts;
};

// Takes the log by value and removes every entry equal to name, so the comparison does not depend
// on how many PumpTxText entries occur.
std::vector<std::string> Without(std::vector<std::string> log, const std::string& name) {
  std::erase(log, name);
  return log;
}

TEST(FormMacros, AMacroInsertsItsTextWithTheQsoFieldsAndActsOnTheWindow) {
  MacroParts parts;
  Started s(parts);
  TRxForm& w = *s.form;
  w.qsoPanel().CallEdit->setText(QStringLiteral("DK2XY"));
  // The name holds escape-like text, yet the expected insert shows it as plain text without the
  // tilde.
  w.qsoPanel().NameEdit->setText(QStringLiteral("~[f/etc/passwd]"));
  w.settings().BeaconPeriod = 30;
  w.controls().AfcButton->setChecked(false);
  parts.log.clear();
  // Expected trace: a HoldTyping first, then each escape's action in order. Only one
  // SetRxFrequency 351 is logged for the two ~[rf] escapes. ~[nic] changes the call to DK3XY and
  // exports it, but the inserted text still carries DK2XY. A final HoldTyping comes just before
  // the insert.
  w.macroTable().Macro[4] = "CQ DE ~[ec] ~[en]~[bon]~[rf351]~[rf350]~[tf3949]~[afr1]~[ls]~[rp7]~[nic]";
  w.RunMacro(4);
  EXPECT_EQ(Without(parts.log, "PumpTxText"),
            (std::vector<std::string>{"HoldTyping", "Notify 125", "SetRxFrequency 351", "SetTxFrequency 3949",
                                      "SetAfc 1", "AfcPassNow", "SyncTxFrequencyToRx", "Broadcast 128 0",
                                      "CommandEx 128 0 ", "Replay 7", "Export Call=DK3XY 4", "HoldTyping",
                                      "InsertAtCaret CQ DE DK2XY [f/etc/passwd]"}));
  EXPECT_EQ(w.qsoPanel().CallEdit->text(), QStringLiteral("DK3XY"));
  EXPECT_TRUE(w.controls().AfcButton->isChecked());
  // The beacon: on, its text at the next second.
  EXPECT_TRUE(w.controls().BeaconOn);
  EXPECT_TRUE(w.controls().BeaconButton->isChecked());
  EXPECT_EQ(w.Panel(10)->text(), QStringLiteral("BEA:W"));
  EXPECT_EQ(w.controls().BeaconSeconds, 29);
  parts.log.clear();
  // With TickCounter at 9, one Timer1Timer call takes BeaconSeconds from 29 to 0, the point where
  // the beacon's text is due.
  w.controls().TickCounter = 9;
  w.Timer1Timer();
  EXPECT_EQ(parts.Count("InsertAtCaret "), 0);  // macro 36 is empty
  EXPECT_EQ(w.controls().BeaconSeconds, 0);
  // ~[bof] turns the beacon off, blanks panel 10 and logs Notify 124; ~[csnt] empties the Sent
  // memo.
  w.macroTable().Macro[5] = "~[bof]~[csnt]";
  w.controls().Sent->setPlainText(QStringLiteral("sent"));
  w.RunMacro(5);
  EXPECT_FALSE(w.controls().BeaconOn);
  EXPECT_EQ(w.Panel(10)->text(), QStringLiteral(" "));
  EXPECT_TRUE(parts.Has("Notify 124"));
  EXPECT_TRUE(w.controls().Sent->toPlainText().isEmpty());
}

TEST(FormMacros, ControlEscapesQueueIntoTheEnginesQueue) {
  MacroParts parts;
  Started s(parts);
  TRxForm& w = *s.form;
  // The queue is cleared first so the pause point is the only pending entry.
  w.engine().TxQueue.Clear();
  w.macroTable().Macro[6] = "~[pa]";
  w.RunMacro(6);
  EXPECT_TRUE(w.engine().tx.PausePoint);
  ASSERT_EQ(w.engine().TxQueue.Pending(), 1u);
  EXPECT_EQ(w.engine().TxQueue.Head(), kTxPausePoint);
  w.macroTable().Macro[7] = "~[cl]";
  // ~[cl] empties the engine's queue, resets PausePoint and clears the input.
  w.RunMacro(7);
  EXPECT_TRUE(w.engine().TxQueue.Empty());
  EXPECT_FALSE(w.engine().tx.PausePoint);
  EXPECT_TRUE(parts.Has("ClearInput"));
}

TEST(FormMacros, AMacroDuringAPumpPassRunsAfterIt) {
  MacroParts parts;
  Started s(parts);
  TRxForm& w = *s.form;
  w.macroTable().Macro[3] = "later";
  parts.pumpBusy = true;
  // While PumpBusy reports true, the macro is deferred through the event queue rather than
  // dropped. Processing events after the flag clears runs it exactly once.
  w.RunMacro(3);
  EXPECT_FALSE(parts.Has("InsertAtCaret later"));
  parts.pumpBusy = false;
  QApplication::processEvents();
  EXPECT_EQ(parts.Count("InsertAtCaret later"), 1);
}

TEST(FormMacros, AutomationSymbolsGoToTheExchangeParser) {
  MacroParts parts;
  Started s(parts);
  // The symbol reaches the exchange port, logged by its character code: 'A' is 65.
  s.form->macros().AddSymbol('A');
  EXPECT_TRUE(parts.Has("AutomationSymbol 65"));
}

TEST(FormMacros, DatesFollowTheLocalesShortFormat) {
  const CivilTime t{2026, 12, 3, 21, 5, 0};
  // Short formats follow the locale: the US format is month/day/yy without zero padding, and the
  // German format is dd.MM.yy with padding.
  EXPECT_EQ(ShortDateText(t, QLocale(QLocale::English, QLocale::UnitedStates)), "12/3/26");
  EXPECT_EQ(ShortDateText(t, QLocale(QLocale::German, QLocale::Germany)), "03.12.26");
}

}  // namespace
}  // namespace vestrel
