#include "engine/mode_switch.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/frequency_control.h"
#include "engine/frequency_unit.h"
#include "engine/mode_registry.h"
#include "engine/modes/mfsk/mfsk_tone_plan.h"
#include "engine/modes/ps33x5/ps33x5_band.h"

namespace vestrel {

namespace {

// Where "45 Baud" (45.45 Bd), the PS33X5 fallback "6.25 Baud" stand in the Speed menu.
int SpeedIndex(std::string_view caption) {
  const auto items = SpeedItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].caption == caption) return static_cast<int>(i);
  return -1;
}
const int kSpeed45 = SpeedIndex("45 Baud");
const int kSpeed6p25 = SpeedIndex("6.25 Baud");

long SpeedKey(double baud) {
  return static_cast<long>(std::floor(baud * 10000.0 + 0.5));
}

int32_t Round(double x) {
  return static_cast<int32_t>(std::floor(x + 0.5));
}

int FindSpeed(double baud) {
  if (!std::isfinite(baud) || std::fabs(baud) > 1.0e6) return -1;
  const long key = SpeedKey(baud);
  const auto items = SpeedItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (SpeedKey(items[i].baud) == key) return static_cast<int>(i);
  return -1;
}

// The speed item of a PS33X5 step, or -1.
int SpeedOfStep(int step) {
  const auto items = SpeedItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].ps33x5Step == step && (items[i].takers & kSpeedToPs33x5)) return static_cast<int>(i);
  return -1;
}

std::string Hz(double hz) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.0f Hz", hz);
  return buf;
}

// The mean of a tone pair, rounded toward zero; summed wide, as stored tones are not bounded.
int32_t Mean(const int32_t (&pair)[2]) {
  return static_cast<int32_t>((int64_t{pair[0]} + pair[1]) / 2);
}

}  // namespace

int32_t NormaliseShift(int32_t hz) {
  if (hz == 22) return 23;
  for (const ShiftItem& s : ShiftItems())
    if (s.hz == hz) return hz;
  return 170;
}

double ModeSwitch::TxRate() const {
  return UsableTxRate(rates_.OutSamplingFreq);
}

void ModeSwitch::Publish() {
  window_.ShowModeMenus(status_);
  window_.PublishStatus();
}

double ModeSwitch::SetBaudRate(double baud) {
  TModemParams& p = params_;
  EngineWindow& w = window_;
  display_.DisplayPause = 0;

  int index = FindSpeed(baud);
  if (index < 0) index = kSpeed45;
  const ModeRow& row = ModeRowOf(p.Mode);
  const bool ps33x5 = row.tones == ToneLayout::kPs33x5Band;
  const auto items = SpeedItems();
  // In PS33X5 only its steps apply.
  if (ps33x5 && !(items[index].takers & kSpeedToPs33x5)) index = kSpeed6p25;
  const SpeedItem& s = items[index];
  status_.speedItem = index;

  auto rx = [this, &s, &p](RxFamily f) {
    if (ModeReceiver* r = modes_.Receiver(f)) r->SetSpeed(s.baud, p.FilterWidth);
  };
  auto tx = [this, &s](TxFamily f) {
    if (TxSymbolSource* t = modes_.Transmitter(f)) t->SetSpeed(s.baud);
  };
  if (s.takers & kSpeedToStartStop) rx(RxFamily::kStartStop);
  if (s.takers & kSpeedToPs2x5) {
    rx(RxFamily::kPs2x5);
    tx(TxFamily::kPs2x5);
  }
  if (s.takers & kSpeedToAmtor) {
    rx(RxFamily::kAmtorFec);
    rx(RxFamily::kAmtorArq);
  }
  if (s.takers & kSpeedToPs33x5) {
    rx(RxFamily::kPs33x5);
    tx(TxFamily::kPs33x5);
  }

  p.Baud = s.baud;
  if (row.ownSpeed != nullptr) p.*row.ownSpeed = Round(s.baud);
  if (ps33x5) p.Ps33x5SpeedX = s.ps33x5Step;
  // 45 stands for 45.45 Bd but in the modes that run at whole speeds.
  const double working = (index == kSpeed45 && !row.wholeSpeeds) ? 45.45 : s.baud;
  const double outRate = TxRate();
  p.RxSamplesPerBit = Round(kRxRate / working);
  p.RxSamplesPerBitMilli = Round(kRxRate * 1000.0 / working);
  p.TxSamplesPerBit = Round(outRate / working);
  p.TxSamplesPerBitMilli = Round(outRate * 1000.0 / working);

  if (ps33x5) ApplyPs33x5Bands(s.ps33x5Step);

  if (row.speedPanelFixed) {
    w.SetSpeed(row.speedPanel);
  } else {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f Bd", working);
    w.SetSpeed(buf);
  }

  // The packet channel access times itself in bytes at the current speed.
  tx(TxFamily::kPacket);
  w.ReopenKeyingPorts();
  UpdateFilterMenu();
  return working;
}

