// Internal to src/app: the window's key routing, run by the message loop
// before dispatch, and the key codes and modifier state that a key-press
// handler receives.
#pragma once

#include <windows.h>

#include "app/main_window.h"

namespace varnock {

// Modifier bits of a key-press handler's modifier state.
inline constexpr int kCtrlBit = 1;
inline constexpr int kShiftBit = 2;
inline constexpr int kAltBit = 4;

// The window's key handling, run by the message loop on every message before
// TranslateMessage and DispatchMessage: Esc closes, Tab and Shift+Tab move
// through the focus ring, and every other key-down goes to the focused
// control's key-press handler. True when the key-down is consumed, and the
// message must then not be dispatched.
bool PreDispatchKey(MainWindow& window, const MSG& message);

// The key code a key-press handler receives for a virtual key: the keypad's
// digits give the main digits' codes (48 to 57), its "-", "." and "/" give
// 189, 190 and 191; every other key its own code.
int KeyPressCode(WPARAM virtualKey);

// The modifier state (kCtrlBit, kShiftBit, kAltBit) held when the key-down of
// virtualKey was generated; a modifier key does not set its own bit.
int ModifierState(WPARAM virtualKey);

}  // namespace varnock
