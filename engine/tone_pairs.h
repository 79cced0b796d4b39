#pragma once
#include <cstdint>

#include "engine/frequency_unit.h"
#include "engine/modem_params.h"
#include "engine/modes/mfsk/mfsk_tone_plan.h"

namespace vestrel {

// The one writer of the tuning state of a TModemParams: the receive and transmit tone pairs,
// their bins, their shifts and the AFC reference. Everything else reads those fields; a test
// over the sources keeps it so. Each write keeps the record's invariant: a tone's bin is
// (units + 8) / 16 (the MFSK pairs take the bins their plan computed from the tones' hertz),
// and a shift's bins go with its units. A cheap view: make one wherever the record is tuned.
class TTonePairs {
 public:
  explicit TTonePairs(TModemParams& p) : p_(p) {}

  // The clamping rule of every placed pair: h = shift / 2 (toward zero, so an odd shift loses
  // one unit), the centre kept within 912 + h .. 11856 - h, the pair centre -/+ h. A shift of 0
  // puts both tones on the centre.
  void PlaceRx(int32_t centre, int32_t shift) { Place(p_.RxTone, p_.RxToneBin, centre, shift); }
  void PlaceTx(int32_t centre, int32_t shift) { Place(p_.TxTone, p_.TxToneBin, centre, shift); }

  // The tones as given (the AFC passes, steps and the rig's moves bound them themselves).
  void SetRx(int32_t lower, int32_t upper) { Set(p_.RxTone, p_.RxToneBin, lower, upper); }
  void SetTx(int32_t lower, int32_t upper) { Set(p_.TxTone, p_.TxToneBin, lower, upper); }
  // One tone of the receive pair (0 lower, 1 upper), the other left where it is.
  void SetRxTone(int t, int32_t tone) {
    p_.RxTone[t] = tone;
    p_.RxToneBin[t] = UnitsToBin(tone);
  }

  // The MFSK band's edges from its tone plan.
  void TakeRxPlan(const MfskTonePlan& plan) { Take(p_.RxTone, p_.RxToneBin, plan); }
  void TakeTxPlan(const MfskTonePlan& plan) { Take(p_.TxTone, p_.TxToneBin, plan); }

  // The shifts, units and bins; bins default to the units' bin.
  void SetRxShift(int32_t units) { SetRxShift(units, UnitsToBin(units)); }
  void SetTxShift(int32_t units) { SetTxShift(units, UnitsToBin(units)); }
  void SetRxShift(int32_t units, int32_t bins) {
    p_.RxShift = units;
    p_.RxShiftBin = bins;
  }
  void SetTxShift(int32_t units, int32_t bins) {
    p_.TxShift = units;
    p_.TxShiftBin = bins;
  }

  // The AFC reference to the receive pair as it stands (every manual move): the AFC strays no
  // further than the global deviation from it.
  void MarkAfcReference() {
    p_.AfcRefBin[0] = p_.RxToneBin[0];
    p_.AfcRefBin[1] = p_.RxToneBin[1];
  }

 private:
  static void Place(int32_t (&tone)[2], int32_t (&bin)[2], int32_t centre, int32_t shift) {
    const int32_t h = shift / 2;
    centre = ClampToneCentre(centre, h);
    Set(tone, bin, centre - h, centre + h);
  }
  static void Set(int32_t (&tone)[2], int32_t (&bin)[2], int32_t lower, int32_t upper) {
    tone[0] = lower;
    tone[1] = upper;
    bin[0] = UnitsToBin(lower);
    bin[1] = UnitsToBin(upper);
  }
  static void Take(int32_t (&tone)[2], int32_t (&bin)[2], const MfskTonePlan& plan) {
    tone[0] = plan.firstStep;
    tone[1] = plan.lastStep;
    bin[0] = plan.firstBin;
    bin[1] = plan.lastBin;
  }

  TModemParams& p_;
};

}  // namespace vestrel
