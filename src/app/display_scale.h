// Internal to src/app: display scaling. The layout table is in pixels of a
// 96-DPI screen; the window scales each of its numbers to its own DPI and
// draws its text in the default GUI font at the size for that DPI.
#pragma once

#include <windows.h>

namespace varnock {

// The DPI the layout table's pixels are given in (100% display scale).
inline constexpr int kLayoutDpi = 96;

// A length of the layout table on a screen of `dpi`. One rule for every
// number: MulDiv, which rounds half away from zero.
int ScaleToDpi(int pixels, int dpi);

// The DPI the system's own metrics and stock fonts were made for.
int SystemDpi();

// The DPI of the monitor a window is on, as the window sees it; the system
// DPI where Windows has no per-window DPI (before Windows 10 1607).
int WindowDpi(HWND window);

// The default GUI font (DEFAULT_GUI_FONT) at the size for one DPI: its
// 96-DPI height scaled by ScaleToDpi, in the same face. At the system DPI it
// is the stock font itself; at any other DPI a font made for it and owned
// here, deleted when this goes.
class GuiFont {
 public:
  explicit GuiFont(int dpi);
  ~GuiFont();
  GuiFont(const GuiFont&) = delete;
  GuiFont& operator=(const GuiFont&) = delete;

  HFONT Handle() const { return font_; }

 private:
  HFONT font_;
  bool owned_ = false;
};

}  // namespace varnock
