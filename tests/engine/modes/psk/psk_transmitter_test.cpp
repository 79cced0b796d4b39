#include "engine/modes/psk/psk_transmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/harness/tx_setup.h"
#include "engine/engine.h"
#include "engine/frequency_unit.h"
#include "engine/modes/psk/cw_ident.h"
#include "support/fake_engine_window.h"
#include "support/fake_rx_sink.h"
#include "support/fake_tx_links.h"

namespace vestrel {
namespace {

// Records the bits and symbols handed to the PSK shaper; writes `len` samples per call.
class RecordingShaper : public PskTxShaper {
 public:
  double SetPskRate(int) override { return 31.25; }
  uint32_t PskTxSymbol(int symbol, int16_t* out, uint32_t&) override { return Emit('s', symbol, out); }
  uint32_t PskTxCarrier(int bit, int16_t* out, uint32_t&) override { return Emit('b', bit, out); }
  uint32_t PskTxQpskBit(int bit, int16_t* out, uint32_t&) override { return Emit('q', bit, out); }
  uint32_t PskSymbolLen() const override { return len; }
  uint32_t Emit(char kind, int value, int16_t* out) {
    calls.emplace_back(kind, value);
    for (uint32_t i = 0; i < len; ++i) out[i] = 1;
    return len;
  }
  uint32_t len = 353;
  std::vector<std::pair<char, int>> calls;
};

// A PSK transmitter of its own on a recording shaper, in an engine's transmit frame.
struct RecordedTransmitter {
  std::vector<int16_t> Buffer() const { return std::vector<int16_t>(engine.synth.MaxSymbolSamples()); }
  test::FakeEngineWindow window;
  test::FakeRxSink sink;
  TEngine engine{window, sink};
  RecordingShaper shaper;
  TPskTransmitter tx{engine.txPump, shaper};
};

TEST(PskTransmitter, CharactersHandTheirVaricodeBitsToTheShaper) {
  RecordedTransmitter r;
  std::vector<int16_t> out = r.Buffer();
  uint32_t phase = 0;
  // 'e' is 11: the separator 00 then 1 1; trailing zeros of the entry are not sent.
  EXPECT_EQ(r.tx.SynthBpskChar('e', out.data(), phase), 4 * 353u);
  // An idle code is four BPSK zeros (four reversals) or six QPSK zeros.
  EXPECT_EQ(r.tx.SynthBpskChar(-1, out.data(), phase), 4 * 353u);
  EXPECT_EQ(r.tx.SynthQpskChar(-1, out.data(), phase), 6 * 353u);
  const std::vector<std::pair<char, int>> expected = {{'b', 0}, {'b', 0}, {'b', 1}, {'b', 1}, {'b', 0},
                                                      {'b', 0}, {'b', 0}, {'b', 0}, {'q', 0}, {'q', 0},
                                                      {'q', 0}, {'q', 0}, {'q', 0}, {'q', 0}};
  EXPECT_EQ(r.shaper.calls, expected);
}

TEST(PskTransmitter, Qpsk31FramesThroughTheShaper) {
  RecordedTransmitter r;
  std::vector<int16_t> out = r.Buffer();
  uint32_t phase = 0;
  r.engine.params.Mode = kModeQpsk31;
  EXPECT_EQ(r.tx.WritePreamble(out.data(), phase), 3600u + 17 * 353u);
  for (int i = 0; i < 3600; ++i) ASSERT_EQ(out[i], 0);
  EXPECT_EQ(r.tx.WriteTail(out.data(), phase), 17 * 353u);
  ASSERT_EQ(r.shaper.calls.size(), 34u);
  EXPECT_EQ(r.shaper.calls.front(), std::make_pair('s', 5));
  EXPECT_EQ(r.shaper.calls.back(), std::make_pair('s', 4));
  for (size_t i = 1; i < 33; ++i) EXPECT_EQ(r.shaper.calls[i], std::make_pair('q', 0)) << i;
}

// The other PSK modes open with a quarter-sine rise and close with a quarter-cosine fall of the
// lower tone, reversed or not, and hand the shaper nothing.
TEST(PskTransmitter, TheOtherModesFrameOnTheLowerTone) {
  for (int32_t mode : {kModeBpsk31, kModeQpsk63, kModeBpsk125}) {
    for (int reverse : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " reverse " << reverse);
      RecordedTransmitter r;
      TModemParams& p = r.engine.params;
      p.Mode = mode;
      p.Reverse = reverse;
      p.TxTone[0] = 3000;
      p.TxTone[1] = 3500;
      const SineTable& sine = r.engine.sine;
      std::vector<int16_t> out = r.Buffer();
      uint32_t phase = 0;
      ASSERT_EQ(r.tx.WritePreamble(out.data(), phase), 3600u + 512u);
      for (int i = 0; i < 3600; ++i) ASSERT_EQ(out[i], 0);
      uint32_t ref = 0;
      for (int i = 0; i < 512; ++i) {
        ref = (ref + 3000u) & SineTable::kMask;
        ASSERT_EQ(out[3600 + i], sine.Sin(ref) * sine.Sin(16 * i) / 32000) << i;
      }
      ASSERT_EQ(r.tx.WriteTail(out.data(), phase), 2012u);
      for (int i = 0; i < 2012; ++i) {
        ref = (ref + 3000u) & SineTable::kMask;
        const int envelope = i < 1500 ? 32000 : sine.Sin(8192 + 16 * (i - 1500));
        ASSERT_EQ(out[i], sine.Sin(ref) * envelope / 32000) << i;
      }
      EXPECT_EQ(phase, ref);
      EXPECT_TRUE(r.shaper.calls.empty());
    }
  }
}

// A transmitting engine with every fake connected.
struct Transmitter {
  Transmitter() {
    engine->txPump.Connect(links.Links());
    links.sound.OpenSoundOutput();
  }
  // Plays buffer after buffer to the end of the transmission; the samples, or none if it never
  // ends.
  std::vector<int16_t> PlayToEnd() {
    engine->txPump.PumpTxAudio();
    while (engine->tx.TxState != 0) {
      if (!links.sound.Complete() || links.sound.completed > 100000) return {};
      engine->txPump.PumpTxAudio();
    }
    return links.sound.Stream();
  }
  test::FakeEngineWindow window;
  test::FakeRxSink sink;
  std::unique_ptr<TEngine> engine = std::make_unique<TEngine>(window, sink);
  test::FakeTxLinks links{engine->txBuffers};
};

// A PSK mode switch sets both sides to the mode's rate: the receiver's timing and BPSK or QPSK,
// its oscillator on the lower receive tone, and the shaper's symbol length at the output rate.
TEST(PskTransmitter, ModeSwitchSetsReceiverAndShaperRates) {
  test::FakeEngineWindow window;
  test::FakeRxSink sink;
  TEngine engine(window, sink);
  engine.rates.OutSamplingFreq = 48000.0;
  engine.Start();
  struct Case {
    int32_t mode;
    int code;
    double baud;
    bool qpsk;
  };
  const Case cases[] = {{kModeBpsk31, 31, 31.25, false},
                        {kModeQpsk31, 31, 31.25, true},
                        {kModeBpsk63, 63, 62.5, false},
                        {kModeBpsk125, 125, 125.0, false},
                        {kModeQpsk63, 63, 62.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    engine.modeSwitch.SetMode(kModeRtty);
    engine.modeSwitch.SetMode(c.mode);
    EXPECT_EQ(engine.psk.RateCode(), c.code);
    EXPECT_EQ(engine.psk.Quadrature, c.qpsk);
    EXPECT_EQ(engine.psk.Step(), engine.params.RxTone[0]);
    EXPECT_EQ(engine.pskShaper.PskTxBaud, c.baud);
    EXPECT_DOUBLE_EQ(engine.pskShaper.PskCarrierLen, 48000.0 / c.baud);
    EXPECT_EQ(window.panels[9], " ");  // DCD blank after the new rate
  }
  // Another family's row is refused and changes nothing.
  EXPECT_FALSE(engine.pskTx.SelectMode(ModeRowOf(kModeRtty)));
  EXPECT_EQ(engine.pskShaper.PskTxBaud, 62.5);
  EXPECT_FALSE(engine.psk.SelectMode(ModeRowOf(kModeMfsk16)));
  EXPECT_EQ(engine.psk.RateCode(), 63);
}

// The text, then the CW identification as the macro queues it while transmitting: the carrier
// stopped, the Morse characters, the end.
void QueueTextAndCw(TEngine& engine, const std::string& text, const std::string& cw) {
  test::StartTransmission(engine, text, false);
  engine.TxQueue.PostTxSymbol(kTxLtrs);
  engine.TxQueue.PostTxSymbol(kTxStopCarrier);
  for (char c : cw) SendMorseChar(engine.TxQueue, static_cast<uint8_t>(c));
  engine.TxQueue.PostTxSymbol(kTxEnd);
}

// BPSK31 and QPSK31 with a CW identification, synthesised for cards at 22050 and 48000
// samples/s: every symbol is shaped over its whole length (705.6 and 1536 samples; the shaping
// arrays of 512 entries would be overrun there, AddressSanitizer watches), and a receiving
// engine whose card runs at the same rate reads the text back through its input converter.
TEST(PskTransmitter, HighOutputRatesWithCwIdentification) {
  const std::string text = "the quick brown fox 0123456789";
  for (double rate : {22050.0, 48000.0}) {
    for (int32_t mode : {kModeBpsk31, kModeQpsk31}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << rate);
      Transmitter tx;
      tx.engine->rates.OutSamplingFreq = rate;
      SetTxModeForHarness(*tx.engine, mode, 45, 1500, 170, false);
      QueueTextAndCw(*tx.engine, text, "DE VESTREL");
      const std::vector<int16_t> sent = tx.PlayToEnd();
      ASSERT_FALSE(sent.empty());

      test::FakeEngineWindow window;
      test::FakeRxSink sink;
      TEngine rx(window, sink);
      rx.Start();
      ASSERT_TRUE(rx.rxBlocks.InputResampler.Setup(rate, 11025.0));
      rx.params.RxTone[0] = rx.params.RxTone[1] = HzToUnits(1500.0);
      rx.modeSwitch.SetMode(mode);
      rx.rxBlocks.PushCaptured(std::span<const int16_t>(sent));
      rx.rxBlocks.PushCaptured(std::span<const int16_t>(std::vector<int16_t>(static_cast<size_t>(rate), 0)));
      EXPECT_NE(sink.text.find(text), std::string::npos) << sink.text;
    }
  }
}

// The CW elements through the pump, as half-symbol stretches at 31.25 Bd: a dit is one symbol
// of full carrier between two half-symbol ramps, a dah four, each followed by a symbol and a
// half of silence; the gap after a character is four silent symbols, a space two gaps, eight.
TEST(PskTransmitter, CwElementsAreKeyedCarrierOfTheSymbolLength) {
  Transmitter tx;
  TEngine& e = *tx.engine;
  SetTxModeForHarness(e, kModeBpsk31, 45, 1000, 170, false);
  e.tx.TxState = 3;          // running, past the preamble
  e.params.TxLineState = 2;  // the carrier stopped for CW
  for (char c : std::string("ET ")) SendMorseChar(e.TxQueue, static_cast<uint8_t>(c));
  e.TxQueue.PostTxSymbol(kTxEnd);
  const std::vector<int16_t> s = tx.PlayToEnd();
  ASSERT_FALSE(s.empty());
  // Each half symbol (176.4 samples) by its rms: 0 silent, R a ramp, F full carrier (0.7 in I
  // and Q: 31678 peak, 22400 rms).
  std::string halves;
  const double half = 11025.0 / 31.25 / 2;
  const int count = 8 + 8 + 14 + 8 + 16;
  for (int k = 0; k < count; ++k) {
    const size_t from = static_cast<size_t>(std::ceil(k * half)) + 4;
    const size_t to = static_cast<size_t>((k + 1) * half) - 4;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    const double rms = std::sqrt(sum / static_cast<double>(to - from));
    halves.push_back(rms < 500 ? '0' : rms > 21000 ? 'F' : rms > 8000 ? 'R' : '?');
  }
  EXPECT_EQ(halves,
            std::string("0RFFR000") + "00000000" + "0RFFFFFFFFR000" + "00000000" + "0000000000000000");
}

}  // namespace
}  // namespace vestrel