// The PS33X5 bands of `step` around the centres of both pairs: tones, shifts and bins, pushed
// to the PS33X5 receiver and transmitter; the transmit shift shown is the receive span.
void ModeSwitch::ApplyPs33x5Bands(int step) {
  const TModemParams& p = params_;
  TakePs33x5RxBand(tones_, step, PairMeanHz(p.RxTone, kRxRate));
  TakePs33x5TxBand(tones_, step, PairMeanHz(p.TxTone, TxRate()), TxRate());
  if (ModeReceiver* r = modes_.Receiver(RxFamily::kPs33x5)) r->SetTones(p.RxTone[0], p.RxTone[1]);
  if (TxSymbolSource* t = modes_.Transmitter(TxFamily::kPs33x5)) t->SetTones(p.TxTone[0], p.TxTone[1]);
  window_.SetTxShift(Hz(32.0 * Ps33x5Spacing(step)));
}

// Each pair re-centred on its mean with its shift by the clamping rule of every tone move.
void ModeSwitch::RecentreTx() {
  tones_.PlaceTx(Mean(params_.TxTone), params_.TxShift);
}

void ModeSwitch::RecentreRx() {
  tones_.PlaceRx(Mean(params_.RxTone), params_.RxShift);
  tones_.MarkAfcReference();
}

// Both tones of each pair to the pair's mean (single-tone modes).
void ModeSwitch::CentrePairs() {
  const int32_t rx = Mean(params_.RxTone);
  const int32_t tx = Mean(params_.TxTone);
  tones_.SetRx(rx, rx);
  tones_.SetTx(tx, tx);
  tones_.MarkAfcReference();
}

// The MFSK receiver's and transmitter's tone plans from the lower tones: tones, bins and the
// AFC reference copied back, and pushed to both objects.
void ModeSwitch::ApplyMfskPlans(const ModeRow& row) {
  const TModemParams& p = params_;
  TakeMfskRxPlan(tones_, row, p.RxTone[0]);
  tones_.MarkAfcReference();
  TakeMfskTxPlan(tones_, row, p.TxTone[0], TxRate());
  if (ModeReceiver* r = modes_.Receiver(row.receiver)) r->SetTones(p.RxTone[0], p.RxTone[1]);
  if (TxSymbolSource* t = modes_.Transmitter(row.transmitter)) t->SetTones(p.TxTone[0], p.TxTone[1]);
}

