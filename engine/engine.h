#pragma once
#include "engine/codes/baudot.h"
#include "engine/display_flags.h"
#include "engine/engine_window.h"
#include "engine/frequency_control.h"
#include "engine/level_ring.h"
#include "engine/mode_registry.h"
#include "engine/mode_switch.h"
#include "engine/modem_params.h"
#include "engine/modes/amtor/amtor_fec_tx_pump.h"
#include "engine/modes/amtor/arq_decoder.h"
#include "engine/modes/amtor/fec_decoder.h"
#include "engine/modes/dtmf/dtmf_decoder.h"
#include "engine/modes/mfsk/mfsk_decoder.h"
#include "engine/modes/mfsk/mfsk_transmitter.h"
#include "engine/modes/mfsk/mfsk_tx_pump.h"
#include "engine/modes/packet/ax25_decoder.h"
#include "engine/modes/packet/buf_fifo.h"
#include "engine/modes/packet/packet_channel.h"
#include "engine/modes/packet/packet_channel_access.h"
#include "engine/modes/packet/packet_frame_output.h"
#include "engine/modes/packet/packet_tx_pump.h"
#include "engine/modes/pactor/pactor_fec_decoder.h"
#include "engine/modes/ps2x5/block_capture_file.h"
#include "engine/modes/ps2x5/fsk2x5_decoder.h"
#include "engine/modes/ps2x5/fsk2x5_transmitter.h"
#include "engine/modes/ps33x5/fsk33x5_transmitter.h"
#include "engine/modes/ps33x5/ifsk33_decoder.h"
#include "engine/modes/psk/psk_decoder.h"
#include "engine/modes/psk/psk_transmitter.h"
#include "engine/modes/psk/psk_tx_shaper.h"
#include "engine/modes/rtty/rtty_decoder.h"
#include "engine/modes/rtty/rtty_transmitter.h"
#include "engine/rx_block_processor.h"
#include "engine/rx_text_sink.h"
#include "engine/sample_rates.h"
#include "engine/sine_table.h"
#include "engine/tone_synth.h"
#include "engine/tx_audio_buffers.h"
#include "engine/tx_audio_pump.h"
#include "engine/tx_state.h"
#include "engine/tx_symbol_queue.h"

namespace vestrel {

// The composition root of the engine: the one instance of every engine object. The main window
// owns one TEngine; each test builds its own, or builds any single object alone from the few
// things it takes. Each object is handed only what it uses and only stores references, so the
// order of the members below does not matter; the receivers and transmitters are registered
// for their families in the constructor, once every member exists. Nothing of it is global.
class TEngine {
 public:
  TEngine(EngineWindow& window, RxTextSink& rxSink);
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // Starts every object that has a start, in the start order (at the engine start, before the
  // loaded speed, shift and mode are applied).
  void Start();
  // The engine's part of the program's shutdown: open block-mode messages end (their reports
  // printed, their files moved to their final names).
  void Shutdown();
  // The AMTOR-FEC decoder's fast sync (the Mode menu's "Fast Sync", setting DoFastSync): it
  // finds the character phase on any five valid characters instead of the phasing signals.
  // The decoder reads it at its next block.
  void SetAmtorFastSync(bool on) { amtorFec.AmtorFastSync = on ? 1 : 0; }
  bool AmtorFastSync() const { return amtorFec.AmtorFastSync != 0; }

  // The window changes the engine through the calls below, never by writing its members; each
  // returns what it applied where the engine clamps or normalises what it is given.

  // The mode record as the settings file gives it, before the engine starts (no device thread
  // reads it yet).
  void SetModemParams(const TModemParams& p) { params = p; }

  // The displays: a pause in 100 ms ticks (menus and dialogs), and its end.
  void PauseDisplays(int ticks) { display.DisplayPause = ticks; }
  void ResumeDisplays() { display.DisplayPause = 0; }
  // One 100 ms tick of the pause; it ends at once while the window is not the active one.
  void DisplayPauseTick(bool windowActive);
  // The spectrum zoom, 1..5 (ValidZoom); returns the zoom applied.
  int SetZoom(int zoom);
  // A drag of the spectrum from startX to x (DragSpectrumCentre): when the centre moved, the
  // frequency scale is marked for a redraw. True when it moved.
  bool DragSpectrum(int& startX, int x);
  // The spectrum display has laid out the scale the last change asked for.
  void FrequencyScaleRedrawn() { display.FrequencyScaleChanged = 0; }

