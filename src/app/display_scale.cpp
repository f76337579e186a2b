// Display scaling: lengths scaled from 96 DPI, the system's and a window's
// DPI, and the default GUI font at a DPI.
#include "app/display_scale.h"

namespace varnock {
namespace {

// Entries of user32 that older Windows lack (both came with Windows 10
// 1607), looked up by name so that the program still starts there.
template <typename Function>
Function User32Entry(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const FARPROC entry = user32 ? GetProcAddress(user32, name) : nullptr;
  // Through void*: a FARPROC has its own function type.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(entry));
}

}  // namespace

int ScaleToDpi(int pixels, int dpi) { return MulDiv(pixels, dpi, kLayoutDpi); }

int SystemDpi() {
  static const auto getDpiForSystem = User32Entry<UINT(WINAPI*)()>("GetDpiForSystem");
  if (getDpiForSystem) return static_cast<int>(getDpiForSystem());
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kLayoutDpi;
}

int WindowDpi(HWND window) {
  static const auto getDpiForWindow = User32Entry<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : SystemDpi();
}

GuiFont::GuiFont(int dpi) : font_(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))) {
  const int systemDpi = SystemDpi();
  LOGFONTW description;
  if (dpi == systemDpi || GetObjectW(font_, sizeof description, &description) == 0) return;
  // The stock font is made at the system DPI: back to 96 DPI, then to this
  // one. From 96 DPI up the round trip gives the 96-DPI height exactly.
  const auto rescale = [&](LONG length) {
    return static_cast<LONG>(ScaleToDpi(MulDiv(length, kLayoutDpi, systemDpi), dpi));
  };
  description.lfHeight = rescale(description.lfHeight);
  description.lfWidth = rescale(description.lfWidth);
  if (HFONT scaled = CreateFontIndirectW(&description)) {
    font_ = scaled;
    owned_ = true;
  }
}

GuiFont::~GuiFont() {
  if (owned_) DeleteObject(font_);
}

}  // namespace varnock