int ModeSwitch::SetShift(int hz) {
  TModemParams& p = params_;
  EngineWindow& w = window_;
  const ModeRow& row = ModeRowOf(p.Mode);
  if (row.tones == ToneLayout::kPs33x5Band) return p.ShiftHz;
  display_.DisplayPause = 0;

  hz = NormaliseShift(hz);
  const auto shifts = ShiftItems();
  for (size_t i = 0; i < shifts.size(); ++i)
    if (shifts[i].hz == hz) status_.shiftItem = static_cast<int>(i);

  p.ShiftHz = hz;
  // In the single-tone modes mark and space coincide and the shift slots stay 0, and in MFSK
  // they hold the band's span: the shift is only remembered for the next two-tone mode. (Laid
  // around the band's centre, a shift would move the tone pair off the band the receiver and
  // transmitter are tuned to, and a save would store that.)
  if (row.SingleTone() || row.tones == ToneLayout::kMfskPlan) {
    Publish();
    return hz;
  }
  if (row.ownShift != nullptr) p.*row.ownShift = hz;
  tones_.SetRxShift(HzToUnits(hz), HzToBins(hz));
  tones_.SetTxShift(HzToUnits(hz, TxRate()), HzToBins(hz, TxRate()));

  w.SetTxShift(std::to_string(hz) + " Hz");

  RecentreTx();
  RecentreRx();
  modes_.SetFskFamilyTones(p.RxTone[0], p.RxTone[1]);
  // The PSK receiver's oscillator takes the lower tone.
  if (ModeReceiver* psk = modes_.Receiver(RxFamily::kPsk)) psk->SetTones(p.RxTone[0], p.RxTone[1]);
  Publish();
  return hz;
}

int32_t ModeSwitch::CentreTonesAt(double hz) {
  tones_.PlaceRx(HzToUnits(hz), 0);
  tones_.PlaceTx(HzToUnits(hz, TxRate()), 0);
  return params_.RxTone[0];
}

// The new row's receiver and transmitter take the mode; a transmitter of another family that
// ran the previous mode lets go (the packet slot timer runs only in the packet modes).
void ModeSwitch::SelectObjects(const ModeRow& previous, const ModeRow& row) {
  if (ModeReceiver* r = modes_.Receiver(row.receiver)) r->SelectMode(row);
  if (previous.transmitter != row.transmitter)
    if (TxSymbolSource* t = modes_.Transmitter(previous.transmitter)) t->LeaveMode();
  if (TxSymbolSource* t = modes_.Transmitter(row.transmitter)) t->SelectMode(row);
}

// Menus and items: every low speed and shift hidden, then the row's shown, and the three menus
// enabled as the row says.
void ModeSwitch::ShowMenus(const ModeRow& row) {
  status_.itemsShown = true;
  status_.shiftsShown = row.shifts;
  status_.speedsShown = row.speeds;
  status_.speedMenu = row.speedMenu;
  status_.shiftMenu = row.shiftMenu;
  status_.filtersMenu = row.filtersMenu;
}

