#pragma once
// The engine's one table of modes: one row per ModeNumber 0..22 with everything that differs
// between modes, read by the block processor (receiver, AFC pass, squelch rule), the mode
// switch (menus, panels, tone layout, which objects a mode switch selects), the transmit pump
// (transmit source), the window (the Mode, Speed and Shift menus built from the rows and the
// speed and shift lists, the displays' markers and phase scope), the typing path (queue mark,
// idle, NULs, backspace), the keying port's character format, the settings file and setup
// dialog (logger names), and the headless tools (names, what is built). No file outside this
// table and a mode's own folder under engine/modes/ names a mode (a test reads the sources).
//
// Adding a mode (say the PSK receiver):
//  1. Write the receiver in engine/modes/<family>/ (engine/modes/psk/psk_receiver.{h,cpp}) as a
//     ModeReceiver (engine/mode_receiver.h): Reset, SelectMode (the row's rate, data bits, ...),
//     SetTones, SetSpeed, and ProcessBlock, called once per 2048-sample block with the squelch
//     decision; it loops over the samples itself. A transmitter beside it is a TxSymbolSource
//     (engine/tx_symbol_source.h) inside the transmit pump's buffer frame: NextSymbol, called
//     once per symbol, writes that symbol's samples in its own loop, with the pump's helpers
//     for the queue, the control codes and the CW elements (engine/modes/rtty/
//     rtty_transmitter.{h,cpp}); what differs between its modes it reads from the row. Tests go
//     in tests/engine/modes/<family>/, benchmarks in bench/engine/modes/<family>/.
//  2. In its rows (kRows in mode_table.cpp) set receiverBuilt (transmitterBuilt) and its place
//     in the Mode menu, setup caption and settings key; add a family to RxFamily or TxFamily
//     only for a new kind of receiver or transmitter. Its number goes in mode_number.h. Its
//     Mode menu item is built from the row and does what the row says; a handler of its own
//     is needed only where one is named (menuHandler, listed in app/window/rx_form_menus.cpp).
//  3. In TEngine, the composition root (engine.h and engine.cpp in this folder): one member,
//     constructed from the few things it uses; one registration in the constructor,
//     modes.SetReceiver(RxFamily::kPsk, &psk) (modes.SetTransmitter for a transmitter); and
//     its start in TEngine::Start when it has one.
// No switch elsewhere learns a mode number: the dispatch reads the row. The AFC plugs in the
// same way: an AfcTuner (engine/afc_tuner.h) handed to the block processor with SetAfc, which
// runs the row's pass; it retunes receivers through ModeRegistry::SetFskFamilyTones and the
// planners of engine/modes/mfsk and engine/modes/ps33x5.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/mode_number.h"

