// A shown main window for the in-process tests, with commands that record
// what they were given, a message pump that runs the program's own loop body
// (pre-dispatch, then translate and dispatch) until the queue is empty, and
// key presses through that same pre-dispatch: a synthesised key-down (with
// the modifier state faked in the thread's keyboard state, where GetKeyState
// reads it) goes to PreDispatchKey and, if not consumed, on through
// TranslateMessage and DispatchMessage.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/key_handling.h"

namespace varnock::testing {

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), RecordingCommands());
    ASSERT_TRUE(window_->Created());
    window_->Show();
    Pump();
  }

  void TearDown() override {
    BYTE released[256] = {};
    SetKeyboardState(released);
    window_.reset();
    Pump();
    // The destroyed window posted WM_QUIT; the next test starts clean.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  Commands RecordingCommands() {
    Commands commands;
    commands.assemble = [this](const Text& text) {
      assembled_.push_back(text);
      return assembleResult_;
    };
    commands.disassemble = [this](const Text& text) {
      disassembled_.push_back(text);
      return disassembleResult_;
    };
    return commands;
  }

  // Runs what the message loop runs for each queued message.
  void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      if (window_ && PreDispatchKey(*window_, message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  HWND Handle(Control control) const { return window_->ControlHandle(control); }

  struct Outcome {
    bool consumed;
    DWORD selectionAfterPreDispatch;  // of the edit box that had the focus
  };

  // One key press as the system delivers it: down, then up.
  Outcome Press(WPARAM key, int modifiers) {
    BYTE state[256] = {};
    if (modifiers & kCtrlBit) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (modifiers & kShiftBit) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    if (modifiers & kAltBit) state[VK_MENU] = state[VK_LMENU] = 0x80;
    state[key] = 0x80;
    SetKeyboardState(state);
    const bool alt = (modifiers & kAltBit) != 0;
    const LPARAM keyData = 1 |
                           (static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), 0)) << 16) |
                           (alt ? LPARAM{1} << 29 : 0);
    HWND focused = GetFocus();
    MSG down = {focused, static_cast<UINT>(alt ? WM_SYSKEYDOWN : WM_KEYDOWN), key, keyData, 0, {}};
    Outcome outcome = {PreDispatchKey(*window_, down), 0};
    outcome.selectionAfterPreDispatch = static_cast<DWORD>(SendMessageW(focused, EM_GETSEL, 0, 0));
    if (!outcome.consumed) {
      TranslateMessage(&down);
      DispatchMessageW(&down);
    }
    Pump();
    state[key] = 0;
    SetKeyboardState(state);
    if (HWND target = GetFocus()) {
      // Bits 30 and 31: the key was down and is being released.
      MSG up = down;
      up.hwnd = target;
      up.message = alt ? WM_SYSKEYUP : WM_KEYUP;
      up.lParam = keyData | (LPARAM{3} << 30);
      if (!PreDispatchKey(*window_, up)) {
        TranslateMessage(&up);
        DispatchMessageW(&up);
      }
    }
    Pump();
    return outcome;
  }

  void Focus(Control control) {
    SetFocus(Handle(control));
    ASSERT_EQ(GetFocus(), Handle(control));
  }

  std::unique_ptr<MainWindow> window_;
  std::vector<Text> assembled_;
  std::vector<Text> disassembled_;
  Text assembleResult_ = "{1,2}";
  std::optional<Text> disassembleResult_ = Text("\r\nnop \r\n");
};

}  // namespace varnock::testing
