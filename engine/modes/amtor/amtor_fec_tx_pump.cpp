/*
 * Produces the AMTOR FEC transmit stream one symbol per NextSymbol call: Choose picks the next
 * symbol (the start-up phasing, a pending insert, queued text or a control code, or the closing
 * idle), and SynthPair writes its samples. Each character goes out as a pair, its CCIR 476 code
 * followed by the code sent two characters earlier, taken from the four-entry History ring. A
 * small insert buffer holds runs of filler that go out ahead of the queue.
 */
#include "engine/modes/amtor/amtor_fec_tx_pump.h"

#include "engine/codes/baudot.h"
#include "engine/tx_audio_pump.h"

namespace vestrel {

namespace {
constexpr uint8_t kCodePhasing = 0x33;  // sent as DX while phasing
constexpr uint8_t kCodeIdle = 0x78;     // its repetition, and the idle signal
}  // namespace

bool TAmtorFecTxPump::WantsBuffer() const {
  const TTxState& tx = frame_.Tx();
  // Buffers are wanted while transmitting with TxEnding 0 or 1; EndTail sets 3 once the end mark
  // is written.
  return tx.TxState != 0 && tx.TxEnding < 2;
}

// The inserts are the pump's own filler (phasing, the closing idle), not text waiting: only the
// symbol queue counts, so an idle link keeps 4 buffers ahead of the air like every mode.
bool TAmtorFecTxPump::QueueIdle() const {
  return frame_.Queue().Empty();
}

void TAmtorFecTxPump::Insert(TxSymbol symbol, int times) {
  // Once every insert is taken the buffer restarts at 0; inserts past kInsertCapacity are dropped.
  if (insertPos_ == insertCount_) insertPos_ = insertCount_ = 0;
  for (int i = 0; i < times && insertCount_ < kInsertCapacity; ++i) inserts_[insertCount_++] = symbol;
}

TxSymbol TAmtorFecTxPump::TakeInsert() {
  const TxSymbol s = inserts_[insertPos_++];
  // Clearing on drain lets the next Insert refill from the start.
  if (insertPos_ == insertCount_) insertPos_ = insertCount_ = 0;
  return s;
}

TxSymbol TAmtorFecTxPump::Choose() {
  TTxState& tx = frame_.Tx();
  TModemParams& params = frame_.Params();
  TxSymbolQueue& queue = frame_.Queue();
  // TxState 1 is a fresh start: the history is filled with idle so the first repeats are idle
  // codes, and the state becomes 3. A pending CW id stops the line with silence instead of the
  // phasing.
  if (tx.TxState == 1) {
    History.fill(kCodeIdle);
    HistoryIndex = 0;
    LineEndCount = 0;
    insertPos_ = insertCount_ = 0;
    frame_.IdleCount = 0;
    frame_.Shift = TTxAudioPump::kShiftUnknown;
    frame_.Third = false;
    frame_.Synth().ResetAmtorAccumulator();
    tx.TxState = 3;
    if (params.TxLineState != 0) {
      params.TxLineState = 2;
      return kTxSilence;
    }
    // The phasing run, CR, LF and LTRS follow the preamble.
    Insert(kTxPhasing, kPhasingRun);
    Insert(13);
    Insert(10);
    Insert(kTxLtrs);
    return kTxPreamble;
  }
  if (insertPos_ < insertCount_) return TakeInsert();

  if (tx.TxPaused || queue.Empty()) {
    if (!tx.RxAtFreeBuffer || tx.TxPaused) {
      frame_.Shift = TTxAudioPump::kShiftLetters;
      frame_.Third = false;
    } else if (frame_.Links().text == nullptr || frame_.Links().text->InputAllSent()) {
      // The third empty call in a row with all text sent ends the link: counts 1 and 2 keep
      // phasing, 3 sends five idle-beta codes and the end mark.
      if (++frame_.IdleCount > 2) {
        frame_.IdleCount = 0;
        tx.TxEnding = 1;
        frame_.Shift = TTxAudioPump::kShiftUnknown;
        Insert(kTxIdleBeta, 5);
        Insert(kTxAmtorEnd);
        return kTxIdleBeta;
      }
    } else {
      frame_.IdleCount = 0;
    }
    Insert(kTxPhasing, kPhasingRun);
    return TakeInsert();
  }
  frame_.IdleCount = 0;

  const TxSymbol head = queue.Head();
  // LineEndCount counts characters since the last phasing code, so an overlong line gets a phasing
  // run before its CR.
  if (head == 13 && LineEndCount > kLineLength) {
    frame_.Shift = TTxAudioPump::kShiftLetters;
    frame_.Third = false;
    Insert(kTxPhasing, kPhasingRun);
    return kTxLtrs;  // the CR stays queued behind the phasing run
  }
  if (head < 0) {
    queue.Pop();
    switch (head) {
      case kTxStopCarrier:
        // With the line already stopped for CW (state 2) the mark goes out at once, otherwise
        // after five idle-beta codes.
        if (params.TxLineState == 2) return kTxAmtorStop;
        Insert(kTxIdleBeta, 5);
        Insert(kTxAmtorStop);
        return TakeInsert();
      case kTxEnd:
        tx.TxEnding = 1;
        if (params.TxLineState == 2) return kTxAmtorEnd;
        Insert(kTxIdleBeta, 5);
        Insert(kTxAmtorEnd);
        return TakeInsert();
      default:
        return frame_.TakeControl(head);
    }
  }
  // A needed LTRS or FIGS goes out first while the character stays queued.
  if (const TxSymbol shift = frame_.RegisterShiftFor(head)) return shift;
  queue.Pop();
  return head;
}

uint32_t TAmtorFecTxPump::SynthPair(TxSymbol code, int16_t* out, int32_t& endMark) {
  TToneSynth& synth = frame_.Synth();
  TModemParams& params = frame_.Params();
  uint32_t& phase = frame_.Phase;
  switch (code) {
    case kTxPreamble:
      return params.TxLineState != 0 ? synth.WriteTxSilence(out, phase) : synth.WriteTxPreamble(out, phase);
    case kTxSilence:
      return synth.WriteTxSilence(out, phase);
    case kTxAmtorStop:
      return frame_.StopCarrier(out, synth);
    case kTxAmtorEnd:
      frame_.Tx().TxEnding = 3;
      endMark = kTxAmtorEnd;
      return frame_.EndTail(out, synth);
    case kTxLineReset:
      params.TxLineState = 0;
      return synth.WriteTxSilence(out, phase);
    case kTxCwDit:
    case kTxCwGap:
      return frame_.SynthCwElement(code, 0, out);
    case kTxCwDah:
      return frame_.SynthCwElement(code, 5, out);
    case kTxSteadyMark:
      return synth.SynthSteadyMark(out, phase);
    default:
      break;
  }
  // While stopped for CW, shift codes become silence and stay out of the history.
  if (params.TxLineState == 2 && (code == kTxLtrs || code == kTxFigs || code == kTxThird)) {
    return synth.WriteTxSilence(out, phase);
  }
  const int dx = BaudotToCcir476(code, params.BaudotCodeSet);
  // Example: HistoryIndex 1 becomes 2, the code is stored at 2 and the repeat read from 0, written
  // two characters before.
  HistoryIndex = (HistoryIndex + 1) & 3;
  if (dx == kCodePhasing) {
    History[HistoryIndex] = kCodeIdle;
    LineEndCount = 0;
  } else {
    History[HistoryIndex] = static_cast<uint8_t>(dx);
    ++LineEndCount;
  }
  const int rx = History[(HistoryIndex + 2) & 3];
  const uint32_t n = synth.SynthAmtorChar(dx, out, phase);
  return n + synth.SynthAmtorChar(rx, out + n, phase);
}

uint32_t TAmtorFecTxPump::NextSymbol(int16_t* out, std::string& text, int32_t& endMark) {
  const TxSymbol symbol = Choose();
  // Only positive symbols are echoed to the text.
  if (symbol > 0) text.push_back(static_cast<char>(symbol));
  return SynthPair(symbol, out, endMark);
}

}  // namespace vestrel