  // Tuning: the AFC deviation limits in Hz, each clamped to 0..its up-down's maximum; returns
  // the pair applied.
  struct AfcDeviationHz {
    int32_t local = 0;
    int32_t global = 0;
    bool operator==(const AfcDeviationHz&) const = default;
  };
  AfcDeviationHz SetAfcDeviation(int32_t localHz, int32_t globalHz);
  AfcDeviationHz AfcDeviation() const { return {freq.LocalDeviationHz, freq.GlobalDeviationHz}; }
  // The "A&FC", "TxAFC" and "SQL" buttons and the setting "AfcAtClick".
  void SetAfc(bool on) { rxBlocks.AfcOn = on ? 1 : 0; }
  void SetTxAfc(bool on) { freq.TxAfc = on ? 1 : 0; }
  void SetSquelch(bool on) { rxBlocks.IsSquelch = on ? 1 : 0; }
  void SetAfcAtClick(bool on) { freq.AfcAtClick = on ? 1 : 0; }
  // The "Reverse" button: mark and space swapped. Returns the state applied.
  bool SetReverse(bool on);

  // The calibrated card rates. The capture rate is the one the input converter takes to
  // 11025 samples/s; one it refuses gives way to the nominal rate. Returns the rate applied.
  double SetInputRate(double cardRate);
  // The output rate is kept as given; returns the rate the transmit tones are synthesised at
  // (UsableTxRate: the nominal one for anything that is no sample rate).
  double SetOutputRate(double rate);

  // The demodulator levels of the tuning displays: the whole ring cleared, or only the mark
  // that new levels have come since the oscillogram last read them.
  void ClearLevels();
  void LevelsShown() { levels.LevelRingFresh = 0; }

  // While one lives, the sound devices are being switched: no pump runs and no playback
  // message is posted.
  class SoundDeviceSwitch {
   public:
    explicit SoundDeviceSwitch(TEngine& engine) : tx_(engine.tx) { tx_.SoundDevicesBusy = true; }
    ~SoundDeviceSwitch() { tx_.SoundDevicesBusy = false; }
    SoundDeviceSwitch(const SoundDeviceSwitch&) = delete;
    SoundDeviceSwitch& operator=(const SoundDeviceSwitch&) = delete;

   private:
    TTxState& tx_;
  };
  // The program is closing: the device threads stop feeding the engine.
  void SetClosing() { tx.EngineClosing = true; }

  // Transmit settings (keys of the settings file) and the CW line state of TModemParams.
  void SetDuplex(bool on) { tx.UseDuplex = on; }
  void SetNoDittle(bool on) { tx.NoDittle = on; }
  void SetRxAtFreeBuffer(bool on) { tx.RxAtFreeBuffer = on; }
  void SetUseTxD(bool on) { tx.UseTxD = on; }
  void SetOutputCardChannel(int32_t channel) { tx.OutputCardChannel = channel; }
  void SetTxLineState(int32_t state) { params.TxLineState = state; }

  // Baudot: the code set (0..3); the receiver's and transmitter's options; the receive
  // register forced to figures (out of the third register) or to letters.
  void SetBaudotCodeSet(int32_t codeSet) { params.BaudotCodeSet = codeSet; }
  void SetUnshiftOnSpace(bool on) { baudot.UnshiftOnSpace = on ? 1 : 0; }
  // Both sides; switched off, the receiver also leaves the third register.
  void SetExtendedBaudot(bool on);
  void ForceBaudotCase(bool figures);

  // Received packet frames out as KISS ("AX25"), and the block modes' message files: whether
  // they are kept ("SavePs2x5") and the clock that names them.
  void SetKissOutput(bool on) { packetOutput.IsKISS = on; }
  void SetSaveBlockMessages(bool on) { blockCapture.save = on; }
  void SetBlockMessageClock(Clock* clock) { blockCapture.clock = clock; }

  // The logger's mode report: on every mode switch ("WhenChanged"), and the names it uses.
  void SetReportModeWhenChanged(bool on) { modeSwitch.ReportModeWhenChanged = on; }
  void SetModeReportNames(const std::array<std::string, kModeCount>& names) {
    modeSwitch.ModeReportNames = names;
  }

  EngineWindow& window;
  RxTextSink& rxSink;

