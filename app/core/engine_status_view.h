#pragma once
// The engine's status drawn into the status bar's panels: where each of its facts stands.
// Header-only and free of Qt, so that the tests' fake window draws it as the main window does.
#include "app/core/status_panels.h"
#include "engine/engine_status.h"

namespace vestrel {

// Panels: SetPanelText(panel, text). Only the fields of status.changed are drawn.
template <class Panels>
void ShowEngineStatusPanels(const EngineStatus& s, Panels& panels) {
  struct Place {
    uint32_t bit;
    int panel;
    const std::string EngineStatus::*text;
  };
  static constexpr Place kPlaces[] = {
      {EngineStatus::kModeName, kModePanel, &EngineStatus::modeName},
      {EngineStatus::kSpeed, kSpeedPanel, &EngineStatus::speed},
      {EngineStatus::kTxShift, kTxShiftPanel, &EngineStatus::txShift},
      {EngineStatus::kRxShift, kRxShiftPanel, &EngineStatus::rxShift},
      {EngineStatus::kDcd, kDcdPanel, &EngineStatus::dcd},
      {EngineStatus::kBlockInfo, kModeExtraPanel, &EngineStatus::blockInfo},
  };
  for (const Place& p : kPlaces)
    if (s.changed & p.bit) panels.SetPanelText(p.panel, s.*p.text);
}

}  // namespace vestrel
