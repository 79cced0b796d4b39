#include "engine/modes/rtty/rtty_transmitter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/engine.h"
#include "engine/mode_number.h"
#include "support/fake_engine_window.h"
#include "support/fake_rx_sink.h"
#include "support/tone_reference.h"

namespace vestrel {
namespace {

using test::FirstPhaseBreak;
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

}  // namespace
}  // namespace vestrel
