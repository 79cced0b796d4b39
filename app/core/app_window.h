#pragma once
#include <string_view>

#include "app/core/status_panels.h"
#include "engine/engine_window.h"

namespace vestrel {

// The main window as the app's parts see it: what the engine needs of it, and the status bar's
// panels the parts fill themselves (app/core/status_panels.h names them). The engine's own facts
// reach their panels through its EngineStatus (app/core/engine_status_view.h). GUI thread only.
class AppWindow : public EngineWindow {
 public:
  virtual void SetPanelText(int panel, std::string_view text) = 0;

 protected:
  ~AppWindow() = default;
};

}  // namespace vestrel