namespace vestrel {

struct TModemParams;

// The receiver a mode runs: one object per family, registered in the ModeRegistry.
enum class RxFamily : uint8_t {
  kStartStop,  // RTTY, ASCII-7, ASCII-8 (TRttyDecoder)
  kPsk,        // BPSK and QPSK
  kAmtorFec,
  kAmtorArq,
  kPacket,  // AX.25 300 and 1200 Bd
  kDtmf,
  kMfsk,    // MFSK16, MFSK8
  kPactor,  // both PACTOR-I FEC receivers, 100 and 200 Bd
  kPs2x5,
  kPs33x5,
  kCount
};

// The transmit source of a mode; kNone for the receive-only modes.
enum class TxFamily : uint8_t {
  kNone,
  kStartStop,  // Baudot or ASCII FSK (TRttyTransmitter)
  kPsk,        // BPSK and QPSK (TPskTransmitter)
  kAmtorFec,
  kPacket,
  kMfsk,
  kPs2x5,
  kPs33x5,
  kCount
};

// The AFC pass of a mode, run once per block while AFC is on.
enum class AfcPass : uint8_t {
  kNone,
  kFsk,          // both tones searched as a pair
  kFskSeparate,  // each tone on its own (slow, wide-shift signals)
  kFskBySignal,  // kFsk when Baud >= 99 or ShiftHz < 24, else kFskSeparate (ResolveAfcPass)
  kPsk,
  kMfsk,
  kPs33x5,
};

// What opens the squelch of a mode while "SQL" is down; T = SquelchLevel, lo/hi = RxToneBin.
enum class SquelchRule : uint8_t {
  kAlwaysOpen,         // the receiver runs without a squelch
  kEitherTonePeak,     // SpectrumPeak[lo] > T or SpectrumPeak[hi] > T
  kLowerTonePeak,      // SpectrumPeak[lo] > T (one tone)
  kEitherToneAverage,  // SpectrumAvg[lo] > T or SpectrumAvg[hi] > T (the smoothed array)
  kAnyPeakInSpan,      // some SpectrumPeak[k] > T for k = lo..hi
  kPskBand,            // some SpectrumPeak[k] > T within the PSK signal's band around lo (PskSquelchBins)
};

// How a mode switch lays out the receive and transmit tone pairs.
enum class ToneLayout : uint8_t {
  kPair,             // two tones a shift apart around the pair's mean; shift and speed re-applied
  kSingle,           // both tones at the pair's mean, shift slots 0 (PSK)
  kSingleKeepShift,  // both tones at the pair's mean, shift slots kept (DTMF)
  kMfskPlan,         // the MFSK tone plan from the lower tone
  kPs33x5Band,       // the PS33X5 band of the speed step around the pair's centre
};

// Which objects a speed of the Speed menu goes to.
enum SpeedTakers : uint8_t {
  kSpeedToStartStop = 1,  // start-stop decoder
  kSpeedToPs2x5 = 2,      // PS2X5 receiver and transmitter
  kSpeedToAmtor = 4,      // AMTOR FEC decoder and ARQ monitor
  kSpeedToPs33x5 = 8,     // PS33X5 receiver and transmitter, with the step
  kSpeedToFsk = kSpeedToStartStop | kSpeedToPs2x5 | kSpeedToAmtor,
};

// An item of the Speed menu, in menu order.
struct SpeedItem {
  double baud;
  std::string_view caption;  // the speed as written, no padding ("45 Baud" selects 45.45 Bd)
  uint8_t takers;            // SpeedTakers bits
  int ps33x5Step;            // the PS33X5 step of the speed, 0 when none
};
// An item of the Shift menu, in menu order.
struct ShiftItem {
  int hz;
  std::string_view caption;  // "23 Hz" is chosen by a shift of 22 too
};
std::span<const SpeedItem> SpeedItems();
std::span<const ShiftItem> ShiftItems();

struct ModeRow {
  int32_t number = 0;
  bool assigned = false;         // 13, 15, 17, 19 and 21 name no mode and run as mode 0
  std::string_view menuItem;     // caption of its Mode menu item
  int menuOrder = 0;             // 1.. its place in the Mode menu and the setup dialog's list
  int menuGroup = 0;             // a separator stands between items of different groups
  bool fastSyncItems = false;    // its item is a submenu of "Normal Sync" and "Fast Sync"
  std::string_view menuHandler;  // the window's handler its item calls ("RTTY1Click"), if named
  std::string_view setupItem;    // its caption in the setup dialog's list of logger names
  std::string_view settingsKey;  // its key of the logger name in the settings file
  int settingsOrder = 0;         // 1.. the place of that key in the file
  std::string_view panelName;    // status panel 0; the headless tools' name of the mode
  std::string_view reportName;   // default name reported to the logger ("" reports nothing)

  RxFamily receiver = RxFamily::kStartStop;
  AfcPass afc = AfcPass::kNone;
  bool txFollowsAfc = false;  // SyncTxFrequencyToRx after the AFC pass
  SquelchRule squelch = SquelchRule::kAlwaysOpen;
  TxFamily transmitter = TxFamily::kNone;

