/*
 * Turns each character chosen by the transmit pump into PSK audio at `out`, advancing the pump's
 * shared Phase. A control symbol is handled by the pump's SynthControl. Any other symbol becomes
 * varicode bits, sent through the shaper as BPSK carrier bits or QPSK encoder bits, as the mode
 * row's quadrature flag says. The row's symbolFrame flag chooses how the carrier starts and ends:
 * with the tone synth's ramps, or with shaped ramp symbols around runs of zero bits.
 */
#include "engine/modes/psk/psk_transmitter.h"

#include <cstring>

#include "engine/codes/varicode_table.h"
#include "engine/mode_table.h"
#include "engine/modes/psk/psk_rate.h"
#include "engine/tx_audio_pump.h"

namespace vestrel {

namespace {
// Zero bits sent after the ramp up and before the ramp down in a symbolFrame row.
constexpr int kQpskFlushBits = 16;
constexpr int kBpskIdleBits = 4;
constexpr int kQpskIdleBits = 6;
}  // namespace

bool TPskTransmitter::SelectMode(const ModeRow& row) {
  const int code = PskRateCode(row.symbolRate);
  if (code == 0) return false;
  shaper_.SetPskRate(code);
  return true;
}

bool TPskTransmitter::WantsBuffer() const {
  return frame_.WantsCharacters();
}

bool TPskTransmitter::QueueIdle() const {
  return frame_.Queue().Empty();
}

bool TPskTransmitter::SymbolFrame() const {
  return ModeRowOf(frame_.Params().Mode).symbolFrame;
}

// With zeros > 0, entry is ignored and that many zero bits are sent. Otherwise entry's bits go out
// from bit 15 down, stopping once the bits left are all zero, so its trailing zeros are never
// sent: 0xA000 gives 1, 0, 1.
uint32_t TPskTransmitter::PskBits(int16_t* out, uint32_t& phase, uint16_t entry, int zeros, bool qpsk) {
  uint32_t n = 0;
  if (zeros > 0) {
    for (int i = 0; i < zeros; ++i) {
      n += qpsk ? shaper_.PskTxQpskBit(0, out + n, phase) : shaper_.PskTxCarrier(0, out + n, phase);
    }
    return n;
  }
  for (uint32_t e = entry; e != 0; e = (e << 1) & 0xFFFF) {
    const int bit = (e >> 15) & 1;
    n += qpsk ? shaper_.PskTxQpskBit(bit, out + n, phase) : shaper_.PskTxCarrier(bit, out + n, phase);
  }
  return n;
}

uint32_t TPskTransmitter::SynthBpskChar(int character, int16_t* out, uint32_t& phase) {
  if (character < 0 || character > 255) return PskBits(out, phase, 0, kBpskIdleBits, false);
  return PskBits(out, phase, kVaricode[character], 0, false);
}

uint32_t TPskTransmitter::SynthQpskChar(int character, int16_t* out, uint32_t& phase) {
  if (character < 0 || character > 255) return PskBits(out, phase, 0, kQpskIdleBits, true);
  return PskBits(out, phase, kVaricode[character], 0, true);
}

uint32_t TPskTransmitter::WritePreamble(int16_t* out, uint32_t& phase) {
  const TToneSynth& synth = frame_.Synth();
  if (!SymbolFrame()) return synth.WriteTxPreamble(out, phase, frame_.Params().TxTone[0]);
  // Silence of kPreambleGap samples first, then symbol 5 ramps the carrier up to quadrant 0.
  std::memset(out, 0, TToneSynth::kPreambleGap * sizeof(int16_t));
  uint32_t n = TToneSynth::kPreambleGap;
  n += shaper_.PskTxSymbol(5, out + n, phase);
  for (int i = 0; i < kQpskFlushBits; ++i) n += shaper_.PskTxQpskBit(0, out + n, phase);
  return n;
}

uint32_t TPskTransmitter::WriteTail(int16_t* out, uint32_t& phase) {
  if (!SymbolFrame()) return frame_.Synth().WriteTxTail(out, phase, frame_.Params().TxTone[0]);
  uint32_t n = 0;
  for (int i = 0; i < kQpskFlushBits; ++i) n += shaper_.PskTxQpskBit(0, out + n, phase);
  // Symbol 4 ramps the carrier off after the flush bits.
  return n + shaper_.PskTxSymbol(4, out + n, phase);
}

uint32_t TPskTransmitter::NextSymbol(int16_t* out, std::string& text, int32_t& endMark) {
  const TxSymbol symbol = frame_.ChooseCharacter(endMark, false, false);
  // Only a positive symbol is echoed to the sent text.
  if (symbol > 0) text.push_back(static_cast<char>(symbol));
  uint32_t n = 0;
  // True when SynthControl wrote the symbol itself, with its count in n.
  if (frame_.SynthControl(symbol, *this, out, n)) return n;
  uint32_t& phase = frame_.Phase;
  return ModeRowOf(frame_.Params().Mode).quadrature ? SynthQpskChar(symbol, out, phase)
                                                    : SynthBpskChar(symbol, out, phase);
}

}  // namespace vestrel
