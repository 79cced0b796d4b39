/*
 * Draws the receive displays into off-screen images and shows them through an event filter on the
 * window's boxes. PaintSpectrum, or PaintWaterfall when the waterfall setting is on, first calls
 * Layout. Layout rebuilds the images after a change of size, zoom, centre or frequency scale, or
 * after a relayout request. The new trace or waterfall line then goes to Show, which places it
 * right of the phase-scope square, adds the tone markers and refreshes the status panels. The
 * phase scope gathers PSK decisions in its own image, which is copied into the box image at
 * intervals. The busy flags keep a paint from starting while another of the same kind runs.
 */
#include "app/displays/displays.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/core/app_window.h"
#include "app/window/font_setting_qt.h"
#include "engine/engine.h"
#include "engine/frequency_unit.h"
#include "platform/clock.h"

namespace vestrel {

namespace {

// However high the box, the phase scope's square is never more than 92 pixels on a side.
constexpr int kMaxScopeSide = 92;
constexpr uint64_t kScopeCopyMs = 50;
// Converts tone units to hertz for the status panels; 1000 units is about 336 Hz.
constexpr double kUnitsToHz = 0.3364563;  // 11025 / 32768

QColor EntryColour(const WaterfallPalette& p, int entry) {
  const TRgb c = p.Rgb(entry);
  return QColor(c.r, c.g, c.b);
}

QColor SystemRole(QPalette::ColorRole role) { return QApplication::palette().color(role); }

// The mode's row has separate phase-scope flags for the waterfall and for the spectrum view.
bool IsPsk(int mode, bool waterfall) {
  return waterfall ? ModeRowOf(mode).phaseScopeOnWaterfall : ModeRowOf(mode).phaseScope;
}

// Rounds half up to whole hertz, so 336.46 gives "336 Hz"; a value that is not finite shows as "0
// Hz".
std::string HzText(double hz) {
  const double r = std::floor(hz + 0.5);
  return std::to_string(std::isfinite(r) ? int64_t(r) : int64_t{0}) + " Hz";
}

}  // namespace

// A square wider than high hides the scope and keeps the old size; a size of zero is stored and
// visible_ is set, but nothing is drawn.
void TCirTune::SetSize(int w, int h) {
  if (h < w) {
    visible_ = false;
    return;
  }
  w_ = w;
  h_ = h;
  visible_ = true;
  if (w <= 0 || h <= 0) return;
  if (image_.width() != w || image_.height() != h) image_ = QImage(w, h, QImage::Format_RGB32);
  // Every call refills the image, so calling it again with the same size erases the drawn vectors;
  // DrawScopeVectors relies on this after each copy.
  image_.fill(palette_ != nullptr ? EntryColour(*palette_, 0) : QColor(Qt::black));
  QPainter p(&image_);
  p.setPen(mark_);
  // The circle inset by 5 pixels in the square of side w, centred vertically.
  const int top = (h - w) / 2;
  p.drawEllipse(QRect(5, top + 5, w - 10, w - 10));
  // Ticks 5 pixels long at the circle's left, right, top and bottom. With w 92 and h 92, the
  // centre is at (46, 46) and the left tick runs from x 5 to x 10.
  const int cx = w / 2, cy = top + w / 2;
  p.drawLine(5, cy, 10, cy);
  p.drawLine(w - 6, cy, w - 11, cy);
  p.drawLine(cx, top + 5, cx, top + 10);
  p.drawLine(cx, top + w - 6, cx, top + w - 11);
}

// ScopeVector turns the I/Q pair into a line and a palette entry for this size; when it declines,
// nothing is drawn. Without a palette the line is white.
bool TCirTune::DrawVector(double a, double b) {
  if (!Visible() || image_.isNull()) return false;
  ScopeLine line;
  if (!ScopeVector(a, b, w_, h_, line)) return false;
  QPainter p(&image_);
  p.setPen(palette_ != nullptr ? EntryColour(*palette_, line.entry) : QColor(Qt::white));
  p.drawLine(line.x0, line.y0, line.x1, line.y1);
  return true;
}

// scaleImage_ is a child of the scale panel, so Qt deletes it with that panel; only the filters
// are removed here.
TDisplays::~TDisplays() {
  for (QWidget* w : {links_.box, links_.strip, links_.scalePanel, scaleImage_}) {
    if (w != nullptr) w->removeEventFilter(this);
  }
}

// Must come before any painting, because the filter routes the boxes' paint events to the images.
// The scale image is a child widget covering the panel and is lowered beneath the panel's other
// children. Building the palette last also marks the layout stale.
void TDisplays::Attach(const DisplayLinks& links) {
  links_ = links;
  for (QWidget* w : {links_.box, links_.strip, links_.scalePanel}) {
    if (w != nullptr) w->installEventFilter(this);
  }
  if (links_.scalePanel != nullptr) {
    scaleImage_ = new QWidget(links_.scalePanel);
    scaleImage_->setObjectName(QStringLiteral("ScaleImage"));
    scaleImage_->setGeometry(links_.scalePanel->rect());
    scaleImage_->lower();
    scaleImage_->installEventFilter(this);
  }
  BuildWaterfallPalette();
}

bool TDisplays::Paused() const { return links_.engine->display.DisplayPause != 0; }

// More than two capture buffers waiting, outside FeedMode 1, makes DrawScopeVectors skip copying
// the scope into the box.
bool TDisplays::BuffersBehind() const {
  const TRxBlockProcessor& rx = links_.engine->rxBlocks;
  return rx.CaptureBuffersWaiting.load(std::memory_order_relaxed) > 2 && rx.FeedMode != 1;
}

// The scope gets the palette and the receive-mark colour for its circle. A relayout refills the
// images with the new background.
void TDisplays::BuildWaterfallPalette() {
  if (links_.settings == nullptr) return;
  vestrel::BuildWaterfallPalette(links_.settings->Waterfall, palette_);
  cirTune_.SetLook(&palette_, ColourOf(links_.settings->Waterfall.RxMarkColor, Qt::white));
  relayout_ = true;
}

// The engine returns the zoom it accepts; without an engine, ValidZoom does. Of the menu items
// "1:1 (Alt-1)" to "5:1 (Alt-5)", only the accepted one is checked, so zoom 3 checks "3:1
// (Alt-3)".
void TDisplays::SetZoom(int zoom) {
  const int z = links_.engine != nullptr ? links_.engine->SetZoom(zoom) : ValidZoom(zoom);
  if (links_.window != nullptr) {
    for (int k = 1; k <= 5; ++k) {
      links_.window->SetMenuChecked(std::to_string(k) + ":1 (Alt-" + std::to_string(k) + ")", k == z);
    }
  }
  relayout_ = true;
}

// When nothing has changed, returns at once and says whether the last layout left something to
// draw. Otherwise it clears the engine's scale-changed flag, chooses the scope square and rebuilds
// the box image and either the waterfall or the spectrum image.
bool TDisplays::Layout(bool waterfall) {
  const TEngine& engine = *links_.engine;
  const int w = links_.box->width(), h = links_.box->height();
  const int zoom = ValidZoom(engine.params.Zoom);
  const bool changed = relayout_ || w != boxW_ || h != boxH_ || engine.display.FrequencyScaleChanged != 0 ||
                       waterfall != waterfallLaidOut_ || zoom != geometry_.zoom ||
                       engine.params.FFTCenterFreq != geometry_.centreBin;
  if (!changed) return w > 0 && h > 0 && geometry_.spectrumWidth > 0;
  relayout_ = false;
  links_.engine->FrequencyScaleRedrawn();
  boxW_ = w;
  boxH_ = h;
  waterfallLaidOut_ = waterfall;
  geometry_.zoom = zoom;
  geometry_.centreBin = engine.params.FFTCenterFreq;
  geometry_.scopeSide = 0;
  // The scope needs PhaseShow, a box more than 30 pixels wider than high, and a PSK mode. A 400 x
  // 80 box gets an 80-pixel square; a 400 x 200 box gets a 92-pixel square centred in its 200
  // rows.
  if (links_.settings->PhaseShow != 0 && h + 30 < w && IsPsk(engine.params.Mode, waterfall)) {
    geometry_.scopeSide = std::min(h, kMaxScopeSide);
    cirTune_.SetSize(geometry_.scopeSide, h);
  } else {
    cirTune_.Hide();
  }
  // The spectrum takes the rest of the width. With no room, the box image is dropped, and the
  // paint event then falls back to the widget's own painting.
  geometry_.spectrumWidth = std::max(w - geometry_.scopeSide, 0);
  if (w <= 0 || h <= 0 || geometry_.spectrumWidth <= 0) {
    shown_ = QImage();
    return false;
  }
  shown_ = QImage(w, h, QImage::Format_RGB32);
  shown_.fill(EntryColour(palette_, 0));
  if (cirTune_.Visible()) {
    QPainter p(&shown_);
    p.drawImage(0, 0, cirTune_.Image());
  }
  if (waterfall) {
    // Twice the box height, so that any h consecutive rows form one block. Each line is written at
    // writeRow_ and again h rows below it, so the h rows from writeRow_ downward always hold the
    // last h lines, newest first.
    waterfall_ = QImage(geometry_.spectrumWidth, 2 * h, QImage::Format_BGR888);
    const uint8_t* c = palette_.Entry(0);
    // Every pixel starts as palette entry 0, the background of the empty waterfall.
    for (int y = 0; y < waterfall_.height(); ++y) {
      uint8_t* row = waterfall_.scanLine(y);
      for (int x = 0; x < geometry_.spectrumWidth; ++x) std::memcpy(row + size_t(x) * 3, c, 3);
    }
    // The first line goes to the last row of the upper half.
    writeRow_ = h;
  } else {
    spectrum_ = QImage(geometry_.spectrumWidth, h, QImage::Format_RGB32);
    waterfall_ = QImage();
  }
  DrawFrequencyScale();
  return true;
}

// busy_ stops a re-entered call. The scope vectors are drawn even when the layout leaves nothing
// to draw, but not while paused or busy.
void TDisplays::PaintSpectrum() {
  if (links_.engine == nullptr || links_.box == nullptr || busy_ || Paused()) return;
  if (links_.settings->WaterFall != 0) {
    PaintWaterfall();
    return;
  }
  busy_ = true;
  if (Layout(false)) {
    const TAppSettings& s = *links_.settings;
    const SpectrumArrays& sp = links_.engine->rxBlocks.Spectrum;
    const int h = boxH_;
    const bool logarithmic = s.LogarithmicSpectrum != 0;
    spectrum_.fill(ColourOf(s.FFTBackground, SystemRole(QPalette::Window)));
    QPainter p(&spectrum_);
    const DisplayGeometry& g = geometry_;
    // When Origin is negative, skips the ceiling of -Origin/zoom bins past kFirstBin, so Origin
    // -10 at zoom 3 skips 4. A positive Origin skips none.
    const int first = std::max(DisplayGeometry::kFirstBin, DisplayGeometry::kFirstBin + (-g.Origin() + g.zoom - 1) / g.zoom);
    std::vector<QPoint>& points = points_;
    // A polyline through each bin's level that stops at the first bin beyond the spectrum's width;
    // fewer than two points draw nothing. The peak is traced first, so the average is drawn over
    // it.
    auto trace = [&](const std::array<float, SpectrumArrays::kSize>& levels, const QColor& colour) {
      points.clear();
      for (int k = first; k <= DisplayGeometry::kLastBin; ++k) {
        const int x = g.BinX(k);
        if (x >= g.spectrumWidth) break;
        points.emplace_back(x, LevelToPixelRow(levels[size_t(k)], h, logarithmic));
      }
      p.setPen(colour);
      if (points.size() > 1) p.drawPolyline(points.data(), int(points.size()));
    };
    trace(sp.SpectrumPeak, ColourOf(s.PeakSpectrumColor, SystemRole(QPalette::Text)));
    trace(sp.SpectrumAvg, ColourOf(s.CurrSpectrumColor, SystemRole(QPalette::Text)));
    const TRxBlockProcessor& rx = links_.engine->rxBlocks;
    if (rx.IsSquelch != 0) {
      // The squelch threshold uses the same level-to-row scale as the traces, so it lines up with
      // them.
      const int y = LevelToPixelRow(rx.SquelchLevel, h, logarithmic);
      p.setPen(ColourOf(s.ThresholdColor, SystemRole(QPalette::Text)));
      p.drawLine(0, y, g.spectrumWidth - 1, y);
    }
    p.end();
    Show(spectrum_, false);
  }
  busy_ = false;
  DrawScopeVectors();
}

// Each call adds one line, taken from SpectrumAvg, then shows the newest h lines.
void TDisplays::PaintWaterfall() {
  if (links_.engine == nullptr || links_.box == nullptr || busy_ || Paused()) return;
  busy_ = true;
  if (Layout(true)) {
    const int h = boxH_;
    // The write row climbs one row a block and wraps from the top row to the last: after h
    // blocks every row holds one line, the newest at writeRow_ and the older ones below it.
    writeRow_ = writeRow_ <= 0 ? h - 1 : writeRow_ - 1;
    uint8_t* row = waterfall_.scanLine(writeRow_);
    PaintWaterfallLine(links_.engine->rxBlocks.Spectrum.SpectrumAvg.data(), geometry_, palette_, row);
    // The copy h rows below keeps the lower half equal to the upper half, so the view starting at
    // writeRow_ never runs past row 2h - 2. That view reads the rows in place without copying, so
    // it is drawn by Show before waterfall_ changes again.
    std::memcpy(waterfall_.scanLine(writeRow_ + h), row, size_t(geometry_.spectrumWidth) * 3);
    // Rows writeRow_ .. writeRow_ + h - 1: the newest line on top.
    Show(QImage(waterfall_.constScanLine(writeRow_), geometry_.spectrumWidth, h, waterfall_.bytesPerLine(),
                QImage::Format_BGR888),
         true);
  }
  busy_ = false;
  DrawScopeVectors();
}

// Panels come first, then the picture right of the scope square, then the markers over it.
// box.end() releases shown_ before ComposeMarkers opens another painter on it, since an image
// takes one active painter at a time. update() only schedules the paint event that draws shown_.
void TDisplays::Show(const QImage& picture, bool waterfall) {
  UpdatePanels();
  QPainter box(&shown_);
  box.drawImage(geometry_.scopeSide, 0, picture);
  box.end();
  ComposeMarkers(waterfall);
  links_.box->update();
}

// Full-height lines mark the receive tones, or the mode row's fixed marker frequencies when it
// lists any. AFC reference bins and transmit tones get short lines from row h - 1 up to 3h/4; with
// h 100 that is rows 99 to 75.
void TDisplays::ComposeMarkers(bool waterfall) {
  const TAppSettings& s = *links_.settings;
  const TModemParams& params = links_.engine->params;
  const DisplayGeometry& g = geometry_;
  const int h = boxH_;
  const int quarter = h * 3 / 4;
  const QColor rxColour = waterfall ? ColourOf(s.Waterfall.RxMarkColor, Qt::white)
                                    : ColourOf(s.RxMarkColor, SystemRole(QPalette::Text));
  const QColor txColour = waterfall ? ColourOf(s.Waterfall.TxMarkColor, Qt::white)
                                    : ColourOf(s.TxMarkColor, SystemRole(QPalette::Text));
  QPainter p(&shown_);
  // Markers never reach into the scope square.
  p.setClipRect(g.scopeSide, 0, g.spectrumWidth, h);
  p.setPen(rxColour);
  auto full = [&](int32_t units) {
    const int x = g.BoxToneX(units);
    p.drawLine(x, 0, x, h - 1);
  };
  const ModeRow& row = ModeRowOf(params.Mode);
  if (!row.markerHz.empty()) {
    for (int hz : row.markerHz) full(HzToUnits(hz));
  } else {
    full(params.RxTone[0]);
    // A second receive tone equal to the first would draw the same line twice, so it is skipped.
    if (params.RxTone[1] != params.RxTone[0]) full(params.RxTone[1]);
  }
  if (row.tones == ToneLayout::kPs33x5Band) {
    // The edges of the band the PS33X5 receiver searches.
    full(HzToUnits(links_.engine->ps33x5.BandLowerHz()));
    full(HzToUnits(links_.engine->ps33x5.BandUpperHz()));
  }
  if (links_.engine->rxBlocks.AfcOn != 0) {
    for (int32_t bin : params.AfcRefBin) {
      const int x = g.scopeSide + g.BinX(bin);
      p.drawLine(x, h - 1, x, quarter);
    }
  }
  if (row.txMarkers) {
    QPen pen(txColour);
    pen.setWidth(3);
    p.setPen(pen);
    const double rate = UsableTxRate(links_.engine->rates.OutSamplingFreq);
    for (int i = 0; i < 2; ++i) {
      if (i == 1 && params.TxTone[1] == params.TxTone[0]) break;
      // Each transmit tone is rescaled by the usable output rate over kRxRate and rounded before
      // it is placed on the scale.
      const int x = g.BoxToneX(RoundToInt32(params.TxTone[i] * rate / kRxRate));
      p.drawLine(x, h - 1, x, quarter);
    }
  }
}

// Shows the receive centre (one tone, or the mean of the pair), the pair's span (blank for a
// single tone) and the transmit centre. Receive tones 4000 and 4500 give "1430 Hz" and "168 Hz". A
// panel is written only when its text changes; the initial "\x01" is never produced by HzText, so
// the first call writes all three panels.
void TDisplays::UpdatePanels() {
  if (links_.window == nullptr) return;
  const TModemParams& params = links_.engine->params;
  const bool single = params.RxTone[0] == params.RxTone[1];
  const double rx = single ? params.RxTone[0] : (double(params.RxTone[0]) + params.RxTone[1]) / 2.0;
  const double tx = params.TxTone[0] == params.TxTone[1] ? params.TxTone[0]
                                                         : (double(params.TxTone[0]) + params.TxTone[1]) / 2.0;
  const std::array<std::string, 3> text = {
      HzText(rx * kUnitsToHz),
      single ? std::string() : HzText((params.RxTone[1] - params.RxTone[0]) * kUnitsToHz),
      HzText(tx * UsableTxRate(links_.engine->rates.OutSamplingFreq) / kUnitsPerCycle)};
  static constexpr std::array<int, 3> kPanels = {kRxFrequencyPanel, kRxShiftPanel, kTxFrequencyPanel};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != panelText_[i]) {
      panelText_[i] = text[i];
      links_.window->SetPanelText(kPanels[i], text[i]);
    }
  }
}

