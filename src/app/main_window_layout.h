// Internal to src/app: the main window's layout, one table of its controls
// with their places, captions and styles, and the focus ring.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>

namespace varnock {

// The controls of the main window, under the names of the window definition.
enum class Control {
  分组框1,
  编辑框_汇编内容,
  按钮_汇编转字节集,
  按钮_字节集转汇编,
  分组框2,
  编辑框_字节集内容,
};

// How many controls there are: one past the last of Control.
inline constexpr std::size_t kControlCount =
    static_cast<std::size_t>(Control::编辑框_字节集内容) + 1;

enum class ControlKind { kGroupBox, kEditBox, kPushButton };

// One row of the main window's layout.
struct ControlLayout {
  Control control;
  ControlKind kind;
  std::optional<Control> container;  // nullopt: the main window itself
  // In pixels, relative to the container's client area.
  int left;
  int top;
  int width;
  int height;
  const char* caption;  // UTF-8: the caption, or an edit box's initial text
  DWORD style;          // besides WS_CHILD | WS_VISIBLE
  DWORD exStyle;
};

// The window class, by which other programs find the window.
inline constexpr wchar_t kMainWindowClass[] = L"VarnockMainWindow";
inline constexpr wchar_t kMainWindowCaption[] = L"Varnock";
// Outer size, frame and title bar included.
inline constexpr int kMainWindowWidth = 372;
inline constexpr int kMainWindowHeight = 392;
// A fixed frame that can be moved and minimized but not resized or maximized.
inline constexpr DWORD kMainWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// The controls in creation order: a container comes before what it holds.
std::span<const ControlLayout> MainWindowLayout();

// The window id of a control (what GetDlgCtrlID gives), unique in the window.
int ControlId(Control control);

// The focus ring, in Tab order; its first control takes the focus at start-up.
std::span<const Control> FocusRing();

}  // namespace varnock
