/*
 * Adapts TOmniWork to the main window. It passes in the settings and the engine's parameters,
 * rates and receive blocks, and supplies the server only when TOmniWork first asks. It also
 * implements RigWindow, so TOmniWork can update panel 8 and the TX AFC button, shift the receive
 * tones and wait while events keep running.
 */
#include "app/links/rig_link.h"

#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>
#include <thread>

#include "app/core/app_window.h"
#include "app/window/engine_driver.h"
#include "engine/engine.h"

namespace vestrel {

TRigLink::TRigLink(const RigLinks& links, RigServer* server)
    : l_(links),
      given_(server),
      work_(l_.settings, l_.settings, l_.engine.params, l_.engine.rates, l_.engine.rxBlocks,
            TOmniWork::Links{this, &l_.boxes, [this]() -> RigServer& { return MakeServer(); }}) {}

// A server given at construction always wins; otherwise one rigctld server is built from the
// settings on the first call and reused.
RigServer& TRigLink::MakeServer() {
  if (given_ != nullptr) return *given_;
  if (!server_) {
    const TAppSettings& s = l_.settings;
    RigctldSettings where;
    where.rig1 = {s.Rig1Host, static_cast<uint16_t>(s.Rig1Port)};
    where.rig2 = {s.Rig2Host, static_cast<uint16_t>(s.Rig2Port)};
    server_ = std::make_unique<RigctldServer>(where);
  }
  return *server_;
}

void TRigLink::SetTuneByPanel(std::string_view text) {
  // Stored even while the mark shows, so SetNotKeyedMark(false) brings back the latest text.
  tuneBy_ = std::string(text);
  if (!notKeyed_) l_.window.SetPanelText(kTuneByPanel, text);
}

void TRigLink::SetNotKeyedMark(bool shown) {
  notKeyed_ = shown;
  l_.window.SetPanelText(kTuneByPanel, shown ? std::string_view(kNotKeyedMark) : std::string_view(tuneBy_));
}

void TRigLink::SetTxAfcButtonEnabled(bool enabled) {
  QToolButton* b = &l_.txAfcButton;
  if (!enabled) {
    // Raised and TX AFC off: the rig moves, so the transmit tones stay where they are.
    b->setChecked(false);
    l_.settings.TxAfc = 0;
  }
  b->setEnabled(enabled);
}

void TRigLink::Wait(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  // Events keep running while waiting; the loop can end up to one 10 ms sleep past the deadline.
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TRigLink::ShiftRxFrequency(int units) {
  l_.driver.ShiftRxFrequency(units);
}

}  // namespace vestrel
