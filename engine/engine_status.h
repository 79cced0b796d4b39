#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vestrel {

// What the engine shows in the window's status bar, fact by fact; the window places each in its
// panel (app/core/engine_status_view.h). `changed` holds a bit per field set since the status was
// last shown: the window redraws those only, so that a panel it also writes itself (the receive
// shift) keeps the window's text until the engine sets its field again.
struct EngineStatus {
  enum Field : uint32_t {
    kModeName = 1u << 0,
    kSpeed = 1u << 1,
    kTxShift = 1u << 2,
    kRxShift = 1u << 3,
    kDcd = 1u << 4,
    kBlockInfo = 1u << 5,
  };
  std::string modeName;   // the mode's short name
  std::string speed;      // the speed the engine runs at ("45.45 Bd") or the mode's fixed text
  std::string txShift;    // the shift or the band's span ("170 Hz"); empty in single-tone modes
  std::string rxShift;    // the receive span of the MFSK modes
  std::string dcd;        // the decoder's carrier detect ("*", "+", " "), or PS2X5's block count
  std::string blockInfo;  // PS2X5: the last block's alignment and drift
  uint32_t changed = 0;   // Field bits set since the status was last shown
};

// Keeps the engine's status and hands it to the window once per change: the mode switch sets
// its fields and shows them once at the end of a switch; a decoder shows its DCD when its lock
// changes (never per sample). GUI thread only.
class EngineStatusBoard {
 public:
  void SetModeName(std::string_view text) { Set(&EngineStatus::modeName, EngineStatus::kModeName, text); }
  void SetSpeed(std::string_view text) { Set(&EngineStatus::speed, EngineStatus::kSpeed, text); }
  void SetTxShift(std::string_view text) { Set(&EngineStatus::txShift, EngineStatus::kTxShift, text); }
  void SetRxShift(std::string_view text) { Set(&EngineStatus::rxShift, EngineStatus::kRxShift, text); }
  void SetDcd(std::string_view text) { Set(&EngineStatus::dcd, EngineStatus::kDcd, text); }
  void SetBlockInfo(std::string_view text) { Set(&EngineStatus::blockInfo, EngineStatus::kBlockInfo, text); }
  // The fields set since the last time to the window, if any.
  void PublishStatus();
  // The DCD set and shown at once.
  void ShowDcd(std::string_view text);
  const EngineStatus& Status() const { return status_; }

  // Draws the fields of status.changed.
  virtual void ShowEngineStatus(const EngineStatus& status) = 0;

 protected:
  ~EngineStatusBoard() = default;

 private:
  void Set(std::string EngineStatus::*field, uint32_t bit, std::string_view text);
  EngineStatus status_;
};

}  // namespace vestrel
