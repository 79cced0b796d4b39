#pragma once
#include <cstdint>
#include <string_view>

#include "engine/engine_window.h"
#include "engine/rx_text_sink.h"

namespace vestrel::harness {

// A window that shows nothing: the headless tools run the engine without one. Window: the
// window interface it stands for (EngineWindow, or the app's window with its panels beside).
template <class Window = EngineWindow>
class NullWindowOf : public Window {
 public:
  void ShowEngineStatus(const EngineStatus&) override {}
  void SetMenuChecked(std::string_view, bool) override {}
  void SetMenuEnabled(std::string_view, bool) override {}
  void ShowModeMenus(const ModeMenuStatus&) override {}
  void ReportModeToLogger(std::string_view) override {}
  void ReopenKeyingPorts() override {}
  void Post(uint32_t) override {}
};
using NullEngineWindow = NullWindowOf<>;

// A received-text sink that drops every character.
class NullRxSink final : public RxTextSink {
 public:
  void PutRxChar(uint8_t) override {}
  void PutRxString(std::string_view) override {}
};

}  // namespace vestrel::harness
