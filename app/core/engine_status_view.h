#pragma once
// The engine's status drawn into the status bar's panels: where each of its facts stands.
// Header-only and free of Qt, so that the tests' fake window draws it as the main window does.
#include "engine/engine_status.h"

namespace vestrel {

// The status bar's panels 0..12: 0 mode, 1 speed, 2 TX frequency, 3 TX shift, 4 capture state,
// 5 RX frequency, 6 RX shift, 7 unshift on space, 8 tune by, 9 DCD, 10 beacon, 11 free playback
// buffers, 12 mode extra. The engine's facts go to 0, 1, 3, 6, 9 and 12.
inline constexpr int kModePanel = 0;
inline constexpr int kSpeedPanel = 1;
inline constexpr int kTxShiftPanel = 3;
inline constexpr int kRxShiftPanel = 6;
inline constexpr int kDcdPanel = 9;
inline constexpr int kModeExtraPanel = 12;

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