int32_t ModeSwitch::SetMode(int requested) {
  TModemParams& p = params_;
  EngineWindow& w = window_;
  const ModeRow& row = ModeRowOf(requested);
  const ModeRow& previous = ModeRowOf(p.Mode);
  const int32_t mode = row.number;

  display_.DisplayPause = 0;
  w.SetDcd("");
  w.SetBlockInfo("");
  ShowMenus(row);
  w.SetModeName(row.panelName);
  if (!row.speedPanel.empty()) w.SetSpeed(row.speedPanel);
  SelectObjects(previous, row);

  switch (row.tones) {
    case ToneLayout::kSingle:
      w.SetTxShift("");
      CentrePairs();
      tones_.SetRxShift(0);
      tones_.SetTxShift(0);
      break;
    case ToneLayout::kSingleKeepShift:
      CentrePairs();
      break;
    case ToneLayout::kMfskPlan: {
      w.SetTxShift(row.spanPanel);
      w.SetRxShift(row.spanPanel);
      const double spanHz = (row.mfskTones - 1) * row.symbolRate;
      tones_.SetRxShift(HzToUnits(spanHz));
      tones_.SetTxShift(HzToUnits(spanHz, TxRate()));
      break;
    }
    case ToneLayout::kPair:
    case ToneLayout::kPs33x5Band:
      break;
  }
  if (row.SingleTone())
    if (ModeReceiver* r = modes_.Receiver(row.receiver)) r->SetTones(p.RxTone[0], p.RxTone[1]);

  status_.mode = mode;
  p.Mode = mode;

  if (row.SingleTone()) {
    w.ReopenKeyingPorts();
  } else if (row.tones == ToneLayout::kPs33x5Band) {
    int step = p.Ps33x5SpeedX;
    if (SpeedOfStep(step) < 0) step = 4;
    const double baud = step * 1.5625;
    if (ModeReceiver* r = modes_.Receiver(RxFamily::kPs33x5)) r->SetSpeed(baud, p.FilterWidth);
    if (TxSymbolSource* t = modes_.Transmitter(TxFamily::kPs33x5)) t->SetSpeed(baud);
    ApplyPs33x5Bands(step);
    SetBaudRate(baud);
  } else {
    RecentreRx();
    modes_.SetFskFamilyTones(p.RxTone[0], p.RxTone[1]);
    RecentreTx();
    if (row.tones == ToneLayout::kMfskPlan) {
      ApplyMfskPlans(row);
      w.ReopenKeyingPorts();
    } else {
      SetShift(p.ShiftHz);
      // A speed left by another mode that this mode's decoder does not take (a PS33X5 step
      // after PS33X5, 2 Bd after PS2X5) falls back to the speed remembered for the mode.
      double baud = p.Baud;
      const int index = FindSpeed(baud);
      const unsigned takers = index < 0 ? 0u : SpeedItems()[index].takers;
      if (row.receiver == RxFamily::kStartStop && !(takers & kSpeedToStartStop)) baud = p.RttySpeed;
      if (row.receiver == RxFamily::kPs2x5 && !(takers & kSpeedToPs2x5)) baud = p.Ps2x5Speed;
      SetBaudRate(baud);
    }
  }

  UpdateFilterMenu();
  display_.FrequencyScaleChanged = 1;
  if (ReportModeWhenChanged && !ModeReportNames[mode].empty()) w.ReportModeToLogger(ModeReportNames[mode]);
  return mode;
}

int ModeSwitch::SelectFilter(int width) {
  if (width < 0 || width > 2) return -1;
  status_.filterChecked = width;
  TModemParams& p = params_;
  // The filter width is the start-stop decoder's.
  if (ModeRowOf(p.Mode).receiver != RxFamily::kStartStop) {
    Publish();
    return -1;
  }
  p.FilterWidth = width;
  for (RxFamily f : {RxFamily::kStartStop, RxFamily::kPs2x5})
    if (ModeReceiver* r = modes_.Receiver(f)) r->SetSpeed(p.Baud, width);
  status_.filterLabel = width;
  Publish();
  return width;
}

int32_t ModeSwitch::SetModeWithShiftAndSpeed(int mode, int shiftHz, double baud) {
  if (ModeRowOf(params_.Mode).tones == ToneLayout::kPs33x5Band) {
    const int32_t stored = SetMode(mode);
    SetShift(shiftHz);
    SetBaudRate(baud);
    return stored;
  }
  SetShift(shiftHz);
  SetBaudRate(baud);
  return SetMode(mode);
}

int32_t ModeSwitch::ChooseModeItem(int mode) {
  const ModeRow& row = ModeRowOf(mode);
  const TModemParams& p = params_;
  if (row.ownShift != nullptr && row.ownSpeed != nullptr)
    return SetModeWithShiftAndSpeed(row.number, p.*row.ownShift, p.*row.ownSpeed);
  SetMode(row.number);
  if (row.menuCentreHz > 0.0) CentreTonesAt(row.menuCentreHz);
  if (row.menuShiftHz > 0) SetShift(row.menuShiftHz);
  if (row.menuBaud > 0.0) SetBaudRate(row.menuBaud);
  if (row.menuReappliesSpeed) SetBaudRate(p.Baud);
  return p.Mode;
}

void ModeSwitch::UpdateFilterMenu() {
  const ModeRow& row = ModeRowOf(params_.Mode);
  int width = 0;
  if (row.filtersMenu) {
    const int32_t fw = params_.FilterWidth;
    width = (fw >= 0 && fw <= 2) ? fw : 0;
  }
  status_.filterChecked = width;
  status_.filterLabel = width;
  status_.filtersMenu = row.filtersMenu;
  Publish();
}

}  // namespace vestrel
