// ctest-labels: acceptance
// A long reception: once the text outgrows the receive window its vertical scroll bar shows;
// dragged up, the bar shows older text and new text leaves that view alone; dragged back to
// the bottom, the view follows the text again. The wheel tunes, so the bar is the mouse's way.
#include <gtest/gtest.h>

#include <string>

#include "acceptance/acceptance_fixture.h"
#include "support/tool_runner.h"

namespace vestrel::acceptance {
namespace {

using namespace std::chrono_literals;

// Pixels that differ between two shots of one size inside `r`.
int Changed(const Screenshot& a, const Screenshot& b, const Rect& r) {
  if (a.width != b.width || a.height != b.height) return r.width * r.height;
  int n = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

using ReceiveScrollBar = AcceptanceTest;

TEST_F(ReceiveScrollBar, ALongReceptionShowsTheBarWhichScrollsBackAndReturnsToTheFollowingView) {
  if (!test::HaveProgram("minimodem")) GTEST_SKIP() << "minimodem is not installed";
  SessionOptions options;
  // Short lines, many of them: the receive window overflows within seconds and text keeps
  // coming while the bar is used, for minutes, however long a loaded machine takes over it.
  // The sound card gives silence until the signal is fed, once the blank window has been seen.
  options.captureOnDemand = true;
  std::string text = "RYRY\r\n";
  for (int i = 0; i < 400; ++i) text += std::string(1, char('A' + i % 26)) + std::to_string(i % 10) + "\r\n";
  const std::vector<int16_t> rtty = MinimodemRtty(text);
  ASSERT_FALSE(rtty.empty());
  AcceptanceSession session(options);
  ASSERT_TRUE(session.Start());

  Rect pane;
  const Screenshot blank = WaitReceivePane(session, 200, 60, pane);
  ASSERT_TRUE(pane.height > 60 && pane.width > 200) << "no receive window found";
  const uint32_t background = blank.MostCommon(pane);
  // The bar takes the right edge of the window; the short lines never reach it. The text
  // area is the upper left, where the lines are and the caret (on the last line) is not.
  const Rect bar{pane.x + pane.width - 10, pane.y, 10, pane.height};
  const Rect textArea{pane.x, pane.y, pane.width / 2, pane.height / 2};
  const int barX = bar.x + 4;
  // Just inside the bar's arrows: the thumb covers the upper one while the view shows the
  // oldest text, the lower one while it follows. New text alone changes neither of these.
  const Rect barTop{bar.x, pane.y + 20, bar.width, 12};
  const Rect barBottom{bar.x, pane.y + pane.height - 32, bar.width, 12};
  EXPECT_LT(blank.CountNot(background, bar), bar.height) << "a bar before any text";
  session.FeedCapture(rtty);

  // Text arrives and outgrows the window: the bar shows.
  Screenshot shot;
  ASSERT_TRUE(AcceptanceSession::WaitFor(
      [&] {
        shot = session.WindowShot();
        return shot.width == blank.width && shot.CountNot(background, bar) > bar.height * 3;
      },
      kHangLimit + AudioTime(rtty.size())))
      << "no scroll bar once the text outgrew the window\n"
      << session.ProgramOutput();
  session.KeepShot(shot, "acceptance_receive_bar_shown");
  ASSERT_GT(shot.CountInk(background, textArea), 100);
  // Some lines more, so that the oldest are well out of view.
  const size_t overflowAt = session.CapturedSamples();
  ASSERT_TRUE(AcceptanceSession::WaitFor(
      [&] { return session.CapturedSamples() > overflowAt + 8 * size_t(kSampleRate); },
      kHangLimit + AudioTime(8 * size_t(kSampleRate))));

  // At the bottom the thumb stands right above the bar's lower arrow: dragged from there to
  // the top, the view shows the oldest text.
  const Screenshot following = session.WindowShot();
  ASSERT_TRUE(session.Drag(barX, pane.y + pane.height - 20, barX, pane.y - 40));
  // The program may still be taking the drag's last motions when the drag has ended: the view
  // has come to rest once it stays the same from one look to the next (scrolled back, only
  // the bar moves with new text).
  Screenshot back, before;
  EXPECT_TRUE(AcceptanceSession::WaitFor([&] {
    before = std::move(back);
    back = session.WindowShot();
    return Changed(back, following, barTop) > 0 && Changed(back, following, textArea) > 50 &&
           Changed(back, before, textArea) == 0;
  })) << "dragging the bar up did not move the view";
  // New text comes: the bar's thumb shrinks or moves, the text stays where it was.
  Screenshot later;
  EXPECT_TRUE(AcceptanceSession::WaitFor([&] {
    later = session.WindowShot();
    return Changed(later, back, bar) > 0;
  })) << "no more text arrived";
  session.KeepShot(later, "acceptance_receive_bar_scrolled_back");
  EXPECT_EQ(Changed(later, back, textArea), 0) << "new text moved the view the operator scrolled back";

  // Back at the bottom: the view follows the text again.
  ASSERT_TRUE(session.Drag(barX, pane.y + 20, barX, pane.y + pane.height + 60));
  Screenshot bottom;
  EXPECT_TRUE(AcceptanceSession::WaitFor([&] {
    bottom = session.WindowShot();
    return Changed(bottom, later, barBottom) > 0 && Changed(bottom, later, textArea) > 50;
  })) << "dragging the bar down did not move the view";
  EXPECT_TRUE(AcceptanceSession::WaitFor([&] {
    return Changed(session.WindowShot(), bottom, textArea) > 50;
  })) << "the view back at the bottom does not follow new text";
  session.KeepShot(session.WindowShot(), "acceptance_receive_bar_following");

  session.Terminate();
  EXPECT_EQ(session.WaitExit(), 0) << session.ProgramOutput();
}

}  // namespace
}  // namespace vestrel::acceptance
