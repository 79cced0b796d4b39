#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/display_flags.h"
#include "engine/engine_window.h"
#include "engine/mode_menu_status.h"
#include "engine/mode_table.h"
#include "engine/modem_params.h"
#include "engine/sample_rates.h"
#include "engine/tone_pairs.h"

namespace vestrel {

class ModeRegistry;

// A shift in Hz as SetShift takes it: one of the Shift menu's values; 22 becomes 23, any
// other value 170.
int32_t NormaliseShift(int32_t hz);

// The mode, speed and shift switches: keep TModemParams consistent, push tones, speeds and the
// chosen mode into the receivers and transmitters of the ModeRegistry, and mirror the choice in
// the window's EngineStatus (mode name, speed, shift) and, as one ModeMenuStatus of numbers that
// the window draws, its menus; both are shown once at the end of each switch.
// What differs between modes comes from their rows in the mode table. GUI thread only.
class ModeSwitch {
 public:
  ModeSwitch(TModemParams& params, EngineWindow& window, const ModeRegistry& modes, const TSampleRates& rates,
             TDisplayFlags& display)
      : params_(params), tones_(params), window_(window), modes_(modes), rates_(rates), display_(display) {}

  // Each switch returns what it applied, so that a caller need not read TModemParams back.
  // Selects a speed, matched on round(baud x 10000); unknown speeds become 45 (45.45 Bd), and
  // in PS33X5 speeds that are not its steps 6.25. Returns the speed the engine runs at (45.45
  // for "45 Baud" but in the modes of whole speeds).
  double SetBaudRate(double baud);
  // Selects a shift in Hz; 22 becomes 23, unknown shifts 170. Nothing in mode 22. Returns the
  // shift stored in ShiftHz.
  int SetShift(int hz);
  // Switches the engine to `mode`; numbers that name no mode switch to (and store) 0. Returns
  // the mode stored.
  int32_t SetMode(int mode);
  // Both tone pairs, receive and transmit, to one tone at `hz` with their bins, by the clamping
  // rule of every tone move (the Mode item of a mode whose row has menuCentreHz; the shift set
  // next lays the pair around it). Returns the receive tone in units.
  int32_t CentreTonesAt(double hz);
  // Check marks of the Filters menu and the filter label.
  void UpdateFilterMenu();
  // What the menus show now; the window is given it after every switch (ShowModeMenus).
  const ModeMenuStatus& MenuStatus() const { return status_; }
  // A Filters menu item (0 "Optimal", 1 "Wide (Polar)", 2 "Narrow"): its check mark, and in the
  // start-stop modes (RTTY, ASCII-7, ASCII-8) the filter width, pushed with the speed into the
  // start-stop decoder and the PS2X5 receiver, and the filter label. Returns the width applied,
  // or -1 where only the check mark moved (other modes, widths outside 0..2).
  int SelectFilter(int width);
  // A mode that remembers its own shift and speed (RTTY, PS2x5) with those values. Shift and
  // speed go first and the mode after; from PS33X5, which would take the speed as one of its
  // steps and ignore the shift, the mode goes first so that neither is lost.
  // Returns the mode stored.
  int32_t SetModeWithShiftAndSpeed(int mode, int shiftHz, double baud);
  // What the Mode menu item of `mode` does, from its row: a mode that keeps its own shift and
  // speed gets them back (SetModeWithShiftAndSpeed); another is switched to and then takes the
  // centre, shift and speed its row gives, or the speed it was left at once more. (A row with
  // menuCentreHz wants both AFCs off first: the window's buttons.) Returns the mode stored.
  int32_t ChooseModeItem(int mode);

  // Setting "WhenChanged": report the mode to the logger on every mode switch.
  bool ReportModeWhenChanged = false;
  // The logger's names of the modes, by ModeNumber; an empty name is not reported.
  std::array<std::string, kModeCount> ModeReportNames;

 private:
  double TxRate() const;  // OutSamplingFreq, or 11025 when it is not a sample rate
  void Publish();         // the menus' and the engine's status to the window
  void SelectObjects(const ModeRow& previous, const ModeRow& row);
  void ShowMenus(const ModeRow& row);
  void RecentreRx();
  void RecentreTx();
  void CentrePairs();
  void ApplyMfskPlans(const ModeRow& row);
  void ApplyPs33x5Bands(int step);

  TModemParams& params_;
  TTonePairs tones_;  // the only writer of params_'s tones, bins and shifts
  EngineWindow& window_;
  const ModeRegistry& modes_;
  const TSampleRates& rates_;
  TDisplayFlags& display_;
  ModeMenuStatus status_;
};

}  // namespace vestrel
