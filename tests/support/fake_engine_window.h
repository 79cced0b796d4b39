#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app_window.h"
#include "app/core/engine_status_view.h"
#include "app/core/mode_menus_view.h"

namespace vestrel::test {

// Records everything the engine asks of the window.
class FakeEngineWindow : public AppWindow {
 public:
  // Drawn into the panels as the main window draws it.
  void ShowEngineStatus(const EngineStatus& status) override { ShowEngineStatusPanels(status, *this); }
  // A later text for the same panel replaces the earlier one. The same holds for each item in the
  // menu maps below.
  void SetPanelText(int panel, std::string_view text) override { panels[panel] = std::string(text); }
  void SetMenuChecked(std::string_view item, bool on) override { checked[std::string(item)] = on; }
  // Drawn into the maps by captions as the main window draws it.
  void ShowModeMenus(const ModeMenuStatus& status) override { ShowModeMenuStatus(status, *this); }
  void SetMenuVisible(std::string_view item, bool on) { visible[std::string(item)] = on; }
  void SetMenuEnabled(std::string_view item, bool on) override { enabled[std::string(item)] = on; }
  void SetFilterLabel(std::string_view text) { filterLabel = std::string(text); }
  void ReportModeToLogger(std::string_view name) override { loggerReports.emplace_back(name); }
  void ReopenKeyingPorts() override { ++keyingReopens; }
  void ShowFileError(std::string_view caption, std::string_view text) override {
    fileErrors.push_back(std::string(caption) + ": " + std::string(text));
  }
  void Post(uint32_t message) override {
    std::lock_guard lock(postMutex);
    posts.push_back(message);
  }

  // Counts under the same lock as Post. For example, posts {5, 7, 5} and message 5 give 2.
  int PostCount(uint32_t message) {
    std::lock_guard lock(postMutex);
    int n = 0;
    for (uint32_t m : posts) n += (m == message);
    return n;
  }

  // Keyed by panel number. The menu maps are keyed by item caption, and each holds only the last
  // value set.
  std::map<int, std::string> panels;
  std::map<std::string, bool> checked, visible, enabled;
  std::string filterLabel;
  std::vector<std::string> loggerReports;
  // Counts every ReopenKeyingPorts call.
  int keyingReopens = 0;
  std::vector<std::string> fileErrors;
  std::mutex postMutex;
  std::vector<uint32_t> posts;
};

}  // namespace vestrel::test