  ToneLayout tones = ToneLayout::kPair;
  int dataBits = 0;         // start-stop character length: 5 (Baudot), 7 or 8; else 0
  double symbolRate = 0.0;  // speed fixed by the mode, Bd; 0 when the Speed menu sets it
  bool quadrature = false;  // QPSK
  bool symbolFrame = false;  // PSK: preamble and tail are shaped zero bits, not a tone ramp
  int mfskTones = 0;        // MFSK: tones of the alphabet, symbolRate Hz apart
  int menuShiftHz = 0;      // the shift its Mode menu item sets (AX.25, AMTOR, PACTOR); 0: it stays
  double menuBaud = 0.0;    // the speed its Mode menu item sets in a Speed menu mode (AMTOR); 0: it stays
  double menuCentreHz = 0;  // both tone pairs centred here by its Mode menu item; 0: they stay
  // The shift and speed the mode keeps for itself (RttyShift, RttySpeed...), which its Mode menu
  // item restores and the Shift and Speed menus update; null when it keeps none.
  int32_t TModemParams::*ownShift = nullptr;
  int32_t TModemParams::*ownSpeed = nullptr;
  bool menuReappliesSpeed = false;  // its Mode menu item sets the speed the switch left once more
  bool wholeSpeeds = false;         // "45 Baud" runs at 45 Bd, not 45.45 Bd
  double stopBits = 0.0;            // start-stop character: 1 or 1.5; else 0
  bool baudotText = false;          // characters are Baudot codes (with LTRS and FIGS)
  bool nulBeforeBlank = false;      // a NUL goes out before a blank and before a line end
  bool sendsBackspace = true;       // a backspace typed after sent text is sent
  bool sendsText = true;            // its transmitter sends the typed text (false: frames)
  int32_t endIdle = -1;             // the idle symbol sent before the end mark (kTxLtrs)
  int queueMark = 0;                // symbols queued ahead of the pump; 0: queueSeconds x Baud
  double queueSeconds = 0.1;
  bool phaseScope = false;             // the phase scope shows beside the spectrum...
  bool phaseScopeOnWaterfall = false;  // ...and beside the waterfall
  std::span<const int> markerHz;       // fixed receive markers instead of the tone pair
  bool txMarkers = true;               // the transmit pair is marked

  bool speedMenu = false;  // the Speed, Shift and Filters menus are enabled
  bool shiftMenu = false;
  bool filtersMenu = false;
  uint32_t speeds = 0;          // the Speed menu items shown, a bit per SpeedItems() index
  uint32_t shifts = 0;          // the Shift menu items shown, a bit per ShiftItems() index
  std::string_view speedPanel;  // panel 1 when the mode is chosen ("" leaves it to the speed)
  // The speed switch keeps writing speedPanel: the mode runs at a rate of its own, whatever
  // speed the start (which sets the loaded speed after the mode) or a macro sets.
  bool speedPanelFixed = false;
  std::string_view spanPanel;  // panels 3 and 6 when the mode is chosen (MFSK)

  bool receiverBuilt = false;  // this build has the receiver, the transmitter
  bool transmitterBuilt = false;

  bool Transmits() const { return transmitter != TxFamily::kNone; }
  bool SingleTone() const { return tones == ToneLayout::kSingle || tones == ToneLayout::kSingleKeepShift; }
};

// Row of a mode number: unknown numbers (13, 15, 17, 19, 21, negative, 23 up) give row 0.
const ModeRow& ModeRowOf(int32_t mode);
// A mode number as the engine stores it: unknown numbers become RTTY.
inline int32_t NormaliseMode(int32_t mode) {
  return ModeRowOf(mode).number;
}
// All 23 rows by number, the unassigned ones included (assigned false).
std::span<const ModeRow, kModeCount> ModeTable();
// The assigned rows in the order of one of their place columns (menuOrder, settingsOrder).
std::vector<const ModeRow*> ModeRowsBy(int ModeRow::*place);

// The row's pass with kFskBySignal decided from the current speed and shift.
AfcPass ResolveAfcPass(const ModeRow& row, const TModemParams& params);

// Names for messages and tests.
std::string_view RxFamilyName(RxFamily family);
std::string_view TxFamilyName(TxFamily family);

}  // namespace vestrel
