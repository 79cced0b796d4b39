/*
 * Checks TToneSynth against exact sample values the tests recompute themselves, with a fresh
 * SineTable, TModemParams and synthesiser for each test. Every synthesiser call fills a caller's
 * buffer, returns the number of samples written and advances a phase the caller holds, so the
 * tests feed that phase in and read it back. Covered are reversed mark and space, the AMTOR
 * bit-length carry, silence, the preamble rise and the tail fall.
 */
#include "engine/tone_synth.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "engine/mode_number.h"
#include "support/tone_reference.h"

namespace vestrel {
namespace {

using test::FirstPhaseBreak;

class ToneSynthTest : public ::testing::Test {
 protected:
  std::vector<int16_t> Buffer() { return std::vector<int16_t>(synth.MaxSymbolSamples()); }

  SineTable sine;
  TModemParams params;
  // Members initialise in declaration order, so sine and params already exist when the synthesiser
  // takes references to them.
  TToneSynth synth{sine, params};
};

TEST_F(ToneSynthTest, ReverseSwapsMarkAndSpace) {
  params.Reverse = 1;
  std::vector<int16_t> out = Buffer();
  uint32_t phase = 0;
  const uint32_t n = synth.SynthSteadyMark(out.data(), phase);
  // Seven bit lengths: ceil(7 x 242.574) = 1699 samples, all on the lower tone.
  ASSERT_EQ(n, 1699u);
  const std::array<int32_t, 1> lower = {params.TxTone[0]};
  EXPECT_EQ(FirstPhaseBreak(sine, std::span(out.data(), n), 0, lower), n);
}

TEST_F(ToneSynthTest, AmtorAccumulatorCarriesOverBetweenCharacters) {
  // 100 Bd at 11025: S = 110250, 110.25 samples a bit. 1000 characters of 7 bits are
  // 7000 x 110.25 = 771750 samples; without the carry each bit would round on its own.
  params.Mode = kModeAmtorFec;
  params.TxSamplesPerBitMilli = 110250;
  std::vector<int16_t> out = Buffer();
  uint32_t phase = 0;
  int64_t total = 0;
  // Rounding each bit alone to 110 or 111 samples would miss by 1750 or 5250, far outside the
  // tolerance of one.
  for (int i = 0; i < 1000; ++i) total += synth.SynthAmtorChar(0x5A, out.data(), phase);
  EXPECT_NEAR(static_cast<double>(total), 771750.0, 1.0);
}

TEST_F(ToneSynthTest, SilenceIsZeroAndResetsThePhase) {
  std::vector<int16_t> out = Buffer();
  std::fill(out.begin(), out.end(), 99);
  // A non-zero start phase makes the reset to 0 observable.
  uint32_t phase = 4321;
  ASSERT_EQ(synth.WriteTxSilence(out.data(), phase), 2002u);
  EXPECT_EQ(phase, 0u);
  for (int i = 0; i < 2002; ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(ToneSynthTest, PreambleIsAGapThenAQuarterSineRiseOfTheMarkTone) {
  struct Case {
    int32_t mode;
    int reverse;
    int toneIndex;  // preamble tone: the mark, the lower when reversed
  };
  // With Reverse set the preamble moves to TxTone[0].
  for (const Case c : {Case{kModeRtty, 0, 1}, Case{kModeRtty, 1, 0}, Case{kModeAmtorFec, 0, 1}}) {
    params.Mode = c.mode;
    params.Reverse = c.reverse;
    // Two different tones make a preamble on the wrong one fail the comparison.
    params.TxTone[0] = 3000;
    params.TxTone[1] = 3500;
    std::vector<int16_t> out = Buffer();
    uint32_t phase = 0;
    ASSERT_EQ(synth.WriteTxPreamble(out.data(), phase), 3600u + 512u) << c.mode;
    for (int i = 0; i < 3600; ++i) ASSERT_EQ(out[i], 0);
    uint32_t ref = 0;
    for (int i = 0; i < 512; ++i) {
      // The phase steps before each sample, so sample 0 already sits one step on; the envelope
      // climbs by 16 units a sample, 16 x 511 = 8176 of the 32768-unit cycle.
      ref = (ref + static_cast<uint32_t>(params.TxTone[c.toneIndex])) & SineTable::kMask;
      const int expected = sine.Sin(ref) * sine.Sin(16 * i) / 32000;
      ASSERT_EQ(out[3600 + i], expected) << "mode " << c.mode << " sample " << i;
    }
    // The next symbol continues from this phase without a jump.
    EXPECT_EQ(phase, ref);
  }
}

TEST_F(ToneSynthTest, TailIsFullToneThenAQuarterCosineFall) {
  std::vector<int16_t> out = Buffer();
  // Starting at 100 shows the tail continues from the phase it is given.
  uint32_t phase = 100;
  ASSERT_EQ(synth.WriteTxTail(out.data(), phase), 2012u);
  uint32_t ref = 100;
  for (int i = 0; i < 2012; ++i) {
    ref = (ref + static_cast<uint32_t>(params.TxTone[1])) & SineTable::kMask;
    // Sin(8192) is the peak, so the fall starts at full level and drops 16 units a sample.
    const int envelope = i < 1500 ? 32000 : sine.Sin(8192 + 16 * (i - 1500));
    ASSERT_EQ(out[i], sine.Sin(ref) * envelope / 32000) << i;
  }
  // The last 16 samples stay below 32000 x sin(2 pi x 16 x 16 / 32768) = 1570.
  for (int i = 1996; i < 2012; ++i) EXPECT_LT(std::abs(out[i]), 1571);
}

}  // namespace
}  // namespace vestrel
