#pragma once
#include <cstdint>

#include "engine/modem_params.h"
#include "engine/modes/psk/psk_tx_shaper.h"
#include "engine/sine_table.h"
#include "engine/tx_symbol_source.h"

namespace vestrel {

// The transmit synthesisers: oscillators on the SineTable stepped in FrequencyUnit at the
// output rate. Every call writes at `out`, advances the caller's phase accumulator (kept
// & 0x7FFF; per sample the step is added and the entry at the new phase is the sample) and
// returns the number of samples written; `out` must hold MaxSymbolSamples(). Phase is
// continuous across calls, so characters and buffers join without a step. As a TxCarrierFrame
// it is the frame of the FSK families: the preamble and tail on the mark tone.
class TToneSynth final : public TxCarrierFrame {
 public:
  static constexpr uint32_t kSilenceLength = 2002;
  static constexpr uint32_t kPreambleGap = 3600;
  static constexpr uint32_t kRampLength = 512;
  static constexpr uint32_t kTailTone = 1500;

  TToneSynth(const SineTable& sine, const TModemParams& params) : sine_(sine), params_(params) {}

  // The PSK shaper, which keys the CW identification elements of every mode.
  void SetPskShaper(PskTxShaper* shaper) { psk_ = shaper; }
  PskTxShaper* Shaper() const { return psk_; }

  // An upper bound of the samples any one call below writes at the current speed and PSK rate.
  uint32_t MaxSymbolSamples() const;

  // Seven bit lengths of mark.
  uint32_t SynthSteadyMark(int16_t* out, uint32_t& phase) const;
  // A 7-bit CCIR-476 code MSB first; the bit accumulator carries over between characters.
  uint32_t SynthAmtorChar(int code, int16_t* out, uint32_t& phase);
  void ResetAmtorAccumulator() { amtorAcc_ = 0; }

  // 2002 zero samples; the phase returns to 0.
  uint32_t WriteTxSilence(int16_t* out, uint32_t& phase) const;
  // 3600 zero samples, then a 512-sample quarter-sine rise of the tone `step` (the phase goes
  // on from where it was).
  uint32_t WriteTxPreamble(int16_t* out, uint32_t& phase, int32_t step) const;
  // 1500 samples of the tone `step` and a 512-sample quarter-cosine fall.
  uint32_t WriteTxTail(int16_t* out, uint32_t& phase, int32_t step) const;
  // The same on the mark tone: the frame of the FSK families.
  uint32_t WriteTxPreamble(int16_t* out, uint32_t& phase) const {
    return WriteTxPreamble(out, phase, MarkStep());
  }
  uint32_t WriteTxTail(int16_t* out, uint32_t& phase) const { return WriteTxTail(out, phase, MarkStep()); }
  uint32_t WritePreamble(int16_t* out, uint32_t& phase) override { return WriteTxPreamble(out, phase); }
  uint32_t WriteTail(int16_t* out, uint32_t& phase) override { return WriteTxTail(out, phase); }

  // Writes the samples of one bit of `lengthMilli` thousandths of a sample against the
  // caller's accumulator `acc` (which carries the fractions from bit to bit); returns them.
  uint32_t WriteBit(int16_t* out, int64_t lengthMilli, int64_t& acc, int32_t step, uint32_t& phase) const;

  // Mark and space steps, swapped when Reverse is 1.
  int32_t MarkStep() const { return params_.Reverse == 1 ? params_.TxTone[0] : params_.TxTone[1]; }
  int32_t SpaceStep() const { return params_.Reverse == 1 ? params_.TxTone[1] : params_.TxTone[0]; }

 private:
  // Writes n samples of a tone; returns n.
  uint32_t WriteTone(int16_t* out, uint32_t n, int32_t step, uint32_t& phase) const;

  const SineTable& sine_;
  const TModemParams& params_;
  PskTxShaper* psk_ = nullptr;
  int64_t amtorAcc_ = 0;
};

}  // namespace vestrel
