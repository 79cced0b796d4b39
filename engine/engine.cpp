/*
 * Implements the engine's start, shutdown and window-facing setters. The constructor registers
 * each receiver and transmitter for its family and links objects that read one another's state:
 * the squelch flag, the AFC and the PSK frequency error. Start resets or starts the decoders and
 * sets fixed defaults for the block-mode transmitters. The setters clamp or normalise the value
 * they are given and return what they applied, so the window shows the engine's value rather than
 * its own.
 */
#include "engine/engine.h"

#include <algorithm>

#include "engine/frequency_unit.h"

namespace vestrel {

// The registry and the linked objects keep pointers to these members, so the wiring runs in the
// body, after every member has been constructed.
TEngine::TEngine(EngineWindow& window, RxTextSink& rxSink) : window(window), rxSink(rxSink) {
  modes.SetReceiver(RxFamily::kStartStop, &rtty);
  modes.SetReceiver(RxFamily::kAmtorFec, &amtorFec);
  modes.SetReceiver(RxFamily::kAmtorArq, &amtorArq);
  modes.SetReceiver(RxFamily::kDtmf, &dtmf);
  modes.SetReceiver(RxFamily::kPactor, &pactor);
  modes.SetTransmitter(TxFamily::kStartStop, &rttyTx);
  modes.SetReceiver(RxFamily::kPsk, &psk);
  psk.SetSquelchSwitch(&rxBlocks.IsSquelch);
  modes.SetTransmitter(TxFamily::kPsk, &pskTx);
  synth.SetPskShaper(&pskShaper);
  modes.SetTransmitter(TxFamily::kAmtorFec, &amtorFecTx);
  modes.SetReceiver(RxFamily::kMfsk, &mfsk);
  modes.SetTransmitter(TxFamily::kMfsk, &mfskPump);
  modes.SetReceiver(RxFamily::kPacket, &ax25);
  modes.SetTransmitter(TxFamily::kPacket, &packetTx);
  modes.SetReceiver(RxFamily::kPs2x5, &ps2x5);
  modes.SetTransmitter(TxFamily::kPs2x5, &ps2x5Pump);
  modes.SetReceiver(RxFamily::kPs33x5, &ps33x5);
  modes.SetTransmitter(TxFamily::kPs33x5, &ps33x5Pump);
  rxBlocks.SetAfc(&freq);
  freq.SetPskFrequencyError(&psk.FrequencyError);
  packetAccess.SetAfc(&freq);
}

void TEngine::Start() {
  dtmf.Reset();
  mfsk.SetMode(false);
  mfskTx.SetMode(false);
  rtty.Start();
  ps2x5.Start();
  ps2x5Tx.SetSpeed(25.0);
  ps33x5.Start();
  ps33x5Tx.SetSpeed(4, 1500.0, rates.OutSamplingFreq);
  psk.Start();
  amtorFec.Start();
  amtorArq.Start();
  ax25.Start();
  pactor.Start();
}

void TEngine::Shutdown() {
  ps2x5.EndMessage(false);
  ps33x5.EndMessage(false);
}

void TEngine::DisplayPauseTick(bool windowActive) {
  // The counter stops at 0. An inactive window ends any pause at once, whatever ticks remain.
  if (display.DisplayPause != 0) --display.DisplayPause;
  if (!windowActive) display.DisplayPause = 0;
}

int TEngine::SetZoom(int zoom) {
  params.Zoom = ValidZoom(zoom);
  return params.Zoom;
}

bool TEngine::DragSpectrum(int& startX, int x) {
  const bool moved = DragSpectrumCentre(params, startX, x);
  if (moved) display.FrequencyScaleChanged = 1;
  return moved;
}

TEngine::AfcDeviationHz TEngine::SetAfcDeviation(int32_t localHz, int32_t globalHz) {
  // A negative value becomes 0 and one above the maximum becomes that maximum; the pair returned
  // is read back from freq.
  freq.LocalDeviationHz = std::clamp(localHz, 0, TFrequencyControl::kMaxLocalDeviationHz);
  freq.GlobalDeviationHz = std::clamp(globalHz, 0, TFrequencyControl::kMaxGlobalDeviationHz);
  return AfcDeviation();
}

bool TEngine::SetReverse(bool on) {
  params.Reverse = on ? 1 : 0;
  return params.Reverse != 0;
}

double TEngine::SetInputRate(double cardRate) {
  // If the resampler refuses the card rate, it is set up from kRxRate to kRxRate and that nominal
  // rate is reported instead.
  if (rxBlocks.InputResampler.Setup(cardRate, kRxRate)) {
    rates.SamplingFreq = cardRate;
  } else {
    rxBlocks.InputResampler.Setup(kRxRate, kRxRate);
    rates.SamplingFreq = kRxRate;
  }
  return rates.SamplingFreq;
}

double TEngine::SetOutputRate(double rate) {
  rates.OutSamplingFreq = rate;
  // The given rate is stored unchanged, while the returned rate comes from UsableTxRate and may
  // differ from it.
  return UsableTxRate(rate);
}

void TEngine::ClearLevels() {
  levels.Levels.fill(0.0);
  levels.LevelRingFresh = 0;
}

void TEngine::SetExtendedBaudot(bool on) {
  tx.ExtendedBaudot = on;
  baudot.ExtendedBaudot = on ? 1 : 0;
  // Without the third register a code set's third shift means nothing.
  if (!on) baudot.ResetThird();
}

void TEngine::ForceBaudotCase(bool figures) {
  if (figures) {
    // Figures also drops the receiver out of the third register; letters leaves BaudotThird as it
    // was.
    baudot.BaudotShift = kBaudotFiguresOffset;
    baudot.BaudotThird = 0;
  } else {
    baudot.BaudotShift = 0;
  }
}

}  // namespace vestrel
