#pragma once
// The Mode, Speed, Shift and Filters menus and the filter label drawn from the mode switch's
// status: the captions of its numbers. Header-only and free of Qt, so that the tests' fake
// window draws the status as the main window does.
#include <cstddef>

#include "engine/mode_menu_status.h"
#include "engine/mode_table.h"

namespace vestrel {

inline constexpr const char* kFilterMenuItems[] = {"Optimal", "Wide (Polar)", "Narrow"};
inline constexpr const char* kFilterLabelTexts[] = {"", " WIDE FILTERS", " NARROW FILTERS"};

// Menus: SetMenuChecked, SetMenuVisible, SetMenuEnabled (by caption) and SetFilterLabel.
template <class Menus>
void ShowModeMenuStatus(const ModeMenuStatus& s, Menus& menus) {
  const auto speeds = SpeedItems();
  const auto shifts = ShiftItems();
  if (s.itemsShown) {
    for (size_t i = 0; i < shifts.size(); ++i)
      menus.SetMenuVisible(shifts[i].caption, (s.shiftsShown >> i) & 1u);
    for (size_t i = 0; i < speeds.size(); ++i)
      menus.SetMenuVisible(speeds[i].caption, (s.speedsShown >> i) & 1u);
  }
  if (s.mode >= 0)
    for (const ModeRow& r : ModeTable())
      if (r.assigned) menus.SetMenuChecked(r.menuItem, r.number == s.mode);
  if (s.speedItem >= 0)
    for (size_t i = 0; i < speeds.size(); ++i) menus.SetMenuChecked(speeds[i].caption, int(i) == s.speedItem);
  if (s.shiftItem >= 0)
    for (size_t i = 0; i < shifts.size(); ++i) menus.SetMenuChecked(shifts[i].caption, int(i) == s.shiftItem);
  if (s.filterChecked >= 0 && s.filterChecked <= 2)
    for (int i = 0; i < 3; ++i) menus.SetMenuChecked(kFilterMenuItems[i], i == s.filterChecked);
  menus.SetFilterLabel(kFilterLabelTexts[s.filterLabel >= 0 && s.filterLabel <= 2 ? s.filterLabel : 0]);
  menus.SetMenuEnabled("Speed", s.speedMenu);
  menus.SetMenuEnabled("Shift", s.shiftMenu);
  menus.SetMenuEnabled("Filters", s.filtersMenu);
}

}  // namespace vestrel
