#include "engine/engine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/frequency_unit.h"
#include "engine/mode_number.h"
#include "support/fake_clock.h"
#include "support/fake_engine_window.h"
#include "support/fake_rx_sink.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;

class EngineTest : public ::testing::Test {
 protected:
  test::FakeEngineWindow window;
  test::FakeRxSink sink;
  TEngine engine{window, sink};
};

// The start order: PS2X5 receiving at 50 Bd and sending at 25 Bd, PS33X5 both at step 4
// around 1500 Hz.
TEST_F(EngineTest, StartSetsUpTheBlockModes) {
  engine.Start();
  EXPECT_TRUE(engine.ps2x5.Enabled());
  EXPECT_EQ(engine.ps2x5.Speed(), 50);
  EXPECT_TRUE(engine.ps2x5Tx.Enabled());
  EXPECT_DOUBLE_EQ(engine.ps2x5Tx.Speed(), 25.0);
  EXPECT_EQ(engine.ps33x5.Step(), 4);
  EXPECT_DOUBLE_EQ(engine.ps33x5.CentreHz(), 1500.0);
  EXPECT_EQ(engine.ps33x5Tx.Step(), 4);
  EXPECT_DOUBLE_EQ(engine.ps33x5Tx.CentreHz(), 1500.0);
}

// The mode switch hands both block modes their speeds and tones; PS33X5 takes only its steps,
// and both of its objects keep their step when handed another.
TEST_F(EngineTest, ModeSwitchReachesTheBlockModes) {
  engine.Start();
  TModemParams& p = engine.params;
  p.RxTone[0] = p.RxTone[1] = HzToUnits(1200.0);
  p.TxTone[0] = p.TxTone[1] = HzToUnits(1300.0);
  p.Ps33x5SpeedX = 8;
  engine.modeSwitch.SetMode(kModePs33x5);
  EXPECT_EQ(engine.ps33x5.Step(), 8);
  EXPECT_EQ(engine.ps33x5Tx.Step(), 8);
  EXPECT_NEAR(engine.ps33x5.CentreHz(), 1200.0, 0.2);
  EXPECT_NEAR(engine.ps33x5Tx.CentreHz(), 1300.0, 0.2);
  EXPECT_EQ(p.TxTone[0], engine.ps33x5Tx.ToneStep(0));
  EXPECT_EQ(p.TxTone[1], engine.ps33x5Tx.ToneStep(32));
  engine.modeSwitch.SetBaudRate(1.5625);
  EXPECT_EQ(engine.ps33x5.Step(), 1);
  EXPECT_EQ(engine.ps33x5Tx.Step(), 1);
  engine.modeSwitch.SetBaudRate(100);  // no step: 6.25 Bd in this mode
  EXPECT_EQ(engine.ps33x5.Step(), 4);
  EXPECT_EQ(p.Ps33x5SpeedX, 4);

  p.Baud = 100;
  p.ShiftHz = 200;
  engine.modeSwitch.SetMode(kModePs2x5);
  EXPECT_EQ(engine.ps2x5.Speed(), 100);
  EXPECT_DOUBLE_EQ(engine.ps2x5Tx.Speed(), 100.0);
  EXPECT_EQ(engine.ps2x5.ToneBStep() - engine.ps2x5.ToneAStep(), HzToUnits(200.0) / 2 * 2);
  EXPECT_EQ(engine.ps33x5.Step(), 4);  // 100 Bd is no step: PS33X5 kept its own
}

// Shutdown ends the open messages: their reports printed, their files under their final names.
TEST_F(EngineTest, ShutdownFinishesOpenBlockMessages) {
  test::TempDir dir;
  test::FakeClock clock;
  clock.utcSeconds = 42;
  engine.blockCapture.directory = dir.path();
  engine.blockCapture.save = true;
  engine.blockCapture.clock = &clock;
  engine.Start();
  BlockContent block;
  block.kind = BlockContent::kData;
  block.counter = 8;
  block.bytes = {'O', 'P', 'E', 'N', ' ', 'A', 'T'};
  block.length = 7;
  engine.ps2x5.Message().Output(block, 1);
  engine.ps33x5.Message().Output(block, 0);
  ASSERT_TRUE(fs::exists(dir.path() / "~~~00000000042.tmp"));
  engine.Shutdown();
  EXPECT_FALSE(engine.ps2x5.Message().Open());
  EXPECT_FALSE(engine.ps33x5.Message().Open());
  EXPECT_EQ(sink.text, "\r\nOPEN AT\r\nOPEN AT{ER=3.2%}{ER=0.0%}");
  EXPECT_EQ(test::ReadWholeFile((dir.path() / "00000000042-RO-0032.TXT").string()), "OPEN AT");
  EXPECT_EQ(test::ReadWholeFile((dir.path() / "00000000042-RO-0000.TXT").string()), "OPEN AT");
  EXPECT_FALSE(fs::exists(dir.path() / "~~~00000000042.tmp"));
  EXPECT_FALSE(fs::exists(dir.path() / "~~~00000000042-2.tmp"));
}

