/*
 * Maps a Qt key code and its modifier flags to a KeyCommand, which holds an action, an argument
 * and a consumed flag. DecodeFormKey checks keypad keys first, then keys with no modifier, then
 * the Alt/Ctrl "]" escape. After that, Alt combinations (with or without Ctrl) go to AltKey and
 * Ctrl-only combinations go to CtrlKey. Function keys fall into three macro bands: plain F1..F12
 * give 1..12, Ctrl gives 13..24 and Alt gives 25..36, while Escape runs macro 0. Shift-only
 * combinations decode to no action.
 */
#include "app/window/key_table.h"

#include <Qt>

namespace vestrel {

namespace {

int FunctionKeyNumber(int key) {
  // This relies on Qt::Key_F1..Key_F12 being contiguous, so F3 gives 3; 0 means "not a function
  // key" and makes the callers' `if (int f = ...)` false.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return key - Qt::Key_F1 + 1;
  return 0;
}

// Every Alt key with an action is consumed: a character typed with Alt would otherwise land in
// a line editor, where the window's own keys never type.
KeyCommand AltKey(int key, bool ctrl) {
  using A = KeyAction;
  // Alt+F5 gives 24 + 5 = 29.
  if (int f = FunctionKeyNumber(key)) return {A::kRunMacro, 24 + f};
  switch (key) {
    case Qt::Key_Left:
    // The argument is in FrequencyUnit steps: Left and comma move 3 steps down, Up and Down move
    // 16.
    case Qt::Key_Comma: return {A::kShiftRxTone, -3};
    case Qt::Key_Right:
    case Qt::Key_Period: return {A::kShiftRxTone, 3};
    case Qt::Key_Up: return {A::kShiftRxTone, 16};
    case Qt::Key_Down: return {A::kShiftRxTone, -16};
    case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4: case Qt::Key_5:
      // Qt's digit key codes are contiguous, so Alt+3 gives 3 - 0 = zoom 3.
      return {A::kZoom, key - Qt::Key_0};
    case Qt::Key_A: return {A::kClearQso};
    case Qt::Key_C: return {A::kFocusCall};
    case Qt::Key_R: return {A::kFocusRst};
    case Qt::Key_N: return {A::kFocusName};
    case Qt::Key_O: return {A::kFocusOther};
    case Qt::Key_D: return {A::kClearRx};
    case Qt::Key_F: return {A::kToggleAfc};
    case Qt::Key_I: return {A::kTogglePhaseShow};
    case Qt::Key_L: return {A::kToggleTextCapture};
    // Ctrl+Alt+Q decodes to nothing, while Alt+Q alone toggles wave capture; G is the reverse and
    // acts only with Ctrl held too.
    case Qt::Key_Q: return ctrl ? KeyCommand{} : KeyCommand{A::kToggleWaveCapture};
    case Qt::Key_W: return {A::kToggleWaterFall};
    case Qt::Key_Z: return {A::kToggleLogSpectrum};
    case Qt::Key_G: return ctrl ? KeyCommand{A::kDecodeFromFile} : KeyCommand{};
    default: return {};
  }
}

KeyCommand CtrlKey(int key) {
  using A = KeyAction;
  // Ctrl+F4 gives macro 16; only the F4 and F10 variants are consumed.
  if (int f = FunctionKeyNumber(key)) return {A::kRunMacro, 12 + f, f == 4 || f == 10};
  switch (key) {
    case Qt::Key_B: return {A::kBeaconClick};
    case Qt::Key_N: return {A::kOpenBufferInEditor};
    case Qt::Key_P: return {A::kTogglePause};
    case Qt::Key_S: return {A::kSaveBuffer, 0, true};
    case Qt::Key_T: return {A::kToggleTransmit};
    case Qt::Key_U: return {A::kToggleTuneRig};
    case Qt::Key_Z: return {A::kToggleLogOscillogram};
    default: return {};
  }
}

}  // namespace

KeyCommand DecodeFormKey(int key, KeyModifiers mods) {
  using A = KeyAction;
  // These are checked before any modifier, so keypad "*" and "-" act whatever modifiers are held.
  if (mods.keypad && key == Qt::Key_Asterisk) return {A::kForceFigures, 0, true};
  if (mods.keypad && key == Qt::Key_Minus) return {A::kForceLetters, 0, true};
  if (!mods.shift && !mods.ctrl && !mods.alt) {
    // F10 would open the menu.
    if (int f = FunctionKeyNumber(key)) return {A::kRunMacro, f, f == 10};
    switch (key) {
      case Qt::Key_Pause: return {A::kTogglePause};
      // Escape runs macro 0 and is not consumed, so the focused control also receives it.
      case Qt::Key_Escape: return {A::kRunMacro, 0};
      case Qt::Key_ScrollLock: return {A::kToggleTransmit};
      default: return {};
    }
  }
  // The escape is the whole text the key makes.
  if ((mods.alt || mods.ctrl) && key == Qt::Key_BracketRight) return {A::kInsertRxEscape, 0, true};
  if (mods.alt) {
    // AltKey results never set consumed themselves; this line sets it for every Alt key that has
    // an action.
    KeyCommand c = AltKey(key, mods.ctrl);
    c.consumed = c.action != A::kNone;
    return c;
  }
  // Ctrl+Shift combinations also arrive here, and CtrlKey's own consumed flag is kept.
  if (mods.ctrl) return CtrlKey(key);
  return {};
}

}  // namespace vestrel