// Runs at each layout and on each resize of the scale panel. The ticks come from
// FrequencyScaleTicks for the current geometry, and each label sits in a 40-pixel box 2 pixels
// right of its tick.
void TDisplays::DrawFrequencyScale() {
  if (links_.scalePanel == nullptr || scaleImage_ == nullptr) return;
  const QSize size = links_.scalePanel->size();
  scaleImage_->setGeometry(QRect(QPoint(0, 0), size));
  if (size.width() <= 0 || size.height() <= 0) return;
  scale_ = QImage(size, QImage::Format_RGB32);
  scale_.fill(SystemRole(QPalette::Button));
  QPainter p(&scale_);
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(Qt::black);
  for (const ScaleTick& t : FrequencyScaleTicks(geometry_, size.width())) {
    p.drawLine(t.x, 0, t.x, t.length - 1);
    if (!t.label.empty()) {
      p.drawText(QRect(t.x + 2, 5, 40, size.height()), Qt::AlignLeft | Qt::AlignTop,
                 QString::fromStdString(t.label));
    }
  }
  p.end();
  scaleImage_->update();
}

// Decisions is a running count that wraps. The unsigned difference still counts the new decisions
// across the wrap: 1 after 0xFFFFFFFF gives 2. scopeSeen_ advances even while the scope is hidden,
// so showing it later draws only fresh decisions.
void TDisplays::DrawScopeVectors() {
  if (links_.engine == nullptr) return;
  const TPskDecoder& psk = links_.engine->psk;
  const uint32_t decided = psk.Decisions;
  uint32_t fresh = decided - scopeSeen_;
  scopeSeen_ = decided;
  if (!cirTune_.Visible() || psk.Enabled == 0 || fresh == 0) return;
  // Only the newest kScopeSize decisions are still in the ring, so at most that many are drawn;
  // indices are folded into the ring by the mask.
  fresh = std::min(fresh, TPskDecoder::kScopeSize);
  bool drawn = false;
  for (uint32_t i = decided - fresh; i != decided; ++i) {
    const TPskDecoder::ScopePoint& v = psk.Scope[i & TPskDecoder::kScopeMask];
    drawn = cirTune_.DrawVector(v.I, v.Q) || drawn;
  }
  if (!drawn || Paused() || BuffersBehind() || shown_.isNull()) return;
  const uint64_t now = links_.clock != nullptr ? links_.clock->NowMs() : kScopeCopyMs;
  // LastCopyMs 0 means nothing has been copied yet, so the first copy is always made; later copies
  // are at least 50 ms apart.
  if (now - cirTune_.LastCopyMs < kScopeCopyMs && cirTune_.LastCopyMs != 0) return;
  QPainter p(&shown_);
  p.drawImage(0, 0, cirTune_.Image());
  p.end();
  links_.box->update(0, 0, cirTune_.Width(), cirTune_.Height());
  cirTune_.LastCopyMs = now;
  // Clears the scope after each copy, so each copy shows only the vectors drawn since the previous
  // one.
  cirTune_.SetSize(cirTune_.Width(), cirTune_.Height());
}

