#include "engine/modes/rtty/rtty_transmitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench/harness/tx_setup.h"
#include "engine/codes/baudot.h"
#include "engine/engine.h"
#include "engine/frequency_unit.h"
#include "engine/mode_number.h"
#include "engine/modes/rtty/rtty_decoder.h"
#include "support/fake_engine_window.h"
#include "support/fake_rx_sink.h"
#include "support/tone_reference.h"
#include "support/tx_pump_fixture.h"

namespace vestrel {
namespace {

using test::FirstPhaseBreak;
using test::FreshEngine;
using test::ToneRuns;

class RttyTransmitterTest : public ::testing::Test {
 protected:
  std::vector<int16_t> Buffer() { return std::vector<int16_t>(engine.synth.MaxSymbolSamples()); }

  test::FakeEngineWindow window;
  test::FakeRxSink sink;
  TEngine engine{window, sink};
  const SineTable& sine = engine.sine;
  TModemParams& params = engine.params;
  TRttyTransmitter& tx = engine.rttyTx;
};

TEST_F(RttyTransmitterTest, RttyCharacterAt45BaudHasTheExactElementLengths) {
  // S = 242574: the bit accumulator gives 243, 243, 242, 243, 242, 243 for start and data and
  // 1.5 x S = 363861 thousandths, 364 samples, for the stop: 1820 in all.
  const int code = 0b10110;
  const std::array<int, 7> lengths = {243, 243, 242, 243, 242, 243, 364};
  const int32_t mark = params.TxTone[1], space = params.TxTone[0];
  std::vector<std::pair<int32_t, int>> runs = {{space, lengths[0]}};
  for (int b = 0; b < 5; ++b) runs.emplace_back(((code >> b) & 1) ? mark : space, lengths[b + 1]);
  runs.emplace_back(mark, lengths[6]);
  uint32_t refPhase = 1234;
  const std::vector<int16_t> expected = ToneRuns(sine, runs, refPhase);

  std::vector<int16_t> out = Buffer();
  uint32_t phase = 1234;
  ASSERT_EQ(tx.SynthFskChar(code, out.data(), phase), 1820u);
  out.resize(1820);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(phase, refPhase);
}

TEST_F(RttyTransmitterTest, AsciiCharactersCarryStartDataAndOneStopElement) {
  // 110 Bd at 11025: S = 100227. ASCII-7 has 1 + 7 + 1 = 9 elements, ASCII-8 1 + 8 + 1 = 10;
  // the accumulator makes their sum ceil(elements x S / 1000).
  struct Case {
    int32_t mode;
    int elements;
    int expectedSamples;
  };
  for (const Case c : {Case{kModeAscii7, 9, 903}, Case{kModeAscii8, 10, 1003}}) {
    params.Mode = c.mode;
    params.TxSamplesPerBitMilli = 100227;
    const int code = 0xA5 & (c.mode == kModeAscii7 ? 0x7F : 0xFF);
    std::vector<std::pair<int32_t, int>> runs;
    int64_t acc = 0;
    const uint32_t bits = (1u << (c.elements - 1)) | (static_cast<uint32_t>(code) << 1);
    for (int e = 0; e < c.elements; ++e) {
      acc -= params.TxSamplesPerBitMilli;
      int n = 0;
      while (acc < 0) acc += 1000, ++n;
      runs.emplace_back(((bits >> e) & 1) ? params.TxTone[1] : params.TxTone[0], n);
    }
    uint32_t refPhase = 0;
    const std::vector<int16_t> expected = ToneRuns(sine, runs, refPhase);
    ASSERT_EQ(static_cast<int>(expected.size()), c.expectedSamples);
    std::vector<int16_t> out = Buffer();
    uint32_t phase = 0;
    ASSERT_EQ(tx.SynthFskChar(code, out.data(), phase), expected.size()) << c.mode;
    out.resize(expected.size());
    EXPECT_EQ(out, expected) << c.mode;
  }
}

TEST_F(RttyTransmitterTest, PhaseIsContinuousAcrossCharacters) {
  std::vector<int16_t> all, out = Buffer();
  uint32_t phase = 777;
  for (int code : {1, 31, 27, 0, 22, 4}) {
    const uint32_t n = tx.SynthFskChar(code, out.data(), phase);
    all.insert(all.end(), out.begin(), out.begin() + n);
  }
  const std::array<int32_t, 2> steps = {params.TxTone[0], params.TxTone[1]};
  EXPECT_EQ(FirstPhaseBreak(sine, all, 777, steps), all.size());
}

// The start-stop transmitter in the transmit frame, from the queue to the keying port and the
// air.
class StartStopPumpTest : public test::TxPumpFixture {};

TEST_F(StartStopPumpTest, RttySendsTheShiftFirstButEchoesOnlyTheCharacters) {
  engine->tx.UseTxD = true;
  Start("ab1");
  ASSERT_TRUE(PlayToEnd());
  // LTRS LTRS, a b, FIGS before the figure 1, the closing LTRS; then the tail.
  const std::vector<uint8_t> codes = {31, 31, 3, 25, 27, 23, 31};
  EXPECT_EQ(links.keying.codes, codes);
  EXPECT_EQ(Echo(), "ab1");
}

// The shifts the pump puts before each character, read back by our Baudot decoder with the
// same code set: every register change (letters, figures, the third register of the extended
// sets) must arrive before the character that needs it, or the text comes back wrong.
TEST_F(StartStopPumpTest, RegisterShiftsReadBackAsTheTextInEveryCodeSet) {
  struct Case {
    int32_t codeSet;
    bool extended;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, false, "AB1 2-? CQ 73\r\nDE X/Y"},
      {0, true, "Hello World_<> {a}|b\r\nUP low 12"},
      {1, false, "\xCF\xD0\xC8\xC2\xC5\xD2 \xDE\xDD 1"},      // ПРИВЕТ ЮЭ 1
      {1, true, "\xCF\xF0\xE8\xE2\xE5\xF2 \xCC\xE8\xF0 73"},  // Привет Мир 73
      {2, false, "HEJ \xC5\xC4\xD6 1"},                       // HEJ ÅÄÖ 1
      {3, false, "CQ \xCC\xC8\xD0 DE \xC4\xC0 \xDE 5"},       // CQ МИР DE ДА Ю 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FreshEngine f;
    TEngine* e = f.engine.get();
    test::FakeTxLinks& l = f.links;
    l.sound.OpenSoundOutput();
    e->params.BaudotCodeSet = c.codeSet;
    e->tx.ExtendedBaudot = c.extended;
    e->tx.UseTxD = true;
    e->tx.TxState = 1;
    for (TxSymbol sym : {kTxLtrs, kTxLtrs}) e->TxQueue.PostTxSymbol(sym);
    for (unsigned char ch : c.text) e->TxQueue.PostTxSymbol(ch);
    for (TxSymbol sym : {kTxLtrs, kTxEnd}) e->TxQueue.PostTxSymbol(sym);
    e->txPump.PumpTxAudio();
    while (e->tx.TxState != 0 && l.sound.Complete()) e->txPump.PumpTxAudio();
    ASSERT_EQ(e->tx.TxState, 0);

    test::FakeRxSink rx;
    TBaudotDecoder decoder(e->params, rx);
    decoder.ExtendedBaudot = c.extended ? 1 : 0;
    for (uint8_t code : l.keying.codes) decoder.PutBaudotChar(code);
    EXPECT_EQ(rx.text, c.text);
  }
}

TEST_F(StartStopPumpTest, NoDittleIdlesOnSteadyMarkAndShiftsAfresh) {
  engine->tx.UseTxD = true;
  engine->tx.NoDittle = true;
  Start("", false);
  Pump();
  for (int i = 0; i < 4; ++i) {
    links.sound.Complete();
    Pump();
  }
  const size_t idleEnd = links.sound.Stream().size();
  engine->TxQueue.PostTxSymbol('A');
  engine->TxQueue.PostTxSymbol(kTxEnd);
  ASSERT_TRUE(PlayToEnd());
  // The two opening LTRS, no code while idling, then a fresh LTRS: the register is unknown
  // after steady mark.
  EXPECT_EQ(links.keying.codes, (std::vector<uint8_t>{31, 31, 31, 3}));
  // After the preamble and the two LTRS the idle is one unbroken mark tone.
  TToneSynth& synth = engine->synth;
  std::vector<int16_t> piece(synth.MaxSymbolSamples());
  uint32_t phase = 0;
  size_t lead = synth.WriteTxPreamble(piece.data(), phase);
  for (int k = 0; k < 2; ++k) lead += engine->rttyTx.SynthFskChar(31, piece.data(), phase);
  const std::vector<int16_t> stream = links.sound.Stream();
  ASSERT_GT(idleEnd, lead + 4 * 1820);
  const std::span<const int16_t> idle(stream.data() + lead, idleEnd - lead);
  const std::array<int32_t, 1> mark = {engine->params.TxTone[1]};
  EXPECT_EQ(FirstPhaseBreak(engine->sine, idle, phase, mark), idle.size());
}

struct RoundTripCase {
  int32_t mode;
  double baud;
  int shiftHz;
  double ebN0dB;        // 0: clean
  double offsetHz = 0;  // transmit centre above the receiver's
  double clockPpm = 0;  // the transmitter's sample clock against the receiver's
};

// Our own transmission through our own start-stop receiver, clean, in white noise, and with
// the transmitter off tune and its clock off by 1000 ppm.
// Noise: a real sample of variance s^2 has N0 = 2 s^2, and a bit of Ns samples at amplitude A
// has Eb = A^2 Ns / 2, so s = A sqrt(Ns / (4 Eb/N0)). At 16 dB non-coherent FSK has a BER of
// 0.5 exp(-Eb/2N0) = 0.5 exp(-19.9) = 1e-9; a receiver 5 dB from theory still makes 2e-4,
// under 0.1 errors in the 500 bits sent, so the text must come back whole.
class RoundTrip : public StartStopPumpTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, OurReceiverReadsBackTheSentText) {
  const RoundTripCase c = GetParam();
  // Synthesising for a card of rate 11025 (1 + e) and playing at 11025 lowers every tone and
  // stretches every bit by that share: a transmitter clock that runs slow by e.
  engine->rates.OutSamplingFreq = 11025.0 * (1.0 + c.clockPpm * 1e-6);
  SetTxModeForHarness(*engine, c.mode, c.baud, 1700 + c.offsetHz, c.shiftHz, false);
  const std::string text = c.mode == kModeRtty ? "CQ CQ DE TEST 599 73 RYRY ?/-.,() QRZ\r\n"
                                               : "Hello, World! 0123456789 <>{}[]~ the quick fox\r\n";
  Start(text);
  ASSERT_TRUE(PlayToEnd());
  const std::vector<int16_t> sent = links.sound.Stream();
  std::vector<float> x(sent.begin(), sent.end());
  if (c.ebN0dB > 0) {
    const double ns = 11025.0 / (c.baud == 45 ? 45.45 : c.baud);
    const double sigma = 32000.0 * std::sqrt(ns / (4.0 * std::pow(10.0, c.ebN0dB / 10.0)));
    std::mt19937 rng(1234);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(sigma));
    for (float& v : x) v += noise(rng);
  }

  TModemParams rxParams = engine->params;
  test::FakeRxSink rx;
  TBaudotDecoder baudot{rxParams, rx};
  TRttyDecoder decoder{engine->sine, rxParams, window, baudot};
  decoder.Start();
  ASSERT_TRUE(decoder.SetBaud(c.baud, 0));
  ASSERT_TRUE(decoder.SetDataBits(c.mode == kModeRtty ? 5 : c.mode == kModeAscii7 ? 7 : 8));
  decoder.SetTones(HzToUnits(1700.0 - c.shiftHz / 2.0), HzToUnits(1700.0 + c.shiftHz / 2.0));
  // What the receiver prints before the text's first start bit belongs to the silence, the
  // carrier switching on and the two opening idle characters (NUL in ASCII): dropped.
  const int elements = c.mode == kModeRtty ? 15 : c.mode == kModeAscii7 ? 18 : 20;  // half bits
  const int64_t charSamples = (int64_t{elements} * engine->params.TxSamplesPerBitMilli / 2 + 999) / 1000;
  const size_t lead = std::min(x.size(), static_cast<size_t>(4112 + 2 * charSamples));
  decoder.ProcessBlock(std::span<const float>(x.data(), lead), true);
  rx.text.clear();
  decoder.ProcessBlock(std::span<const float>(x.data() + lead, x.size() - lead), true);
  std::string got;
  for (char ch : rx.text) {
    if (ch != '\0') got.push_back(ch);
  }
  EXPECT_EQ(got, text);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, RoundTrip,
    ::testing::Values(RoundTripCase{kModeRtty, 45, 170, 0}, RoundTripCase{kModeRtty, 50, 170, 0},
                      RoundTripCase{kModeRtty, 75, 170, 0}, RoundTripCase{kModeAscii7, 110, 425, 0},
                      RoundTripCase{kModeAscii7, 300, 500, 0}, RoundTripCase{kModeAscii7, 1200, 1000, 0},
                      RoundTripCase{kModeAscii8, 110, 425, 0}, RoundTripCase{kModeAscii8, 300, 500, 0},
                      RoundTripCase{kModeAscii8, 1200, 1000, 0}, RoundTripCase{kModeRtty, 45, 170, 16},
                      RoundTripCase{kModeRtty, 50, 170, 16}, RoundTripCase{kModeRtty, 75, 170, 16},
                      RoundTripCase{kModeAscii7, 110, 425, 16}, RoundTripCase{kModeAscii7, 300, 500, 16},
                      RoundTripCase{kModeAscii7, 1200, 1000, 16}, RoundTripCase{kModeAscii8, 110, 425, 16},
                      RoundTripCase{kModeAscii8, 300, 500, 16}, RoundTripCase{kModeAscii8, 1200, 1000, 16},
                      RoundTripCase{kModeRtty, 45, 170, 16, 10, 1000},
                      RoundTripCase{kModeRtty, 75, 170, 16, -10, -1000},
                      RoundTripCase{kModeAscii7, 110, 425, 16, 20, 1000},
                      RoundTripCase{kModeAscii8, 300, 500, 16, -20, 1000},
                      RoundTripCase{kModeAscii8, 1200, 1000, 16, 30, -1000}));

}  // namespace
}  // namespace vestrel
