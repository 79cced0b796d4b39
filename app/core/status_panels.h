#pragma once
// The status bar's panels by what they show: the one list of their numbers.

namespace vestrel {

// The engine's facts (drawn from its EngineStatus, app/core/engine_status_view.h).
inline constexpr int kModePanel = 0;
inline constexpr int kSpeedPanel = 1;
inline constexpr int kTxShiftPanel = 3;
inline constexpr int kRxShiftPanel = 6;
inline constexpr int kDcdPanel = 9;
inline constexpr int kModeExtraPanel = 12;
// The window's own and its parts'. The receive shift panel also shows the pair's span as the
// displays measure it.
inline constexpr int kTxFrequencyPanel = 2;
inline constexpr int kCapturePanel = 4;
inline constexpr int kRxFrequencyPanel = 5;
inline constexpr int kUnshiftOnSpacePanel = 7;
inline constexpr int kTuneByPanel = 8;
inline constexpr int kBeaconPanel = 10;
inline constexpr int kFreeBuffersPanel = 11;

}  // namespace vestrel
