// ctest-labels: gui
// The displays on real off-screen images: spectrum with its markers, the scrolling waterfall,
// the frequency scale, the oscillogram strip and the phase scope.
#include "app/displays/displays.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "app/window/engine_driver.h"
#include "app/window/rx_form.h"
#include "engine/engine.h"
#include "engine/frequency_unit.h"
#include "engine/messages.h"
#include "platform/fake_wave.h"
#include "support/fake_clock.h"
#include "support/fake_engine_window.h"
#include "support/fake_rx_sink.h"
#include "support/qt_test_app.h"
#include "support/recording_form.h"

namespace vestrel {
namespace {

// Settings colours keep red in the lowest byte and blue in the third, so 0x0000FF gives
// QColor(255, 0, 0), while 0x00FF00 gives pure green read either way.
QColor Rgb(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// A display set wired to its own engine, settings, fake window, fake clock and three widgets: the
// spectrum box at w × h, the scale panel at w × 14 and the oscillogram strip at w × 15. Members
// are built in declaration order, so the application exists before any widget and the window and
// sink exist before the engine. displays, declared last, is destroyed first, while everything it
// links to still exists.
struct Rig {
  explicit Rig(int w = 800, int h = 150) {
    box.resize(w, h);
    scale.resize(w, 14);
    strip.resize(w, 15);
    DisplayLinks links;
    links.engine = &engine;
    links.settings = &settings;
    links.window = &window;
    links.clock = &clock;
    links.box = &box;
    links.scalePanel = &scale;
    links.strip = &strip;
    // Counts mouse releases on the scale image; ClicksOnTheStripAndTheScale expects exactly one.
    links.scaleMouseUp = [this] { ++scaleClicks; };
    displays.Attach(links);
  }
  // One block of a sine at `hz` through the block processor's transform.
  void Tone(double hz, double amplitude = 0.5) {
    // 2048 samples at 11025 Hz; phase keeps counting across calls, so consecutive blocks continue
    // one unbroken sine.
    std::vector<float> block(2048);
    for (size_t i = 0; i < block.size(); ++i) {
      block[i] = float(amplitude * std::sin(2 * M_PI * hz * double(phase++) / 11025.0));
    }
    engine.rxBlocks.ProcessInputBlock(block.data());
  }
  // Pixel of the last painted box image, meaningful only after a paint has produced a non-null
  // image.
  QColor Shown(int x, int y) const { return displays.Shown().pixelColor(x, y); }

  QApplication& app = test::TestApp();
  test::FakeEngineWindow window;
  test::FakeRxSink sink;
  TEngine engine{window, sink};
  TAppSettings settings;
  test::FakeClock clock;
  QWidget box, scale, strip;
  int scaleClicks = 0;
  uint64_t phase = 0;
  TDisplays displays;
};

// SetZoom keeps 4 but turns the unsupported 7 into 1; the menu check follows the value actually
// taken and the earlier item is unchecked.
TEST(Displays, SetZoomTakesOneForAnythingElseAndChecksItsItem) {
  Rig r;
  r.displays.SetZoom(4);
  EXPECT_EQ(r.engine.params.Zoom, 4);
  EXPECT_TRUE(r.window.checked["4:1 (Alt-4)"]);
  r.displays.SetZoom(7);
  EXPECT_EQ(r.engine.params.Zoom, 1);
  EXPECT_TRUE(r.window.checked["1:1 (Alt-1)"]);
  EXPECT_FALSE(r.window.checked["4:1 (Alt-4)"]);
}

TEST(Displays, NothingIsPaintedWhilePausedOrIntoABoxOfNoSize) {
  Rig r;
  // Any nonzero DisplayPause blocks the spectrum, the waterfall and the strip alike; the images
  // stay null because nothing has been painted yet.
  r.engine.display.DisplayPause = 3;
  r.displays.PaintSpectrum();
  r.displays.RepaintOscillogram();
  EXPECT_TRUE(r.displays.Shown().isNull());
  EXPECT_TRUE(r.displays.StripShown().isNull());
  r.settings.WaterFall = 1;
  r.displays.PaintSpectrum();
  EXPECT_TRUE(r.displays.Shown().isNull());
  r.engine.display.DisplayPause = 0;
  // With the pause off, a box with either side zero still produces no image.
  for (QSize size : {QSize(0, 150), QSize(800, 0), QSize(0, 0)}) {
    r.box.resize(size);
    // The strip follows the box: its width always, and its height drops to zero only when the box
    // height does, so (0, 150) leaves a 0 × 15 strip.
    r.strip.resize(size.width(), size.height() == 0 ? 0 : 15);
    r.displays.PaintSpectrum();
    r.displays.RepaintOscillogram();
    EXPECT_TRUE(r.displays.Shown().isNull());
  }
  // Restoring the size makes the same call paint, so the earlier null results came from the pause
  // and the sizes alone.
  r.box.resize(800, 150);
  r.displays.PaintSpectrum();
  EXPECT_FALSE(r.displays.Shown().isNull());
}

TEST(Displays, AToneAtTheReceiveMarkPeaksUnderItsMarker) {
  for (int zoom = 1; zoom <= 5; ++zoom) {
    Rig r;
    r.displays.SetZoom(zoom);
    // Mark and space of the default RTTY pair; the peak-held trace off, to see the current one.
    r.settings.PeakSpectrumColor = r.settings.FFTBackground;
    r.settings.RxMarkColor = 0x00FF00;  // green
    // RxTone counts 32768 units per 11025 Hz, so a mark near 1700 Hz is about 5052 units.
    const double hz = r.engine.params.RxTone[0] * 11025.0 / 32768.0;
    // Four blocks, so the averaged spectrum has settled on the tone before it is scaled.
    for (int i = 0; i < 4; ++i) r.Tone(hz);
    // Scaled to the top of the display, the shape kept.
    auto& avg = r.engine.rxBlocks.Spectrum.SpectrumAvg;
    // Only bins 55 to 743 set the scale, so a strong value outside them cannot flatten the trace.
    const float top = *std::max_element(avg.begin() + 55, avg.begin() + 744);
    ASSERT_GT(top, 0.0f);
    // Every bin is divided by the largest in range and multiplied by 1.9; for example, a bin at
    // half the peak ends at 0.95.
    for (float& a : avg) a = a * 1.9f / top;
    r.displays.PaintSpectrum();
    const DisplayGeometry& g = r.displays.Geometry();
    const QImage& shown = r.displays.Shown();
    ASSERT_FALSE(shown.isNull());
    // The highest point of the trace (the marker covers the tone's own column).
    const QColor trace = Rgb(r.settings.CurrSpectrumColor);
    // bestY only shrinks, so each column is searched only above the best row so far. A later
    // column wins only when it is strictly higher, so equal peaks keep the leftmost.
    int bestX = -1, bestY = shown.height();
    for (int x = 0; x < shown.width(); ++x) {
      for (int y = 0; y < bestY; ++y) {
        if (shown.pixelColor(x, y) == trace) {
          bestX = x;
          bestY = y;
          break;
        }
      }
    }
    const int markerX = g.BoxToneX(r.engine.params.RxTone[0]);
    // The allowed gap grows by one pixel per zoom step, from 1 at 1:1 to 5 at 5:1.
    EXPECT_LE(std::abs(bestX - markerX), zoom) << "zoom " << zoom;
    // BoxToneX includes the scope square's width on the left, so it must equal scopeSide plus the
    // bin's column.
    EXPECT_EQ(g.scopeSide + g.BinX(r.engine.params.RxToneBin[0]), markerX) << "zoom " << zoom;
    // Receive markers are checked in the top rows, for both the mark and the space tone.
    EXPECT_EQ(r.Shown(markerX, 3), Rgb(r.settings.RxMarkColor)) << "zoom " << zoom;
    EXPECT_EQ(r.Shown(g.BoxToneX(r.engine.params.RxTone[1]), 3), Rgb(r.settings.RxMarkColor));
    // The transmit markers: three pixels wide in the bottom quarter only.
    const int txX = g.BoxToneX(r.engine.params.TxTone[0]);
    // Row 145 lies in the bottom quarter of the 150-row box (from about row 113 down) and row 50
    // does not; the columns at ±1 show the three-pixel width.
    EXPECT_EQ(r.Shown(txX - 1, 145), Rgb(r.settings.TxMarkColor));
    EXPECT_EQ(r.Shown(txX + 1, 145), Rgb(r.settings.TxMarkColor));
    EXPECT_NE(r.Shown(txX + 1, 50), Rgb(r.settings.TxMarkColor));
    // The status panels read back the mark frequency and the 170 Hz shift of the default pair.
    EXPECT_EQ(r.window.panels[5], "1700 Hz");
    EXPECT_EQ(r.window.panels[6], "170 Hz");
    EXPECT_EQ(r.window.panels[2], "1700 Hz");
  }
}

TEST(Displays, DtmfMarksItsEightTonesAndPs33x5ItsBandEdges) {
  Rig r;
  r.settings.RxMarkColor = 0x00FF00;
  r.engine.params.Mode = kModeDtmf;
  r.displays.PaintSpectrum();
  const DisplayGeometry& g = r.displays.Geometry();
  // The eight DTMF frequencies, each converted with HzToUnits, must be marked in row 2 in the
  // receive colour.
  for (int hz : {697, 770, 852, 941, 1209, 1336, 1477, 1633}) {
    EXPECT_EQ(r.Shown(g.BoxToneX(HzToUnits(hz)), 2), QColor(0, 255, 0)) << hz;
  }
  // In PS33x5 the markers sit at the engine's band limits instead of at tone positions.
  r.engine.params.Mode = kModePs33x5;
  r.displays.PaintSpectrum();
  for (double hz : {r.engine.ps33x5.BandLowerHz(), r.engine.ps33x5.BandUpperHz()}) {
    EXPECT_EQ(r.Shown(g.BoxToneX(HzToUnits(hz)), 2), QColor(0, 255, 0)) << hz;
  }
}

TEST(Displays, TheSquelchLineAndTheAfcMarks) {
  Rig r;
  r.settings.RxMarkColor = 0x00FF00;
  r.engine.rxBlocks.IsSquelch = 1;
  r.engine.rxBlocks.AfcOn = 1;
  r.engine.params.AfcRefBin[0] = 400;
  r.displays.PaintSpectrum();
  const DisplayGeometry& g = r.displays.Geometry();
  // The squelch line's row comes from the same level-to-row mapping, for a 150-row box.
  const int y = LevelToPixelRow(r.engine.rxBlocks.SquelchLevel, 150, true);
  EXPECT_EQ(r.Shown(10, y), Rgb(r.settings.ThresholdColor));
  const int x = g.BinX(400);
  // The AFC mark runs up from the bottom row: row 113 still has the mark colour, row 100 does not.
  EXPECT_EQ(r.Shown(x, 149), Rgb(r.settings.RxMarkColor));
  EXPECT_EQ(r.Shown(x, 113), Rgb(r.settings.RxMarkColor));
  EXPECT_NE(r.Shown(x, 100), Rgb(r.settings.RxMarkColor));
}

TEST(Displays, TheScopeSquareNeedsAPskModeAndABoxWideEnough) {
  // Expected scope side for each mode, box size and waterfall flag. A BPSK31 box of 800 × 60 gets
  // a 60-pixel square, BPSK125 loses it in waterfall mode while QPSK31 keeps it, RTTY has none,
  // and a width of 130 gets none while 131 gets 92.
  struct Case {
    int mode, w, h, waterfall, side;
  };
  const Case cases[] = {
      {kModeBpsk31, 800, 150, 0, 92}, {kModeBpsk31, 800, 60, 0, 60},   {kModeBpsk125, 800, 150, 0, 92},
      {kModeBpsk125, 800, 150, 1, 0}, {kModeQpsk31, 800, 150, 1, 92},  {kModeRtty, 800, 150, 0, 0},
      {kModeBpsk31, 130, 100, 0, 0},  {kModeBpsk31, 131, 100, 0, 92}, {kModeBpsk31, 100, 150, 0, 0},
  };
  for (const Case& c : cases) {
    Rig r(c.w, c.h);
    r.engine.params.Mode = c.mode;
    r.settings.WaterFall = c.waterfall;
    r.displays.PaintSpectrum();
    EXPECT_EQ(r.displays.Geometry().scopeSide, c.side) << c.mode << " " << c.w << "x" << c.h;
    // The spectrum takes whatever width the square leaves; for example, 800 − 92 = 708.
    EXPECT_EQ(r.displays.Geometry().spectrumWidth, c.w - c.side);
    // The phase scope is visible exactly when it has a side.
    EXPECT_EQ(r.displays.CirTune().Visible(), c.side != 0);
  }
  Rig r;
  r.engine.params.Mode = kModeBpsk31;
  // With PhaseShow off, even BPSK31 gets no square.
  r.settings.PhaseShow = 0;
  // A stale panel text that the paint must clear once mark and space are equal.
  r.window.panels[6] = "old";
  r.engine.params.RxTone[0] = r.engine.params.RxTone[1] = 5052;  // one tone: no shift shown
  r.displays.PaintSpectrum();
  EXPECT_EQ(r.displays.Geometry().scopeSide, 0);
  EXPECT_EQ(r.window.panels[5], "1700 Hz");
  EXPECT_EQ(r.window.panels[6], "");
}

TEST(Displays, TheWaterfallScrollsEveryLineOnceNewestFirst) {
  for (int zoom = 1; zoom <= 5; ++zoom) {
    constexpr int kHeight = 20;
    Rig r(600, kHeight);
    r.settings.WaterFall = 1;
    r.displays.SetZoom(zoom);
    // The waterfall has a marker colour of its own, separate from the spectrum's RxMarkColor.
    r.settings.Waterfall.RxMarkColor = 0x0000FF;
    // Lines of one level each, all different.
    std::vector<int> entries;
    // 22 lines go into a 20-row waterfall, so the first two scroll off. The levels 2 × 0.7^i all
    // differ, and the ASSERT below checks that they also map to different palette entries.
    for (int i = 0; i < kHeight + 2; ++i) {
      const float level = float(2.0 * std::pow(0.7, i));
      r.engine.rxBlocks.Spectrum.SpectrumAvg.fill(level);
      r.displays.PaintSpectrum();
      entries.push_back(r.displays.Palette().EntryOf(level));
    }
    ASSERT_EQ(std::set<int>(entries.begin(), entries.end()).size(), entries.size());
    const DisplayGeometry& g = r.displays.Geometry();
    const int x = 590;  // on the line at every zoom, away from the markers
    // Column 590 must still lie inside the spectrum at this zoom, not past its last bin.
    ASSERT_LT(x, g.BinX(743));
    for (int y = 0; y < kHeight; ++y) {
      // Row y holds entry 21 − y: row 0 the newest line (i = 21), row 19 the third line painted (i
      // = 2).
      const TRgb c = r.displays.Palette().Rgb(entries[size_t(kHeight + 1 - y)]);
      EXPECT_EQ(r.Shown(x, y), QColor(c.r, c.g, c.b)) << "zoom " << zoom << " row " << y;
    }
    // The receive markers stand over the picture and never enter the history.
    const int markerX = g.BoxToneX(r.engine.params.RxTone[0]);
    EXPECT_EQ(r.Shown(markerX, 5), Rgb(r.settings.Waterfall.RxMarkColor));
    // Recolouring and painting again changes the marker at once, so it is drawn over each frame
    // rather than scrolled with the lines; the picture on both sides of it stays equal.
    r.settings.Waterfall.RxMarkColor = 0x00FF00;
    r.displays.PaintSpectrum();
    EXPECT_EQ(r.Shown(markerX, 5), Rgb(0x00FF00));
    EXPECT_EQ(r.Shown(markerX + 3, 5), r.Shown(markerX - 3, 5));
  }
}

TEST(Displays, TheWaterfallWritesOnlyInsideItsImage) {
  // Run in the AddressSanitizer build: any write past a row or the image is reported.
  for (int zoom = 1; zoom <= 5; ++zoom) {
    // Widths of 200 and 4000, with the centre at either end of the bin range, push the shown band
    // against each edge. 70 paints wrap the 30-row write position more than twice.
    for (int width : {200, 4000}) {
      for (int centre : {56, 742}) {
        Rig r(width, 30);
        r.settings.WaterFall = 1;
        r.displays.SetZoom(zoom);
        r.engine.params.FFTCenterFreq = centre;
        r.engine.rxBlocks.Spectrum.SpectrumAvg.fill(0.3f);
        for (int i = 0; i < 70; ++i) r.displays.PaintSpectrum();
        EXPECT_EQ(r.displays.Shown().width(), width);
        // The write position must stay within the image's 30 rows.
        EXPECT_GE(r.displays.WaterfallRow(), 0);
        EXPECT_LT(r.displays.WaterfallRow(), 30);
      }
    }
  }
}

TEST(Displays, TheScaleMarksThousandsWithLongTicksAndLabels) {
  Rig r;
  r.displays.PaintSpectrum();
  const QImage& scale = r.displays.ScaleShown();
  ASSERT_EQ(scale.size(), QSize(800, 14));
  // A pixel counts as ink when its grey value is below 100.
  const auto dark = [&](int x, int y) { return qGray(scale.pixel(x, y)) < 100; };
  // At zoom 1 the 1000 Hz tick is at column 269 and 17 pixels long (the whole 14-pixel scale).
  for (int y = 0; y < 14; ++y) EXPECT_TRUE(dark(269, y)) << y;
  int ink = 0;
  // The label area right of the tick, rows 5 to 13.
  for (int x = 271; x < 295; ++x)
    for (int y = 5; y < 14; ++y) ink += dark(x, y);
  EXPECT_GT(ink, 10);  // "1000"
  // 1100 Hz: 5 pixels, no label.
  const int x1100 = int(std::floor((1100 * 2048.0 / 11025.0 - 55) + r.displays.Geometry().Origin() + 0.5)) - 1;
  EXPECT_TRUE(dark(x1100, 4));
  EXPECT_FALSE(dark(x1100, 5));
  // Nothing but ticks between 1900 Hz and 2000 Hz (the label of 1000 reaches past 1100).
  const int x1900 = x1100 + int(std::lround(800 * 2048.0 / 11025.0));
  EXPECT_TRUE(dark(x1900, 4));
  ink = 0;
  // The 16 columns after the 1900 Hz tick must be free of ink in every row.
  for (int x = x1900 + 1; x < x1900 + 17; ++x)
    for (int y = 0; y < 14; ++y) ink += dark(x, y);
  EXPECT_EQ(ink, 0);
}

TEST(Displays, TheStripTracesTheLevelRing) {
  Rig r;
  // Logarithmic oscillogram, with the ring still holding only zeros.
  r.settings.LogarithmicOscillogram = 1;
  r.displays.RepaintOscillogram();
  const QImage& strip = r.displays.StripShown();
  ASSERT_EQ(strip.size(), QSize(800, 15));
  const QColor signal = Rgb(r.settings.SignalColor);
  // Zeros: a flat trace on the centre line (the centre line is drawn over it from x = 1).
  for (int x = 1; x < 799; ++x) EXPECT_EQ(strip.pixelColor(x, 7), Rgb(r.settings.ThresholdColor)) << x;
  // Only column 0 keeps the signal colour on the centre row, and there the trace is one pixel
  // high.
  EXPECT_EQ(strip.pixelColor(0, 7), signal);
  for (int y : {6, 8}) EXPECT_NE(strip.pixelColor(0, y), signal);
  // The strongest negative level lands on the bottom row, the strongest positive on the top.
  r.engine.levels.Write(r.engine.params.LevelRingIndex, 2.0);
  r.engine.levels.Write(r.engine.params.LevelRingIndex, -2.0);
  r.displays.RepaintOscillogram();
  // The newest level is drawn at column 798 and the one before it at 797; the largest magnitudes
  // reach the outer rows 14 and 0.
  EXPECT_EQ(strip.pixelColor(798, 14), signal);
  EXPECT_EQ(strip.pixelColor(797, 0), signal);
}

TEST(Displays, AWideStripDrawsNoLevelTwice) {
  Rig r(3000, 150);
  // Linear scale with every ring entry at 1.0, so each drawn level lands on row 0.
  r.settings.LogarithmicOscillogram = 0;
  for (uint32_t i = 0; i < LevelRing::kSize; ++i) r.engine.levels.Write(r.engine.params.LevelRingIndex, 1.0);
  r.displays.RepaintOscillogram();
  const QImage& strip = r.displays.StripShown();
  const QColor signal = Rgb(r.settings.SignalColor);
  // The ring's 2048 levels fill the right end; left of them only the background and the centre line.
  for (int x = 0; x < 3000 - 1 - 2048; ++x) EXPECT_NE(strip.pixelColor(x, 0), signal) << x;
  for (int x = 3000 - 1 - 2048; x < 2999; ++x) EXPECT_EQ(strip.pixelColor(x, 0), signal) << x;
}

TEST(Displays, ScopeVectorsOfAnyLengthReachOneRadius) {
  WaterfallPalette palette;
  BuildWaterfallPalette(TWaterfallSettings{}, palette);
  TCirTune scope;
  scope.SetLook(&palette, Qt::white);
  // A 92 × 150 scope with centre (46, 75) and a 40-pixel radius, as the expected end points show.
  scope.SetSize(92, 150);
  const QImage empty = scope.Image();
  // A zero vector and a NaN component both return false and leave the image as it was.
  EXPECT_FALSE(scope.DrawVector(0.0, 0.0));
  EXPECT_FALSE(scope.DrawVector(NAN, 1.0));
  EXPECT_EQ(scope.Image(), empty);
  std::vector<QColor> ends;
  // Magnitudes from 0.002 to 2.0 all end at column 86 and never at 87; only the colour at the end
  // depends on the magnitude.
  for (double m : {0.002, 0.05, 2.0}) {
    scope.SetSize(92, 150);
    // The second argument points right and the first points up: (0, m) ends at (86, 75), (1, 0) at
    // (46, 35) and (0, −1) at (6, 75).
    ASSERT_TRUE(scope.DrawVector(0.0, m));  // straight right: to (46 + 40, 75)
    ends.push_back(scope.Image().pixelColor(86, 75));
    EXPECT_EQ(scope.Image().pixelColor(87, 75), empty.pixelColor(87, 75));
  }
  EXPECT_NE(ends[0], ends[1]);
  EXPECT_NE(ends[1], ends[2]);
  // Wider than high: hidden, draws nothing.
  scope.SetSize(100, 60);
  EXPECT_FALSE(scope.Visible());
  EXPECT_FALSE(scope.DrawVector(1.0, 0.0));
}

TEST(Displays, PskDecisionsReachTheBoxAtMostEvery50Ms) {
  Rig r;
  r.engine.params.Mode = kModeBpsk31;
  r.displays.PaintSpectrum();
  ASSERT_TRUE(r.displays.CirTune().Visible());
  // The background at the end point of a rightward vector, taken before any vector is drawn.
  const QColor background = r.Shown(46 + 40, 75);
  TPskDecoder& psk = r.engine.psk;
  psk.Enabled = 1;
  auto decide = [&](double i, double q) {
    // Decisions index the scope ring through kScopeMask, so the counter can grow past the ring's
    // size and wrap.
    psk.Scope[psk.Decisions & TPskDecoder::kScopeMask] = {i, q};
    ++psk.Decisions;
  };
  decide(0.0, 1.0);
  // The first draw is copied to the box at once.
  r.displays.DrawScopeVectors();
  EXPECT_NE(r.Shown(86, 75), background);  // copied to the box
  decide(1.0, 0.0);  // straight up: to (46, 35)
  // 20 ms after the copy the vector is drawn into the scope but not yet copied.
  r.clock.nowMs += 20;
  r.displays.DrawScopeVectors();
  EXPECT_EQ(r.Shown(46, 35), background);  // too soon
  // 60 ms after the first copy, the next draw copies both vectors made since then.
  r.clock.nowMs += 40;
  decide(0.0, -1.0);
  r.displays.DrawScopeVectors();
  EXPECT_NE(r.Shown(46, 35), background);  // both since the last copy
  EXPECT_NE(r.Shown(6, 75), background);
}

TEST(Displays, ClicksOnTheStripAndTheScale) {
  Rig r;
  r.displays.PaintSpectrum();
  // Any nonzero pause; a release on the strip sets it back to 0.
  r.engine.display.DisplayPause = 400;
  // A left-button release with no buttons still held.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&r.strip, &release);
  EXPECT_EQ(r.engine.display.DisplayPause, 0);
  // The scale panel holds a child named ScaleImage that fills it, and releases there call
  // scaleMouseUp.
  QWidget* scaleImage = r.scale.findChild<QWidget*>(QStringLiteral("ScaleImage"));
  ASSERT_NE(scaleImage, nullptr);
  EXPECT_EQ(scaleImage->size(), r.scale.size());
  QApplication::sendEvent(scaleImage, &release);
  EXPECT_EQ(r.scaleClicks, 1);
}

}  // namespace
}  // namespace vestrel

namespace vestrel {
namespace {

// The window with its own displays, shown at 900 x 700 and started.
struct ShownWindow {
  // The form's display dependency is nulled, so the window builds its own displays. parts is
  // declared before f and f before w, which refers into f.
  ShownWindow(const char* name, WaveBackend* backend)
      : f(parts, test::UniqueSemaphoreName(name), {}, nullptr, false, backend,
          [](TRxFormDeps& d) { d.display = nullptr; }),
        w(*f.form) {
    w.resize(900, 700);
    w.show();
    f.Ticks(30);
  }
  test::RecordingFormParts parts;
  test::Form f;
  TRxForm& w;
};

TEST(DisplaysInTheWindow, TheSpectrumBoxShowsTheBandWithItsMarkersAndTheStripFollowsOscShow) {
  ShownWindow window("displays", nullptr);
  TRxForm& w = window.w;
  ASSERT_TRUE(w.controls().EngineStarted);
  // Zoom 2 must check its menu item and uncheck 1:1.
  w.display().SetZoom(2);
  ASSERT_NE(w.MenuItem("2:1 (Alt-2)"), nullptr);
  EXPECT_TRUE(w.MenuItem("2:1 (Alt-2)")->isChecked());
  EXPECT_FALSE(w.MenuItem("1:1 (Alt-1)")->isChecked());
  w.settings().RxMarkColor = 0x00FF00;
  // Dispatching the message paints the spectrum into the real FFTBox, which is read back with
  // grab().
  w.Dispatch(WM_SPECTRUM_READY);
  const QImage shown = w.controls().FFTBox->grab().toImage();
  ASSERT_EQ(shown.size(), w.controls().FFTBox->size());
  // A separate geometry built from zoom and box width alone must agree with the window's origin
  // and marker column.
  DisplayGeometry g;
  g.zoom = 2;
  g.spectrumWidth = w.controls().FFTBox->width();
  EXPECT_EQ(w.display().DisplayOrigin(), g.DisplayOrigin());
  // Mapping the marker's column back through UnitsAtBoxX may miss the tone by up to 8 units, about
  // 8 × 11025 / 32768 ≈ 2.7 Hz.
  const int x = g.BoxToneX(w.engine().params.RxTone[0]);
  EXPECT_EQ(shown.pixelColor(x, 2), QColor(0, 255, 0));
  // A click at the marker's column is at its tone.
  EXPECT_LE(std::abs(g.UnitsAtBoxX(x) - w.engine().params.RxTone[0]), 8);
  // The frequency scale fills the panel under the box.
  auto* scale = w.controls().ScalePanel->findChild<QWidget*>(QStringLiteral("ScaleImage"));
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->width(), w.controls().ScalePanel->width());
  // The oscillogram strip: 15 pixels across the window, one pixel while hidden.
  EXPECT_EQ(w.controls().PaintBox1->maximumHeight(), 15);
  EXPECT_GT(w.controls().PaintBox1->width(), w.controls().FFTBox->width());
  // Hiding collapses the strip to 1 pixel and clears OscShow; showing it again restores 15.
  w.ShowOscillogram(false);
  EXPECT_EQ(w.controls().PaintBox1->maximumHeight(), 1);
  EXPECT_EQ(w.settings().OscShow, 0);
  w.ShowOscillogram(true);
  EXPECT_EQ(w.controls().PaintBox1->maximumHeight(), 15);
}

}  // namespace
}  // namespace vestrel

