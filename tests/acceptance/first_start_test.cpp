// ctest-labels: acceptance
// A first start with no settings file: RTTY that minimodem sends on the default tones comes in
// through the sound card, shows in the receive window and lands in the capture file named with
// /C.
#include <gtest/gtest.h>

#include <string>

#include "acceptance/acceptance_fixture.h"
#include "support/tool_runner.h"

namespace vestrel::acceptance {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLine = "CQ CQ DE XX0XXX XX0XXX PSE K";

using FirstStart = AcceptanceTest;

TEST_F(FirstStart, RttyFromTheSoundCardShowsInTheReceiveWindowAndTheCaptureFile) {
  if (!test::HaveProgram("minimodem")) GTEST_SKIP() << "minimodem is not installed";
  SessionOptions options;
  // The sound card gives silence until the signal is fed, once the blank window has been seen.
  options.captureOnDemand = true;
  std::vector<int16_t> signal;
  for (int i = 0; i < 2; ++i) {
    const std::vector<int16_t> rtty = MinimodemRtty(std::string("RYRY ") + kLine + "\r\n");
    ASSERT_FALSE(rtty.empty());
    signal.insert(signal.end(), rtty.begin(), rtty.end());
  }
  // A few seconds of silence after it, so that the last line has ended once all is taken.
  signal.resize(signal.size() + size_t(kSampleRate) * 3, 0);
  options.args = {"/C", "received.txt"};
  AcceptanceSession session(options);
  ASSERT_TRUE(session.Start());

  // The window as it is first drawn, before any signal.
  Rect pane;
  const Screenshot blank = WaitReceivePane(session, 100, 40, pane);
  ASSERT_TRUE(pane.height > 40 && pane.width > 100) << "no receive window found";
  const uint32_t background = blank.MostCommon(pane);
  EXPECT_LT(blank.CountInk(background, pane), 20) << "the receive window was not blank before the signal";
  session.FeedCapture(signal);

  // The receive window shows the text: glyphs on its background where there were none.
  Screenshot shown;
  EXPECT_TRUE(AcceptanceSession::WaitFor(
      [&] {
        shown = session.WindowShot();
        return shown.width == blank.width && shown.CountInk(background, pane) > 200;
      },
      kHangLimit + AudioTime(signal.size())))
      << session.ProgramOutput();
  // Once the program has taken the whole signal and the silence after it, it has all come in;
  // the window shows it once the program has drawn it.
  EXPECT_TRUE(session.WaitCaptureTaken());
  EXPECT_TRUE(AcceptanceSession::WaitFor([&] {
    shown = session.WindowShot();
    return shown.CountInk(background, pane) > 2 * 200;  // both lines
  })) << "ink "
      << shown.CountInk(background, pane);
  session.KeepShot(shown, "acceptance_first_start");

  // The capture file holds everything once the program has ended.
  session.Terminate();
  EXPECT_EQ(session.WaitExit(), 0) << session.ProgramOutput();
  const std::string captured = session.ReadFile("received.txt");
  const size_t first = captured.find(kLine);
  EXPECT_NE(first, std::string::npos) << captured;
  EXPECT_NE(captured.find(kLine, first + 1), std::string::npos) << captured;
}

}  // namespace
}  // namespace vestrel::acceptance
