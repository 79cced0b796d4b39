#pragma once
#include <cstdint>

namespace vestrel {

// What the Mode, Speed, Shift and Filters menus and the filter label show, as the mode switch
// last left them: a mode number and indices into SpeedItems() and ShiftItems() (mode_table.h),
// no captions; the window draws it. -1: not set yet, the items' check marks are left alone.
struct ModeMenuStatus {
  int32_t mode = -1;         // the mode whose Mode item is checked
  int speedItem = -1;        // the Speed item checked
  int shiftItem = -1;        // the Shift item checked
  int filterChecked = -1;    // the Filters item checked: 0 optimal, 1 wide (polar), 2 narrow
  int filterLabel = 0;       // the filter width the label names; 0 leaves it empty
  bool itemsShown = false;   // speedsShown and shiftsShown hold a mode's items
  uint32_t speedsShown = 0;  // a bit per Speed item shown
  uint32_t shiftsShown = 0;  // a bit per Shift item shown
  bool speedMenu = true;     // the Speed, Shift and Filters menus enabled
  bool shiftMenu = true;
  bool filtersMenu = true;
};

}  // namespace vestrel