// The AFC deviation limits are clamped each to 0..its up-down's maximum; what was applied comes
// back and is what the AFC reads.
TEST_F(EngineTest, AfcDeviationIsClampedToTheUpDowns) {
  struct Case {
    int32_t local, global;
    TEngine::AfcDeviationHz applied;
  };
  const Case cases[] = {
      {50, 300, {50, 300}},     {0, 0, {0, 0}},           {-5, -1, {0, 0}},
      {500, 4000, {500, 4000}}, {505, 4001, {500, 4000}}, {INT32_MAX, INT32_MIN, {500, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine.SetAfcDeviation(c.local, c.global), c.applied) << c.local << " " << c.global;
    EXPECT_EQ(engine.AfcDeviation(), c.applied);
    EXPECT_EQ(engine.freq.LocalDeviationHz, c.applied.local);
    EXPECT_EQ(engine.freq.GlobalDeviationHz, c.applied.global);
  }
}

// The display pause counts down one tick at a time, and ends at once while the window is not
// the active one.
TEST_F(EngineTest, DisplayPauseCountsDownWhileTheWindowIsActive) {
  struct Case {
    int pause;
    bool active;
    int after;
  };
  const Case cases[] = {{0, true, 0}, {1, true, 0}, {3000, true, 2999}, {3000, false, 0}, {0, false, 0}};
  for (const Case& c : cases) {
    engine.PauseDisplays(c.pause);
    engine.DisplayPauseTick(c.active);
    EXPECT_EQ(engine.display.DisplayPause, c.after) << c.pause << " " << c.active;
  }
}

// A zoom outside 2..5 is 1, as a settings file's or a key's would be.
TEST_F(EngineTest, ZoomOutsideTheMenuIsOne) {
  const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {5, 5}, {0, 1}, {6, 1}, {-3, 1}, {INT32_MIN, 1}};
  for (const auto& [zoom, applied] : cases) {
    engine.SetZoom(3);
    EXPECT_EQ(engine.SetZoom(zoom), applied) << zoom;
    EXPECT_EQ(engine.params.Zoom, applied);
  }
}

// A capture rate the input converter refuses gives way to the nominal one; the output rate is
// kept as given, and the rate the tones are made at comes back.
TEST_F(EngineTest, CardRatesComeBackAsApplied) {
  const std::pair<double, double> input[] = {{11025.0, 11025.0},     {11031.5, 11031.5}, {48000.0, 48000.0},
                                             {0.0, kRxRate},         {-1.0, kRxRate},    {1.0e9, kRxRate},
                                             {std::nan(""), kRxRate}};
  for (const auto& [rate, applied] : input) {
    EXPECT_DOUBLE_EQ(engine.SetInputRate(rate), applied) << rate;
    EXPECT_DOUBLE_EQ(engine.rates.SamplingFreq, applied);
  }
  const std::pair<double, double> output[] = {{11019.0, 11019.0}, {0.0, kRxRate}, {-8000.0, kRxRate}};
  for (const auto& [rate, used] : output) {
    EXPECT_DOUBLE_EQ(engine.SetOutputRate(rate), used) << rate;
    EXPECT_DOUBLE_EQ(engine.rates.OutSamplingFreq, rate);
  }
}

// A drag that moves the spectrum's centre also asks for the frequency scale to be redrawn; one
// that does not move it leaves the request as it was.
TEST_F(EngineTest, DraggingTheSpectrumMarksTheScale) {
  int start = 100;
  EXPECT_FALSE(engine.DragSpectrum(start, 100));
  EXPECT_EQ(engine.display.FrequencyScaleChanged, 0);
  const int32_t centre = engine.params.FFTCenterFreq;
  EXPECT_TRUE(engine.DragSpectrum(start, 120));
  EXPECT_EQ(engine.params.FFTCenterFreq, centre - 20);
  EXPECT_EQ(engine.display.FrequencyScaleChanged, 1);
  engine.FrequencyScaleRedrawn();
  EXPECT_EQ(engine.display.FrequencyScaleChanged, 0);
}

// Extended Baudot reaches both the receiver and the transmitter; off, the receiver also leaves
// the third register. Forced to figures the receiver leaves the third register; forced to
// letters it stays where it is.
TEST_F(EngineTest, BaudotRegistersFollowTheOptions) {
  engine.SetExtendedBaudot(true);
  EXPECT_TRUE(engine.tx.ExtendedBaudot);
  EXPECT_EQ(engine.baudot.ExtendedBaudot, 1);
  engine.baudot.BaudotThird = kBaudotThirdOffset;
  engine.ForceBaudotCase(false);
  EXPECT_EQ(engine.baudot.BaudotShift, 0);
  EXPECT_EQ(engine.baudot.BaudotThird, kBaudotThirdOffset);
  engine.ForceBaudotCase(true);
  EXPECT_EQ(engine.baudot.BaudotShift, kBaudotFiguresOffset);
  EXPECT_EQ(engine.baudot.BaudotThird, 0);
  engine.baudot.BaudotThird = kBaudotThirdOffset;
  engine.SetExtendedBaudot(false);
  EXPECT_FALSE(engine.tx.ExtendedBaudot);
  EXPECT_EQ(engine.baudot.ExtendedBaudot, 0);
  EXPECT_EQ(engine.baudot.BaudotThird, 0);
}

// The sound devices count as busy exactly while a switch lives.
TEST_F(EngineTest, SoundDevicesBusyWhileASwitchLives) {
  {
    const TEngine::SoundDeviceSwitch busy(engine);
    EXPECT_TRUE(engine.tx.SoundDevicesBusy);
  }
  EXPECT_FALSE(engine.tx.SoundDevicesBusy);
}

}  // namespace
}  // namespace vestrel
