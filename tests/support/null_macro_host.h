/*
 * A MacroHost for tests that turns almost every escape into a no-op. It keeps only what a macro
 * can read back: the mode, the transmit and pause flags, the four QSO fields, a real TxSymbolQueue
 * and a TTxState. StillClock pairs with it as a clock whose time never moves.
 */
#pragma once
#include <array>
#include <string>

#include "app/core/macro_language.h"

namespace vestrel::test {

// The macro escapes' targets doing nothing, with a real symbol queue, the transmit state and
// the four QSO fields.
class NullMacroHost : public MacroHost {
 public:
  TxSymbolQueue& Queue() override { return queue; }
  TTxState& Tx() override { return tx; }
  void SetTxLineState(int32_t) override {}
  // Starts at 1; a test assigns `mode` directly to run macros under another mode.
  int Mode() const override { return mode; }
  bool Transmitting() const override { return transmitting; }
  bool Paused() const override { return paused; }
  // These setters store the flags, so later Transmitting() and Paused() calls see what a macro
  // switched.
  void SetTransmit(bool on) override { transmitting = on; }
  void SetPause(bool on) override { paused = on; }
  void HoldTyping() override {}
  bool PumpBusy() const override { return false; }
  void KeepCaretAfterSent() override {}
  void InsertAtCaret(const std::string&) override {}
  void FocusInput() override {}
  void ClearInput() override {}
  void RunMacroLater(int) override {}
  void Later(std::function<void()>) override {}
  void SetAfc(bool) override {}
  void SetTxAfc(bool) override {}
  void SetRxFrequency(double) override {}
  void SetTxFrequency(double) override {}
  void StartBeacon() override {}
  void StopBeacon() override {}
  void ClearRx() override {}
  void ClearSent() override {}
  void ClearQsoFields() override {}
  // The QsoField value indexes the four-element array directly.
  std::string QsoFieldText(QsoField f) const override { return fields[static_cast<size_t>(f)]; }
  void SetQsoFieldText(QsoField f, const std::string& text) override { fields[static_cast<size_t>(f)] = text; }
  void ExportQsoField(const std::string&, const std::string&, uint32_t) override {}
  void OtherEditExit() override {}
  void LoggerCommand(uint32_t, uint32_t) override {}
  void ReplayLastAudio(int) override {}
  void SaveLastAudio(int, bool) override {}
  // The same text for every time passed in, so the expanded output is predictable.
  std::string ShortDate(const CivilTime&) const override { return "1/2/26"; }
  void AddSymbol(int) override {}

  struct NullPoster : Poster {
    void Post(uint32_t) override {}
  } poster;
  // `poster` is declared before `queue`, so it is constructed first and the queue's reference to
  // it is valid; the posts themselves are discarded.
  TxSymbolQueue queue{poster};
  TTxState tx;
  int mode = 1;
  bool transmitting = false, paused = false;
  std::array<std::string, 4> fields;
};

// A clock standing still at 2023-11-14 22:13:20 UTC, one hour ahead locally.
struct StillClock : Clock {
  // NowMs always returns 0 and SleepMs returns at once, so waits measured by this clock never see
  // time pass.
  uint64_t NowMs() override { return 0; }
  void SleepMs(uint32_t) override {}
  int64_t UtcSeconds() override { return 1700000000; }
  // The same offset for any instant, so there is no daylight-saving change.
  int32_t LocalOffsetSeconds(int64_t) override { return 3600; }
};

}  // namespace vestrel::test
