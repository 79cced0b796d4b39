// ctest-labels: acceptance
// A first start, and RTTY comes in 200 Hz beside the receive tones: the AFC, a small step a
// block, cannot take the receiver there and nothing of the text is decoded. The operator sees
// the signal's two tones on the spectrum and clicks between them: the receive tones move onto
// them, and from then on the text lands in the capture file named with /C.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "acceptance/acceptance_fixture.h"
#include "support/tool_runner.h"

namespace vestrel::acceptance {
namespace {

using namespace std::chrono_literals;

// The spectrum view's default colours: background, receive tone markers, the smoothed and the
// peak-held traces.
constexpr uint32_t kSpectrumBackground = 0xFFFFFF;
constexpr uint32_t kRxMarker = 0xFF0000;
constexpr uint32_t kTrace = 0x0000FF;
constexpr uint32_t kPeakTrace = 0x008000;

// Where the spectrum shows the receive tones and the signal's two tones.
struct SpectrumView {
  Rect box;                         // the spectrum box, found by its markers
  std::vector<int> markers;         // the receive tones' columns
  int lowTone = -1, highTone = -1;  // the columns of the signal's two peaks
};

// The receive tones are the columns crossed from top to bottom by a marker; the box is as high
// as they are and as wide as its background reaches along its top row. The signal's tones are
// the two highest peaks of the traces, `apart` to 3 x `apart` pixels from each other (the
// pointer and the transmit markers are neither trace's colour).
SpectrumView FindSpectrum(const Screenshot& s, int apart) {
  SpectrumView v;
  int top = -1, bottom = -1;
  for (int x = 0; x < s.width; ++x) {
    int best = 0, bestTop = 0;
    for (int y = 0; y < s.height;) {
      int end = y;
      while (end < s.height && s.At(x, end) == kRxMarker) ++end;
      if (end - y > best) {
        best = end - y;
        bestTop = y;
      }
      y = std::max(end, y + 1);
    }
    if (best < 50) continue;
    if (v.markers.empty() || v.markers.back() != x - 1) v.markers.push_back(x);
    top = bestTop;
    bottom = bestTop + best;
  }
  if (v.markers.size() != 2) return v;
  int left = v.markers.front(), right = v.markers.back();
  const auto inBox = [&](int x) {
    const uint32_t p = s.At(x, top);
    return p == kSpectrumBackground || p == kRxMarker;
  };
  while (left > 0 && inBox(left - 1)) --left;
  while (right + 1 < s.width && inBox(right + 1)) ++right;
  v.box = {left, top, right - left + 1, bottom - top};

  // The highest point of the traces in each column.
  std::vector<int> peak(size_t(s.width), bottom);
  for (int x = left; x <= right; ++x) {
    for (int y = top; y < bottom; ++y) {
      const uint32_t p = s.At(x, y);
      if (p == kTrace || p == kPeakTrace) {
        peak[size_t(x)] = y;
        break;
      }
    }
  }
  const auto highest = [&](int exceptNear) {
    int at = -1;
    for (int x = left; x <= right; ++x) {
      if (exceptNear >= 0 && std::abs(x - exceptNear) < apart) continue;
      if (at < 0 || peak[size_t(x)] < peak[size_t(at)]) at = x;
    }
    return at;
  };
  const int first = highest(-1);
  const int second = highest(first);
  // Both stand clear of the floor (in the upper half of the box), one shift apart.
  if (first < 0 || second < 0 || peak[size_t(second)] > top + (bottom - top) / 2 ||
      std::abs(first - second) > 3 * apart)
    return v;
  v.lowTone = std::min(first, second);
  v.highTone = std::max(first, second);
  return v;
}

// One line of the text per name, letters only, so that a figures shift cannot spoil it.
const std::vector<std::string> kNames = {
    "ALFA",    "BRAVO", "CHARLIE", "DELTA",  "ECHO",     "FOXTROT", "GOLF",   "HOTEL",  "INDIA",
    "JULIETT", "KILO",  "LIMA",    "MIKE",   "NOVEMBER", "OSCAR",   "PAPA",   "QUEBEC", "ROMEO",
    "SIERRA",  "TANGO", "UNIFORM", "VICTOR", "WHISKEY",  "XRAY",    "YANKEE", "ZULU"};

std::string LineOf(size_t i) {
  return kNames[i] + " QUICK BROWN FOX JUMPS";
}

using ClickToTune = AcceptanceTest;

TEST_F(ClickToTune, AClickBetweenTheTonesOfASignalBesideTheReceiveTonesDecodesIt) {
  if (!test::HaveProgram("minimodem")) GTEST_SKIP() << "minimodem is not installed";
  // The default receive tones are 1615 and 1785 Hz; the signal's lie 200 Hz above them. Line
  // after line from the start, each with its place in the audio.
  constexpr int kOffsetHz = 200;
  SessionOptions options;
  std::vector<size_t> lineStart, lineEnd;
  for (size_t i = 0; i < kNames.size(); ++i) {
    const std::vector<int16_t> rtty = MinimodemRttyOn(LineOf(i) + "\r\n", 1785 + kOffsetHz, 1615 + kOffsetHz);
    ASSERT_FALSE(rtty.empty());
    lineStart.push_back(options.capture.size());
    options.capture.insert(options.capture.end(), rtty.begin(), rtty.end());
    lineEnd.push_back(options.capture.size());
  }
  const size_t lineLength = lineEnd[0] - lineStart[0];
  options.args = {"/C", "capture.txt"};
  AcceptanceSession session(options);
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.WaitEngineStarted()) << session.ProgramOutput();

