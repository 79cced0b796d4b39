/*
 * Each setter stores one field and its change bit; PublishStatus passes the status to the window
 * only when some bit is set, then clears every bit.
 */
#include "engine/engine_status.h"

namespace vestrel {

void EngineStatusBoard::Set(std::string EngineStatus::*field, uint32_t bit, std::string_view text) {
  (status_.*field).assign(text);
  status_.changed |= bit;
}

void EngineStatusBoard::PublishStatus() {
  if (status_.changed == 0) return;
  ShowEngineStatus(status_);
  status_.changed = 0;
}

void EngineStatusBoard::ShowDcd(std::string_view text) {
  SetDcd(text);
  PublishStatus();
}

}  // namespace vestrel
