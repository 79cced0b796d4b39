/*
 * Generates the transmit audio of the tone families by stepping a phase through the shared sine
 * table. WriteTone is the one oscillator, and WriteBit turns a bit length in thousandths of a
 * sample into whole samples, carrying the remainder. The mark, AMTOR, silence, preamble and tail
 * writers build on these two. Each writer continues the caller's phase, and MaxSymbolSamples
 * bounds what any of them writes so callers can size their scratch buffers.
 */
#include "engine/tone_synth.h"

#include <algorithm>
#include <cstring>

namespace vestrel {

uint32_t TToneSynth::MaxSymbolSamples() const {
  // The longest bit-timed piece is an AMTOR pair (14 bits) or an ASCII-8 character (10 bits);
  // 16 bit lengths cover both with room. The longest shaped piece is a 14-bit varicode word or
  // the QPSK preamble (1 + 16 symbols) after its 3600-sample gap.
  const int64_t s = std::max<int64_t>(params_.TxSamplesPerBitMilli, 0);
  // Bit-timed bound: 16 bit lengths plus 32 samples of slack for the rounding up in WriteBit; at
  // 4410 thousandths per bit this is 70 + 32 = 102.
  const int64_t bits = 16 * s / 1000 + 32;
  const int64_t sym = psk_ ? psk_->PskSymbolLen() + 2 : 0;
  // Without a shaper sym is 0, so the shaped bound is the gap alone; the result is the largest of
  // the four bounds.
  const int64_t shaped = kPreambleGap + 20 * sym;
  const int64_t framed = kPreambleGap + kRampLength + kTailTone;
  return static_cast<uint32_t>(std::max({bits, shaped, framed, int64_t{kSilenceLength}}));
}

uint32_t TToneSynth::WriteTone(int16_t* out, uint32_t n, int32_t step, uint32_t& phase) const {
  uint32_t p = phase;
  const uint32_t s = static_cast<uint32_t>(step);
  const int16_t* table = sine_.data();
  for (uint32_t i = 0; i < n; ++i) {
    p = (p + s) & SineTable::kMask;
    out[i] = table[p];
  }
  phase = p;
  return n;
}

uint32_t TToneSynth::WriteBit(int16_t* out, int64_t lengthMilli, int64_t& acc, int32_t step,
                              uint32_t& phase) const {
  acc -= lengthMilli;
  if (acc >= 0) return 0;
  // Rounds the deficit up and credits the whole samples back, keeping acc in 0..999. From acc 0
  // with 4410, one bit gets 5 samples and leaves 590, and the next gets 4 and leaves 180.
  const int64_t n = (-acc + 999) / 1000;
  acc += 1000 * n;
  return WriteTone(out, static_cast<uint32_t>(n), step, phase);
}

uint32_t TToneSynth::SynthSteadyMark(int16_t* out, uint32_t& phase) const {
  const int64_t s = params_.TxSamplesPerBitMilli;
  if (s <= 0) return 0;
  int64_t acc = 0;
  uint32_t n = 0;
  for (int e = 0; e < 7; ++e) n += WriteBit(out + n, s, acc, MarkStep(), phase);
  return n;
}

uint32_t TToneSynth::SynthAmtorChar(int code, int16_t* out, uint32_t& phase) {
  const int64_t s = params_.TxSamplesPerBitMilli;
  if (s <= 0) return 0;
  const int32_t mark = MarkStep(), space = SpaceStep();
  uint32_t n = 0;
  for (int b = 6; b >= 0; --b) {
    n += WriteBit(out + n, s, amtorAcc_, ((code >> b) & 1) ? mark : space, phase);
  }
  return n;
}

uint32_t TToneSynth::WriteTxSilence(int16_t* out, uint32_t& phase) const {
  std::memset(out, 0, kSilenceLength * sizeof(int16_t));
  phase = 0;
  return kSilenceLength;
}

uint32_t TToneSynth::WriteTxPreamble(int16_t* out, uint32_t& phase, int32_t step) const {
  std::memset(out, 0, kPreambleGap * sizeof(int16_t));
  const uint32_t n = kPreambleGap;
  int16_t* ramp = out + n;
  WriteTone(ramp, kRampLength, step, phase);
  // A quarter sine from 0 to full amplitude; int16 x int16 / 32000 truncates toward zero.
  for (uint32_t i = 0; i < kRampLength; ++i) {
    ramp[i] = static_cast<int16_t>(int32_t{ramp[i]} * sine_.Sin(16 * i) / SineTable::kAmplitude);
  }
  return n + kRampLength;
}

uint32_t TToneSynth::WriteTxTail(int16_t* out, uint32_t& phase, int32_t step) const {
  const uint32_t n = WriteTone(out, kTailTone + kRampLength, step, phase);
  int16_t* ramp = out + kTailTone;
  for (uint32_t i = 0; i < kRampLength; ++i) {
    // Starting kQuarter further on turns the preamble's rise into a fall.
    ramp[i] = static_cast<int16_t>(int32_t{ramp[i]} * sine_.Sin(SineTable::kQuarter + 16 * i) /
                                   SineTable::kAmplitude);
  }
  return n;
}

}  // namespace vestrel