  // The spectrum shows the receive tones and, beside them, the signal's two tones (the shift
  // is some 32 pixels at the first start's scale).
  Screenshot shot;
  SpectrumView view;
  ASSERT_TRUE(AcceptanceSession::WaitFor([&] {
    shot = session.WindowShot();
    view = FindSpectrum(shot, 16);
    return view.highTone >= 0;
  })) << "the spectrum does not show the signal's tones\n"
      << session.ProgramOutput();
  // Two whole lines have come in (and gone undecoded) before the operator clicks.
  ASSERT_TRUE(AcceptanceSession::WaitFor([&] { return session.CapturedSamples() > lineEnd[1] + lineLength; },
                                         kHangLimit + AudioTime(lineEnd[1] + lineLength)));
  shot = session.WindowShot();
  view = FindSpectrum(shot, 16);
  session.KeepShot(shot, "acceptance_click_to_tune_before");
  ASSERT_GE(view.highTone, 0) << "the signal's tones left the spectrum";
  const int signalMiddle = (view.lowTone + view.highTone) / 2;
  const int receiveMiddle = (view.markers.front() + view.markers.back()) / 2;
  ASSERT_GT(std::abs(signalMiddle - receiveMiddle), 16) << "the signal is not beside the receive tones";

  const size_t clickedAt = session.CapturedSamples();
  ASSERT_TRUE(session.Click(signalMiddle, view.box.y + view.box.height / 2));
  // The receive tones move onto the signal.
  Screenshot after;
  EXPECT_TRUE(AcceptanceSession::WaitFor([&] {
    after = session.WindowShot();
    const SpectrumView moved = FindSpectrum(after, 16);
    return moved.markers.size() == 2 && std::abs(moved.markers.front() - view.lowTone) <= 3 &&
           std::abs(moved.markers.back() - view.highTone) <= 3;
  })) << "the receive tones did not move onto the signal";
  session.KeepShot(after, "acceptance_click_to_tune_after");
  // The program takes the click in its own time, and the audio goes on meanwhile: the tones
  // are where they were clicked by the time the screen shows them there.
  const size_t tunedAt = session.CapturedSamples();

  // Three lines more: the two that begin once the receive tones are on the signal have come in
  // whole.
  size_t next = 0;
  while (next < lineStart.size() && lineStart[next] < tunedAt) ++next;
  ASSERT_LT(next + 2, lineStart.size());
  ASSERT_TRUE(AcceptanceSession::WaitFor([&] { return session.CapturedSamples() > lineEnd[next + 2]; },
                                         kHangLimit + AudioTime(lineEnd[next + 2] - tunedAt)));

  // The capture stream is written out when the program closes it: the file is read at the
  // end, and each line's place in the audio tells whether it came before or after the click.
  session.Terminate();
  EXPECT_EQ(session.WaitExit(), 0) << session.ProgramOutput();
  const std::string captured = session.ReadFile("capture.txt");
  // Lines that had passed a line's time before the click: nothing of them decoded.
  for (size_t i = 0; i < lineEnd.size() && lineEnd[i] + lineLength < clickedAt; ++i)
    EXPECT_EQ(captured.find(kNames[i]), std::string::npos)
        << "decoded before the click: " << LineOf(i) << "\n"
        << captured;
  // After it, whole lines.
  const bool whole = captured.find(LineOf(next)) != std::string::npos ||
                     captured.find(LineOf(next + 1)) != std::string::npos;
  EXPECT_TRUE(whole) << "no whole line decoded after the click:\n" << captured;
}

}  // namespace
}  // namespace vestrel::acceptance
