/*
 * The main window's macro language: TFormMacros is a TMacroLanguage whose escapes call a
 * TFormMacroHost, and that host passes each call on to the engine, the engine driver, the window's
 * parts and its widgets through the FormMacroLinks it holds. MakeFormMacros builds it from the
 * macro table, the settings and the clock alone. The links arrive later through
 * FormMacros::Attach, and every host method that acts on the window reads them through l_, so no
 * escape that reaches the window may run before Attach.
 */
#include "app/macros/form_macros.h"

#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <optional>
#include <utility>

#include "app/core/macro_language.h"
#include "app/window/engine_driver.h"
#include "app/window/qso_panel.h"
#include "engine/engine.h"
#include "memo/code_pages.h"
#include "memo/qt/styled_memo_widget.h"

namespace vestrel {

// The locale writes the date as UTF-16, which is then turned into code page 1252 bytes whatever
// the macro code page is.
std::string ShortDateText(const CivilTime& t, const QLocale& locale) {
  const QString s = locale.toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat);
  return ToChars(FromUtf16(s.toStdU16String(), 1252));
}

// The escapes' targets in the main window, through the links it was attached to.
class TFormMacroHost final : public MacroHost {
 public:
  TFormMacroHost(TMacroTable& table, const TAppSettings& settings, Clock& clock)
      : table_(table), settings_(settings), clock_(clock) {}
  // emplace replaces any links held before, so a second Attach points the host at the new set.
  void Attach(const FormMacroLinks& links) { l_.emplace(links); }

  TxSymbolQueue& Queue() override { return l_->engine.TxQueue; }
  TTxState& Tx() override { return l_->engine.tx; }
  void SetTxLineState(int32_t state) override { l_->engine.SetTxLineState(state); }
  int Mode() const override { return l_->engine.params.Mode; }
  bool Transmitting() const override { return l_->commands.Transmitting(); }
  bool Paused() const override { return l_->transmit.Paused(); }
  void SetTransmit(bool on) override { l_->commands.SetTransmit(on); }
  void SetPause(bool on) override { l_->commands.SetPause(on); }

  void HoldTyping() override { l_->transmit.HoldTyping(); }
  bool PumpBusy() const override { return l_->transmit.PumpBusy(); }
  void KeepCaretAfterSent() override { l_->transmit.KeepCaretAfterSent(); }
  void InsertAtCaret(const std::string& text) override { l_->transmit.InsertAtCaret(text); }
  void FocusInput() override { l_->input.setFocus(); }
  void ClearInput() override { l_->transmit.ClearInput(); }
  // Only the commands pointer is captured, and the call waits in the window's event loop, so macro
  // n starts after the current escape and its caller have returned.
  void RunMacroLater(int n) override {
    FormCommands* commands = &l_->commands;
    QMetaObject::invokeMethod(
        &l_->window, [commands, n] { commands->RunMacro(n); }, Qt::QueuedConnection);
  }
  void Later(std::function<void()> work) override {
    QMetaObject::invokeMethod(&l_->window, std::move(work), Qt::QueuedConnection);
  }

  void SetAfc(bool on) override {
    // On: an AFC pass runs at once and the transmit frequency is moved to the receive frequency.
    // Off: unchecking the button is all that happens here.
    l_->afcButton.setChecked(on);  // the button's handler switches the engine's AFC
    if (!on) return;
    l_->driver.AfcPassNow();
    l_->driver.SyncTxFrequencyToRx();
  }
  void SetTxAfc(bool on) override {
    // A disabled Tx AFC button turns the whole request into nothing: neither the button nor the
    // driver changes.
    if (!l_->txAfcButton.isEnabled()) return;
    l_->txAfcButton.setChecked(on);
    l_->driver.SetTxAfc(on);
    // The driver is switched directly here, and the transmit frequency follows the receive
    // frequency only when the AFC is turned on.
    if (on) l_->driver.SyncTxFrequencyToRx();
  }
  void SetRxFrequency(double hz) override { l_->driver.SetRxFrequency(hz); }
  void SetTxFrequency(double hz) override { l_->driver.SetTxFrequency(hz); }

  // The beacon text goes out at the next one-second tick.
  void StartBeacon() override { l_->commands.SwitchBeacon(true); }
  void StopBeacon() override { l_->commands.SwitchBeacon(false); }

  void ClearRx() override {
    l_->rxMemo.Clear();
    // The pause point belongs to the receive text, so it goes when that text goes.
    l_->transmit.ClearPausePoint();
  }
  void ClearSent() override { l_->sent.clear(); }
  void ClearQsoFields() override { l_->logger.ClearQsoPanel(); }
  std::string QsoFieldText(QsoField field) const override { return l_->qso.Text(field); }
  void SetQsoFieldText(QsoField field, const std::string& text) override { l_->qso.SetText(field, text); }
  void ExportQsoField(const std::string& key, const std::string& value, uint32_t code) override {
    l_->logger.ExportQsoField(key, value, code);
  }
  void OtherEditExit() override { l_->logger.OtherEditExit(); }
  // The code goes to the logger as an int, and the same code and flags reach the automation
  // clients with an empty text.
  void LoggerCommand(uint32_t code, uint32_t flags) override {
    l_->logger.BroadcastQsoChange(static_cast<int>(code), flags);
    l_->automation.FireOnCommandEx(code, flags, "");
  }

  void ReplayLastAudio(int seconds) override { l_->capture.ReplayLastAudio(seconds); }
  void SaveLastAudio(int seconds, bool decodeAfter) override {
    l_->capture.SaveLastAudio(seconds, decodeAfter);
  }

  std::string ShortDate(const CivilTime& t) const override { return ShortDateText(t, QLocale::system()); }
  void AddSymbol(int symbol) override {
    // shutdownDone is a reference to the window's flag, read at each call, so symbols stop
    // reaching the exchange port once the shutdown has begun.
    if (l_->shutdownDone == 0) l_->exchangePort.AddSymbol(symbol);
  }

  // These hand TFormMacros's constructor the objects it passes on to TMacroLanguage.
  TMacroTable& macroTable() { return table_; }
  const TAppSettings& settings() { return settings_; }
  Clock& clock() { return clock_; }

 private:
  TMacroTable& table_;
  const TAppSettings& settings_;
  Clock& clock_;
  std::optional<FormMacroLinks> l_;
};

namespace {

// The host first, so that it exists before the language that keeps a reference to it.
struct FormMacroHostHolder {
  FormMacroHostHolder(TMacroTable& table, const TAppSettings& settings, Clock& clock)
      : host(table, settings, clock) {}
  TFormMacroHost host;
};

// Base classes are built in the order of this list, not of the constructor's initializers, so
// FormMacroHostHolder must stay ahead of TMacroLanguage for host to exist when the language takes
// its reference.
class TFormMacros final : private FormMacroHostHolder, public TMacroLanguage, public FormMacros {
 public:
  TFormMacros(TMacroTable& table, const TAppSettings& settings, Clock& clock)
      : FormMacroHostHolder(table, settings, clock),
        TMacroLanguage(host, host.macroTable(), host.settings(), host.clock()) {}
  void Attach(const FormMacroLinks& links) override { host.Attach(links); }
};

}  // namespace

// The caller owns the result; until Attach is called its host holds no links.
std::unique_ptr<MacroPart> MakeFormMacros(TMacroTable& table, const TAppSettings& settings, Clock& clock) {
  return std::make_unique<TFormMacros>(table, settings, clock);
}

}  // namespace vestrel
