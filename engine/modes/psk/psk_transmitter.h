#pragma once
#include <cstdint>
#include <string>

#include "engine/modes/psk/psk_tx_shaper.h"
#include "engine/tone_synth.h"
#include "engine/tx_symbol_source.h"

namespace vestrel {

class TTxAudioPump;

// The transmitter of the PSK modes (BPSK31/63/125, QPSK31/63) inside the buffer frame of the
// transmit audio pump: the queued characters as varicode through the shaper, bit by bit on
// the carrier (BPSK) or through the QPSK encoder. The shaper's rate is taken from the chosen
// mode's row. It also frames its carrier: the preamble and tail are a ramp of the lower
// transmit tone, or in a row with symbolFrame shaped symbols of zero bits. GUI thread only.
class TPskTransmitter final : public TxSymbolSource, public TxCarrierFrame {
 public:
  TPskTransmitter(TTxAudioPump& frame, PskTxShaper& shaper) : frame_(frame), shaper_(shaper) {}

  bool WantsBuffer() const override;
  bool QueueIdle() const override;
  uint32_t NextSymbol(int16_t* out, std::string& text, int32_t& endMark) override;
  // A PSK row: the shaper's rate; refused (false) for a row of another rate.
  bool SelectMode(const ModeRow& row) override;
  void LeaveMode() override {}
  // The PSK speeds and tones are fixed by the mode and read from TModemParams.
  bool SetSpeed(double) override { return true; }
  bool SetTones(int32_t, int32_t) override { return true; }

  // Varicode of a character (or four zero bits for a code outside 0..255) through the carrier.
  uint32_t SynthBpskChar(int character, int16_t* out, uint32_t& phase);
  // The same with six zero bits for an idle code, each bit through the QPSK encoder.
  uint32_t SynthQpskChar(int character, int16_t* out, uint32_t& phase);

  // 3600 zero samples, then a quarter-sine rise of the lower tone, or (symbolFrame) a ramp up
  // and 16 zero bits.
  uint32_t WritePreamble(int16_t* out, uint32_t& phase) override;
  // The lower tone and a quarter-cosine fall, or (symbolFrame) 16 zero bits and a ramp down.
  uint32_t WriteTail(int16_t* out, uint32_t& phase) override;

 private:
  uint32_t PskBits(int16_t* out, uint32_t& phase, uint16_t entry, int zeros, bool qpsk);
  bool SymbolFrame() const;

  TTxAudioPump& frame_;
  PskTxShaper& shaper_;
};

}  // namespace vestrel