// The phase scope is driven from here before the oscillogram's own checks, so it still updates
// with the strip switched off or FeedMode above 1.
void TDisplays::RepaintOscillogram() {
  if (links_.engine == nullptr || links_.strip == nullptr || stripBusy_) return;
  DrawScopeVectors();
  const TAppSettings& s = *links_.settings;
  if (s.OscShow == 0 || Paused() || links_.engine->rxBlocks.FeedMode > 1) return;
  const int w = links_.strip->width(), h = links_.strip->height();
  if (w <= 1 || h <= 0) return;
  stripBusy_ = true;
  if (strip_.width() != w || strip_.height() != h) strip_ = QImage(w, h, QImage::Format_RGB32);
  strip_.fill(ColourOf(s.OscBackground, SystemRole(QPalette::Window)));
  // The newest levels, at most the ring's, at the strip's right end.
  const int count = std::min(w - 1, int(LevelRing::kSize));
  rows_.resize(static_cast<size_t>(count));
  const LevelRing& ring = links_.engine->levels;
  // Reads count levels ending at the engine's ring index and turns them into rows for height h.
  // With w 300 and a ring of at least 299 levels, count is 299 and x runs from 0 to 298.
  OscillogramRows(ring.Levels.data(), LevelRing::kMask, uint32_t(links_.engine->params.LevelRingIndex), count, h,
                  s.LogarithmicOscillogram != 0, rows_.data());
  points_.resize(static_cast<size_t>(count));
  const int left = w - 1 - count;
  for (int i = 0; i < count; ++i) points_[size_t(i)] = QPoint(left + i, rows_[size_t(i)]);
  QPainter p(&strip_);
  p.setPen(ColourOf(s.SignalColor, SystemRole(QPalette::Text)));
  if (count > 1) {
    p.drawPolyline(points_.data(), count);
  } else if (count == 1) {
    p.drawPoint(points_[0]);
  }
  p.setPen(ColourOf(s.ThresholdColor, SystemRole(QPalette::Text)));
  p.drawLine(1, h / 2, w - 1, h / 2);
  p.end();
  links_.strip->update();
  stripBusy_ = false;
}

// Paint events of the three boxes are answered by drawing their images and consumed; a box with no
// image yet falls through to its own painting. A resize of the box marks the layout stale, while a
// resize of the scale panel also redraws the scale at once. Every other event passes on.
bool TDisplays::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type == QEvent::Paint) {
    const QImage* image = watched == links_.box ? &shown_ : watched == links_.strip ? &strip_
                          : watched == scaleImage_                                 ? &scale_
                                                                                   : nullptr;
    if (image != nullptr && !image->isNull()) {
      QPainter p(static_cast<QWidget*>(watched));
      p.drawImage(0, 0, *image);
      return true;
    }
    return false;
  }
  if (type == QEvent::Resize && watched == links_.scalePanel) {
    relayout_ = true;
    DrawFrequencyScale();
  } else if (type == QEvent::Resize && watched == links_.box) {
    relayout_ = true;
  } else if (type == QEvent::MouseButtonRelease && watched == links_.strip && links_.engine != nullptr) {
    // A click in the strip ends a display pause.
    links_.engine->ResumeDisplays();
  } else if (type == QEvent::MouseButtonRelease && watched == scaleImage_ && links_.scaleMouseUp) {
    links_.scaleMouseUp();
  }
  return false;
}

}  // namespace vestrel
