// Internal to src/app: the main window, which creates its controls from the
// layout table, reads and writes the edit boxes, keeps the focus and runs a
// command when its button is clicked.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "app/app.h"
#include "app/display_scale.h"
#include "app/main_window_layout.h"

namespace varnock {

// The main window. It destroys its window when it goes, if that is still
// there; closing the window posts the quit message that ends the loop.
class MainWindow {
 public:
  // Creates the window with all its controls, centred on the primary screen
  // and not yet shown, the layout scaled to the window's DPI. Check Created()
  // afterwards.
  MainWindow(HINSTANCE instance, Commands commands);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool Created() const { return window_ != nullptr; }
  HWND Handle() const { return window_; }
  HWND ControlHandle(Control control) const;
  // The control a window handle belongs to, if it is one of ours.
  std::optional<Control> ControlOf(HWND window) const;
  // True for the main window and every window inside it.
  bool Contains(HWND window) const;

  // Shows and activates the window; the focus goes to the ring's first control.
  void Show();
  // Closes the window as its close button does.
  void Close();
  // Moves the focus one step forward (+1) or backward (-1) in the focus ring.
  void MoveFocus(int step);

  // A copy of an edit box's whole text, as ANSI Text.
  Text ReadText(Control box) const;
  // Replaces an edit box's whole text; false when the box refused it (a
  // text too large for it), which leaves the box as it was.
  bool WriteText(Control box, const Text& text);
  // Selects the whole text of an edit box, caret at its end, and scrolls the
  // caret into view.
  void SelectAll(Control box);

  // The key-press handler of a control, with the key code and modifier state
  // of a key-down. No value or true lets the key go on to the control; false
  // consumes it. Only the edit boxes have one (Ctrl+A selects all); for the
  // other controls this is always no value.
  std::optional<bool> OnKeyPress(Control control, int keyCode, int modifiers);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The message handlers that do more than one call; true when the message
  // is handled, false when it goes on to DefWindowProc.
  bool OnCommand(WORD notification, HWND control);
  bool OnActivate(WORD state, bool minimized);
  void OnDpiChanged(int dpi, const RECT& suggested);
  void OnNcDestroy();
  bool CreateControls(HINSTANCE instance, int dpi);
  // Places every control for a DPI and sets that DPI's font on each.
  void LayOutControls(int dpi);
  void OnClicked(Control button);
  void RunCommand(Control button);
  void RememberFocus();
  void RestoreFocus();

  Commands commands_;
  HWND window_ = nullptr;
  HWND controls_[kControlCount] = {};
  HWND rememberedFocus_ = nullptr;
  // True while a command runs.
  bool commandRunning_ = false;
  // The font every control has; replaced when the DPI changes.
  std::unique_ptr<GuiFont> font_;
};

}  // namespace varnock