namespace vestrel {
namespace {

// A new spectrum is drawn unless the window lags three or more capture buffers behind the
// card; a file decoded in real time is drawn whatever waits.
TEST(DisplaysInTheWindow, TheSpectrumIsSkippedOnlyWhileLiveAudioLags) {
  // The fake backend lets the test set capture.full, the number of capture buffers waiting.
  FakeWaveBackend backend;
  ShownWindow window("lag", &backend);
  TRxForm& w = window.w;
  ASSERT_TRUE(w.controls().EngineStarted);
  auto& driver = dynamic_cast<TEngineDriver&>(w.engineDriver());
  TEngine& e = w.engine();
  // Default zoom and the box width give the marker column for every case.
  DisplayGeometry g;
  g.spectrumWidth = w.controls().FFTBox->width();
  const int x = g.BoxToneX(e.params.RxTone[0]);
  const struct {
    uint32_t waiting;
    int feedMode;
    bool drawn;
  } cases[] = {{2, 0, true}, {3, 0, false}, {3, 1, true}, {8, 1, true}, {8, 2, false}};
  int32_t colour = 0x00FF00;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waiting << " waiting, feed mode " << c.feedMode);
    // The XOR flips the red byte each case (0x00FFFF, 0x00FF00, 0x00FFFF, …), so a skipped paint
    // leaves the previous case's colour and the match fails as expected.
    colour ^= 0x0000FF;  // a marker colour of its own for each case
    w.settings().RxMarkColor = colour;
    driver.soundDevices().capture.full = c.waiting;
    e.rxBlocks.FeedMode = c.feedMode;
    w.Dispatch(WM_SPECTRUM_READY);
    // Lag and feed mode are reset right after the dispatch, so they do not affect the next case or
    // later ticks.
    driver.soundDevices().capture.full = 0;
    e.rxBlocks.FeedMode = 0;
    const QColor shown = w.controls().FFTBox->grab().toImage().pixelColor(x, 2);
    EXPECT_EQ(shown == Rgb(colour), c.drawn) << shown.name().toStdString();
  }
  // Stops the engine while the fake backend, declared first, still exists.
  w.ShutdownEngine();
}

}  // namespace
}  // namespace vestrel
