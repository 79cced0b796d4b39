/*
 * Runs transmit audio on the GUI thread. PumpTxAudio lets the text pump queue characters, then
 * recycles buffers the device has returned, echoing their text and ending the transmission at an
 * end mark. It then fills free buffers from the current mode's symbol source. Fill takes one
 * symbol at a time into scratch_; Place copies it into the buffer at FillIndex and keeps any
 * overflow in carry_ for the next buffer; WriteBuffer spreads the buffer to the output channel and
 * submits it. The pump is itself the source for receive-only modes and lends its register,
 * control, CW and tail helpers to the transmitters.
 */
#include "engine/tx_audio_pump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/codes/baudot.h"
#include "engine/mode_registry.h"

namespace vestrel {

int SpreadToOutputChannel(int16_t* samples, int count, int channel) {
  if (channel == 0) return count;
  if (channel != 1 && channel != 2) return 0;
  if (count <= 0) return 0;
  // From the end backwards, so every sample is read before its slot is overwritten.
  const int signal = channel == 1 ? 0 : 1;
  // With channel 2 and samples a, b: i = 1 writes b to slot 3 and 0 to slot 2, then i = 0 writes a
  // to slot 1 and 0 to slot 0, giving frames (0, a), (0, b).
  for (int i = count - 1; i >= 0; --i) {
    const int16_t s = samples[i];
    samples[2 * i + signal] = s;
    samples[2 * i + (1 - signal)] = 0;
  }
  return 2 * count;
}

TTxAudioPump::TTxAudioPump(TTxState& tx, TxSymbolQueue& queue, SentEchoQueue& echo, TxAudioBuffers& buffers,
                           TModemParams& params, TToneSynth& synth, EngineWindow& window,
                           const ModeRegistry& modes)
    : tx_(tx),
      queue_(queue),
      echo_(echo),
      buffers_(buffers),
      params_(params),
      synth_(synth),
      window_(window),
      modes_(modes) {}

TxSymbolSource* TTxAudioPump::SourceFor(const ModeRow& row) {
  // A receive-only mode has no source of its own: a transmission still running when the mode
  // changed to one ends through the character path, so its end mark comes back and keys off.
  if (row.transmitter == TxFamily::kNone) return this;
  return modes_.Transmitter(row.transmitter);
}

void TTxAudioPump::RunTextPump() {
  if (links_.text) links_.text->PumpTxText();
}

void TTxAudioPump::PumpTxAudio() {
  TTxState& tx = tx_;
  // busy_ makes a call that arrives while another is under way return at once; SoundDevicesBusy
  // does the same while EndTransmission swaps the devices.
  if (busy_ || tx.SoundDevicesBusy || tx.EngineClosing) return;
  if (links_.sound == nullptr) return;
  if (!links_.sound->OutputOpen()) {
    // Keyed without a playback device (its open failed, or it was closed under the
    // transmission): no buffer can come back to end it, so it ends here.
    if (tx.TxState != 0 || tx.TxActive) {
      busy_ = true;
      EndTransmission();
      busy_ = false;
    }
    return;
  }
  busy_ = true;
  RunTextPump();
  // Recycling belongs to the frame, whatever the mode: a returned end mark must key off even
  // when the current mode has no pump of its own.
  Recycle();
  // A receive-only mode gets the pump itself; a null transmitter from the registry means nothing
  // is filled this round.
  if (TxSymbolSource* source = SourceFor(ModeRowOf(params_.Mode))) Fill(*source);
  if (links_.text) links_.text->ShowSentChar();
  busy_ = false;
}

void TTxAudioPump::Recycle() {
  TxAudioBuffers& b = buffers_;
  // Completed counts buffers the device has returned; each pass takes one in ring order from
  // RecycleIndex.
  while (b.Completed.load() > 0) {
    TxAudioBuffer& buf = b.buffers[b.RecycleIndex];
    const std::string text = buf.text;
    const int32_t endMark = buf.endMark;
    b.Completed.fetch_sub(1);
    b.RecycleIndex = (b.RecycleIndex + 1) & TxAudioBuffers::kMask;
    for (char c : text) echo_.PostSentEcho(static_cast<uint8_t>(c));
    if (endMark != 0) EndTransmission();
  }
}

void TTxAudioPump::EndTransmission() {
  TTxState& tx = tx_;
  tx.TxActive = false;
  if (links_.ptt) links_.ptt->SetPtt(false);
  Phase = 0;
  carryPos_ = carryLen_ = 0;
  carryEndMark_ = 0;
  if (links_.text) links_.text->SetTxButton(false);
  tx.TxState = 0;
  tx.TxEnding = 0;
  tx.EndQueued = false;
  if (links_.logger) links_.logger->NotifyCommand(110);
  // While the output closes and the input reopens, PumpTxAudio returns at once; in duplex the
  // output stays open.
  tx.SoundDevicesBusy = true;
  if (!tx.UseDuplex) links_.sound->CloseSoundOutput();
  if (!links_.sound->InputOpen()) links_.sound->OpenSoundInput();
  tx.SoundDevicesBusy = false;
  window_.SetMenuEnabled("Mode", true);
}

uint32_t TTxAudioPump::DrainCarry(uint32_t bufferIndex, uint32_t limit) {
  if (carryLen_ == 0) return 0;
  TxAudioBuffer& buf = buffers_.buffers[bufferIndex];
  // Copies at most limit samples of the remainder to the buffer's start. With 2600 carried and a
  // limit of 2048, this buffer takes 2048; the next call copies the last 552 and, as the carry is
  // then empty, gets the carried end mark.
  const uint32_t n = std::min(carryLen_ - carryPos_, limit);
  std::memcpy(buf.samples.data(), carry_.data() + carryPos_, n * sizeof(int16_t));
  carryPos_ += n;
  if (carryPos_ == carryLen_) {
    carryPos_ = carryLen_ = 0;
    if (carryEndMark_ != 0) buf.endMark = carryEndMark_;
    carryEndMark_ = 0;
  }
  return n;
}

uint32_t TTxAudioPump::Place(uint32_t bufferIndex, uint32_t at, uint32_t limit, const int16_t* samples,
                             uint32_t n, int32_t endMark) {
  TxAudioBuffer& buf = buffers_.buffers[bufferIndex];
  const uint32_t fit = std::min(n, limit - at);
  std::memcpy(buf.samples.data() + at, samples, fit * sizeof(int16_t));
  if (fit == n) {
    if (endMark != 0) buf.endMark = endMark;
    return fit;
  }
  const uint32_t rest = n - fit;
  // With at 1900, limit 2048 and a 500-sample symbol, 148 fit and 352 are carried, and the end
  // mark waits for the buffer that takes them. Fill calls Place only with nothing carried, so no
  // remainder is overwritten.
  if (carry_.size() < rest) carry_.resize(rest);
  std::memcpy(carry_.data(), samples + fit, rest * sizeof(int16_t));
  carryPos_ = 0;
  carryLen_ = rest;
  carryEndMark_ = endMark;
  return fit;
}

bool TTxAudioPump::WriteBuffer(uint32_t bufferIndex, uint32_t count) {
  TxAudioBuffers& b = buffers_;
  TxAudioBuffer& buf = b.buffers[bufferIndex];
  // For channels 1 and 2 the length is twice count, which is why Fill halves the limit.
  buf.length = static_cast<uint32_t>(
      SpreadToOutputChannel(buf.samples.data(), static_cast<int>(count), tx_.OutputCardChannel));
  // Counted before the write, so a completion that arrives at once is never missed.
  b.InFlight.fetch_add(1);
  const int error = links_.sound->WriteOutput(bufferIndex);
  if (error == 0) {
    b.FillIndex = (b.FillIndex + 1) & TxAudioBuffers::kMask;
    return true;
  }
  // A failed write undoes the count and unkeys as EndTransmission does. It also closes the output
  // even in duplex, leaves the input closed and requests termination; false stops Fill.
  b.InFlight.fetch_sub(1);
  // Unkey before the message: the box may stand for minutes, and nothing will play.
  TTxState& tx = tx_;
  tx.TxActive = false;
  if (links_.ptt) links_.ptt->SetPtt(false);
  tx.TxState = 0;
  tx.TxEnding = 0;
  tx.EndQueued = false;
  Phase = 0;
  carryPos_ = carryLen_ = 0;
  carryEndMark_ = 0;
  links_.sound->CloseSoundOutput();
  char text[64];
  std::snprintf(text, sizeof text, "  Error in Out Write! (%d) %u", error, count);
  if (links_.fatal) {
    links_.fatal->ShowError(text, "Error");
    links_.fatal->RequestTerminate();
  }
  return false;
}

void TTxAudioPump::Fill(TxSymbolSource& source) {
  TxAudioBuffers& b = buffers_;
  // Both the source's symbols and the silence fallback are written to scratch_, so it holds the
  // larger bound.
  const uint32_t minScratch = std::max(synth_.MaxSymbolSamples(), source.MaxSymbolSamples());
  if (scratch_.size() < minScratch) scratch_.resize(minScratch);
  // A carried remainder keeps the loop going after the source stops wanting buffers, so an end
  // mark held in it still reaches the device.
  while (source.WantsBuffer() || carryLen_ > 0) {
    // At most 8 buffers outstanding, and at most 4 in flight once the source's queue is idle.
    if (b.Outstanding() > 7) break;
    if (source.QueueIdle() && b.InFlight.load() > 3) break;
    const uint32_t index = b.FillIndex;
    TxAudioBuffer& buf = b.buffers[index];
    buf.text.clear();
    buf.endMark = 0;
    const int channel = tx_.OutputCardChannel;
    const uint32_t limit =
        (channel == 1 || channel == 2) ? TxAudioBuffer::kCapacity / 2 : TxAudioBuffer::kCapacity;
    uint32_t count = DrainCarry(index, limit);
    // Nothing follows an end mark; a carried remainder completes its buffer on its own.
    while (count < kBufferTarget && carryLen_ == 0 && buf.endMark == 0) {
      int32_t endMark = 0;
      uint32_t n = source.NextSymbol(scratch_.data(), buf.text, endMark);
      // A count of 0 is sent as 2002 samples of silence; while the buffer is short, the text pump
      // runs after each symbol.
      if (n == 0) n = synth_.WriteTxSilence(scratch_.data(), Phase);
      window_.Post(WM_PUMP_TX);
      count += Place(index, count, limit, scratch_.data(), n, endMark);
      if (count < kBufferTarget) RunTextPump();
    }
    if (!WriteBuffer(index, count)) return;
  }
}

bool TTxAudioPump::WantsCharacters() const {
  return tx_.TxState != 0 && tx_.TxEnding == 0;
}

bool TTxAudioPump::WantsBuffer() const {
  return WantsCharacters();
}

bool TTxAudioPump::QueueIdle() const {
  return queue_.Empty();
}

TxSymbol TTxAudioPump::RegisterShiftFor(TxSymbol c) {
  const int32_t codeSet = params_.BaudotCodeSet;
  const bool letters = BaudotLettersClass(c, codeSet) != 0;
  const bool third = (tx_.ExtendedBaudot || codeSet == 3) && BaudotThirdClass(c, codeSet) != 0;
  const int32_t want = letters ? kShiftLetters : kShiftFigures;
  // LTRS and FIGS also leave the third register, so they come before a third shift.
  if (Shift != want || (Third && !third)) {
    Shift = want;
    Third = false;
    return letters ? kTxLtrs : kTxFigs;
  }
  if (third && !Third) {
    Third = true;
    return kTxThird;
  }
  return 0;
}

TxSymbol TTxAudioPump::TakeControl(TxSymbol code) {
  switch (code) {
    case kTxPausePoint:
      if (links_.text) links_.text->SetPause(true);
      Shift = kShiftLetters;
      Third = false;
      return kTxLtrs;
    case kTxLtrs:
      Shift = kShiftLetters;
      Third = false;
      return code;
    case kTxFigs:
      Shift = kShiftFigures;
      Third = false;
      return code;
    case kTxThird:
      Third = true;
      return code;
    case kTxPreamble:
      Shift = kShiftUnknown;
      return code;
    default:
      return code;
  }
}

TxSymbol TTxAudioPump::ChooseCharacter(int32_t& endMark, bool markIdle, bool registers) {
  TTxState& tx = tx_;
  TxSymbolQueue& queue = queue_;
  // Once SynthControl has moved TxState to 3, the preamble is no longer returned.
  if (tx.TxState == 1) {
    Shift = kShiftUnknown;
    return kTxPreamble;
  }
  if (tx.TxPaused || queue.Empty()) {
    TxSymbol idle = kTxLtrs;
    if (markIdle) {
      idle = kTxSteadyMark;
      Shift = kShiftUnknown;
    } else {
      Shift = kShiftLetters;
      Third = false;
    }
    if (tx.RxAtFreeBuffer && !tx.TxPaused) {
      if (links_.text == nullptr || links_.text->InputAllSent()) {
        // This counts only idle symbols sent with RxAtFreeBuffer set, while not paused and with
        // all input sent. Calls 1 to 3 return the idle code, and the 4th returns kTxEnd with
        // TxEnding set; unsent input resets the count.
        if (++IdleCount > 3) {
          IdleCount = 0;
          tx.TxEnding = 1;
          endMark = kTxEnd;
          return kTxEnd;
        }
      } else {
        IdleCount = 0;
      }
    }
    return idle;
  }
  IdleCount = 0;
  const TxSymbol head = queue.Head();
  if (head < 0) {
    queue.Pop();
    if (head == kTxEnd) {
      endMark = kTxEnd;
      tx.TxEnding = 1;
    }
    return TakeControl(head);
  }
  // Baudot's letters and figures registers.
  if (registers) {
    // A needed shift is returned without popping, so the same character is examined again on the
    // next call.
    if (const TxSymbol shift = RegisterShiftFor(head)) return shift;
  }
  queue.Pop();
  return head;
}

// A receive-only mode's path: its control codes as every character family's, no characters.
uint32_t TTxAudioPump::NextSymbol(int16_t* out, std::string& text, int32_t& endMark) {
  const TxSymbol symbol = ChooseCharacter(endMark, false, false);
  // Characters are echoed through text, but SynthControl writes nothing for them and leaves n at
  // 0, which Fill turns into silence.
  if (symbol > 0) text.push_back(static_cast<char>(symbol));
  uint32_t n = 0;
  SynthControl(symbol, synth_, out, n);
  return n;
}

uint32_t TTxAudioPump::SynthCwElement(TxSymbol code, int dahSymbols, int16_t* out) {
  PskTxShaper* psk = synth_.Shaper();
  if (psk == nullptr) return 0;
  uint32_t n = 0;
  // Counted in shaper symbols: a gap is four of code 4. A dit is one 5, one 0 and two 4s, 4 in
  // all; a dah with dahSymbols 4 is one 5, four 0s and two 4s, 7 in all.
  if (code == kTxCwGap) {
    for (int i = 0; i < 4; ++i) n += psk->PskTxSymbol(4, out + n, Phase);
    return n;
  }
  Phase = 0;
  const int carrier = code == kTxCwDah ? dahSymbols : 1;
  n += psk->PskTxSymbol(5, out + n, Phase);
  for (int i = 0; i < carrier; ++i) n += psk->PskTxSymbol(0, out + n, Phase);
  n += psk->PskTxSymbol(4, out + n, Phase);
  n += psk->PskTxSymbol(4, out + n, Phase);
  return n;
}

uint32_t TTxAudioPump::StopCarrier(int16_t* out, TxCarrierFrame& frame) {
  TModemParams& params = params_;
  const uint32_t n =
      params.TxLineState == 2 ? synth_.WriteTxSilence(out, Phase) : frame.WriteTail(out, Phase);
  params.TxLineState = 2;
  return n;
}

uint32_t TTxAudioPump::EndTail(int16_t* out, TxCarrierFrame& frame) {
  TModemParams& params = params_;
  if (params.TxLineState == 2) {
    // Back at 0, the next preamble opens the carrier again.
    params.TxLineState = 0;
    return synth_.WriteTxSilence(out, Phase);
  }
  return frame.WriteTail(out, Phase);
}

bool TTxAudioPump::SynthControl(TxSymbol symbol, TxCarrierFrame& frame, int16_t* out, uint32_t& n) {
  TToneSynth& synth = synth_;
  TModemParams& params = params_;
  switch (symbol) {
    case kTxSteadyMark:
      n = synth.SynthSteadyMark(out, Phase);
      return true;
    case kTxCwDit:
    case kTxCwGap:
      n = SynthCwElement(symbol, 0, out);
      return true;
    case kTxCwDah:
      n = SynthCwElement(symbol, 4, out);
      return true;
    case kTxStopCarrier:
      n = StopCarrier(out, frame);
      return true;
    case kTxPreamble:
      // With CW identification requested the carrier stays off: the stop before CW is then a
      // silence, not a tail out of nothing.
      if (params.TxLineState != 0) {
        n = synth.WriteTxSilence(out, Phase);
        params.TxLineState = 2;
      } else {
        n = frame.WritePreamble(out, Phase);
      }
      tx_.TxState = 3;
      return true;
    case kTxEnd:
      n = EndTail(out, frame);
      return true;
    case kTxLineReset:
      params.TxLineState = 0;
      n = synth.WriteTxSilence(out, Phase);
      return true;
    case kTxSilence:
      n = synth.WriteTxSilence(out, Phase);
      return true;
    default:
      break;
  }
  const bool shiftCode = symbol == kTxLtrs || symbol == kTxFigs || symbol == kTxThird;
  // Other control codes write nothing, and Fill sends silence.
  if (symbol < 0 && !shiftCode) {
    n = 0;
    return true;
  }
  // While the carrier is stopped, register shifts become silence rather than the family's tones.
  if (shiftCode && params.TxLineState == 2) {
    n = synth.WriteTxSilence(out, Phase);
    return true;
  }
  return false;
}

}  // namespace vestrel