  // Shared state.
  const SineTable sine;
  TModemParams params;
  TSampleRates rates;
  TDisplayFlags display;
  LevelRing levels;  // written at params.LevelRingIndex
  TTxState tx;

  // Which object runs each receiver and transmitter family.
  ModeRegistry modes;

  // The receive spine and the mode, speed and shift switches.
  TRxBlockProcessor rxBlocks{params, window, modes};
  ModeSwitch modeSwitch{params, window, modes, rates, display};
  // Tuning by click, step and frequency, and the AFC the block processor runs.
  TFrequencyControl freq{params, rxBlocks, modes, rates, tx};

  // The transmit side: the symbol and echo queues, the playback buffers, the synthesisers, the
  // pump that joins them (its buffer frame), and the AMTOR FEC transmitter in it.
  TxSymbolQueue TxQueue{window};
  SentEchoQueue SentEcho{window};
  TxAudioBuffers txBuffers;
  TToneSynth synth{sine, params};
  TTxAudioPump txPump{tx, TxQueue, SentEcho, txBuffers, params, synth, window, modes};
  TAmtorFecTxPump amtorFecTx{txPump};

  // Received Baudot codes to text (registers, UnshiftOnSpace, ExtendedBaudot), and the
  // start-stop decoder and transmitter of RTTY, ASCII-7 and ASCII-8.
  TBaudotDecoder baudot{params, rxSink};
  TRttyDecoder rtty{sine, params, window, baudot, levels, params.LevelRingIndex};
  TRttyTransmitter rttyTx{txPump};

  // BPSK31/63/125 and QPSK31/63: the receiver; the shaper on the lower transmit tone, which
  // also keys the CW elements of every mode; the transmitter, which sets the shaper's rate.
  TPskDecoder psk{sine, params, window, rxSink, levels, params.LevelRingIndex};
  TPskTxShaper pskShaper{sine, params, rates};
  TPskTransmitter pskTx{txPump, pskShaper};

  // MFSK16 and MFSK8: the receiver, the transmitter and its program in the transmit frame.
  TMfskDecoder mfsk{sine, params, window, rxSink, levels, params.LevelRingIndex};
  TMfskTransmitter mfskTx{sine, params, rates};
  TMfskTxPump mfskPump{txPump, mfskTx};

  // AX.25 packet: the transmit queue that the exchange channels fill with KISS frames, the
  // channel parameters and timing, the outputs of received frames (KISS and monitor lines),
  // the receiver, the transmitter and the channel access its slot timer ticks.
  BufFifo bufFifo;
  TPacketChannel packetChannel;
  TPacketFrameOutput packetOutput{rxSink};
  TAx25Decoder ax25{sine, window, packetOutput, levels, params.LevelRingIndex};
  TPacketTxPump packetTx{sine, params, tx, bufFifo, packetChannel};
  TPacketChannelAccess packetAccess{params, tx, bufFifo, packetChannel, ax25, txPump, window};

  // DTMF, which reads the squelch setting and the spectrum of the block processor itself.
  TDtmfDecoder dtmf{sine, rxBlocks, rxSink, &levels, &params.LevelRingIndex};

  // AMTOR FEC and the AMTOR ARQ monitor.
  TFecDecoder amtorFec{sine, params, window, baudot, rxSink, &levels, &params.LevelRingIndex};
  TArqDecoder amtorArq{sine, params, window, baudot, rxSink, &levels, &params.LevelRingIndex};

  // Both PACTOR-I FEC receivers, 100 and 200 Bd.
  TPactorReceiver pactor{sine, rxSink, &levels, &params.LevelRingIndex};

  // The block modes: where their received messages are kept; the PS2X5 and PS33X5 receivers,
  // modulators and transmit sources.
  BlockCaptureSettings blockCapture;
  TFsk2x5Decoder ps2x5{sine, window, rxSink, blockCapture, levels, params.LevelRingIndex};
  TFsk2x5Transmitter ps2x5Tx{sine, params, rates};
  TPs2x5TxPump ps2x5Pump{txPump, ps2x5Tx, ps2x5.Message()};
  TIfsk33Decoder ps33x5{params, window, rxSink, blockCapture, levels, params.LevelRingIndex};
  TFsk33x5Transmitter ps33x5Tx{sine, params};
  TPs33x5TxPump ps33x5Pump{txPump, ps33x5Tx, ps33x5.Message(), rates};
};

}  // namespace vestrel
