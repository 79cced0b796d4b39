#pragma once
#include <cstdint>
#include <string>

#include "engine/tx_symbol_source.h"

namespace vestrel {

class TTxAudioPump;

// The transmitter of the start-stop modes (RTTY, ASCII-7, ASCII-8) inside the buffer frame of
// the transmit audio pump: the queued characters through the Baudot letters and figures
// registers (RTTY) or as ASCII bytes, each an FSK character on the transmit tone pair; with
// "UseTxD" on and the keying port open each code also goes out as a byte on the port. The
// character length and stop element are the current mode's row. GUI thread only.
class TRttyTransmitter final : public TxSymbolSource {
 public:
  explicit TRttyTransmitter(TTxAudioPump& frame) : frame_(frame) {}

  bool WantsBuffer() const override;
  bool QueueIdle() const override;
  uint32_t NextSymbol(int16_t* out, std::string& text, int32_t& endMark) override;
  // The speed and tones are the frame's (TModemParams).
  bool SelectMode(const ModeRow&) override { return true; }
  void LeaveMode() override {}
  bool SetSpeed(double) override { return true; }
  bool SetTones(int32_t, int32_t) override { return true; }

  // Start bit, the row's 5/7/8 data bits LSB first, stop on mark of the row's length (1.5 bits
  // in RTTY, 1 bit in ASCII). The bit accumulator starts afresh for every character.
  uint32_t SynthFskChar(int code, int16_t* out, uint32_t& phase) const;

 private:
  TTxAudioPump& frame_;
};

}  // namespace vestrel
