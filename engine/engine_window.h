#pragma once
#include <string_view>

#include "engine/engine_status.h"
#include "engine/messages.h"
#include "engine/mode_menu_status.h"

namespace vestrel {

// What the engine needs of the main window. The window implements it; tests fake it.
// Everything but Post is called on the GUI thread only. What the engine shows in the status
// bar goes through the EngineStatusBoard: the window draws the EngineStatus it is shown.
class EngineWindow : public Poster, public EngineStatusBoard {
 public:
  // A menu item by its caption: the Zoom menu's check marks, "Mode" while a transmission runs.
  virtual void SetMenuChecked(std::string_view item, bool checked) = 0;
  virtual void SetMenuEnabled(std::string_view item, bool enabled) = 0;
  // The Mode, Speed, Shift and Filters menus and the filter label as the mode switch left them.
  virtual void ShowModeMenus(const ModeMenuStatus& status) = 0;
  // Sends a mode name (an entry of ModeReportNames) to the logger.
  virtual void ReportModeToLogger(std::string_view modeName) = 0;
  // Re-opens the PTT and keying ports, so that a TxD-keyed port takes a new speed.
  virtual void ReopenKeyingPorts() = 0;
  // A message box with an OK button: a failure of a file the engine writes itself (the block
  // modes' message files). Shown once per failure; the engine runs on.
  virtual void ShowFileError(std::string_view /*caption*/, std::string_view /*text*/) {}

 protected:
  ~EngineWindow() = default;
};

}  // namespace vestrel
