/*
 * Turns each character chosen by the transmit pump into one FSK start-stop character on the
 * synth's mark and space steps, using the pump's shared Phase. With UseTxD on and the keying port
 * open, the same code also goes out as a port byte.
 */
#include "engine/modes/rtty/rtty_transmitter.h"

#include "engine/codes/baudot.h"
#include "engine/mode_table.h"
#include "engine/tx_audio_pump.h"

namespace vestrel {

bool TRttyTransmitter::WantsBuffer() const {
  return frame_.WantsCharacters();
}

bool TRttyTransmitter::QueueIdle() const {
  return frame_.Queue().Empty();
}

uint32_t TRttyTransmitter::SynthFskChar(int code, int16_t* out, uint32_t& phase) const {
  const TToneSynth& synth = frame_.Synth();
  const ModeRow& row = ModeRowOf(frame_.Params().Mode);
  // Samples per bit in thousandths. A value of zero or less writes nothing.
  const int64_t s = frame_.Params().TxSamplesPerBitMilli;
  if (s <= 0) return 0;
  const int32_t mark = synth.MarkStep(), space = synth.SpaceStep();
  // Shifted left so the start bit (0) is bit 0. The loop sends it, then data bits 1..dataBits.
  const uint32_t bits = static_cast<uint32_t>(code) << 1;  // start bit 0 as LSB
  int64_t acc = 0;
  uint32_t n = 0;
  for (int e = 0; e <= row.dataBits; ++e) {
    n += synth.WriteBit(out + n, s, acc, ((bits >> e) & 1) ? mark : space, phase);
  }
  // For example, stopBits 1.5 gives 3 half bits, so the stop element lasts s * 3 / 2.
  const int stopHalfBits = static_cast<int>(row.stopBits * 2.0);  // 3 for Baudot, 2 for ASCII
  n += synth.WriteBit(out + n, s * stopHalfBits / 2, acc, mark, phase);
  return n;
}

uint32_t TRttyTransmitter::NextSymbol(int16_t* out, std::string& text, int32_t& endMark) {
  TModemParams& params = frame_.Params();
  const TTxState& tx = frame_.Tx();
  const ModeRow& row = ModeRowOf(params.Mode);
  const TxSymbol symbol = frame_.ChooseCharacter(endMark, tx.NoDittle, row.dataBits == 5);
  if (symbol > 0) text.push_back(static_cast<char>(symbol));
  uint32_t n = 0;
  if (frame_.SynthControl(symbol, frame_.Synth(), out, n)) return n;
  const int code = CharToBaudot(symbol, row.dataBits, params.BaudotCodeSet);
  TxKeyingPort* keying = frame_.Links().keying;
  // The port byte is written before the audio is built.
  if (tx.UseTxD && keying && keying->KeyingPortOpen()) keying->WriteTxdByte(static_cast<uint8_t>(code));
  return SynthFskChar(code, out, frame_.Phase);
}

}  // namespace vestrel
