// The main window: its class, its controls, the focus, the edit boxes' text and the buttons.
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "app/key_handling.h"
#include "app/main_window.h"
#include "code_page/code_page.h"
#include "message/message.h"
#include "message/message_texts.h"

namespace varnock {
namespace {

// The icon's resource id in varnock.rc.
constexpr int kIconResource = 1;

int IndexOf(Control control) { return static_cast<int>(control); }

const ControlLayout& LayoutOf(Control control) {
  const auto layout = MainWindowLayout();
  return *std::find_if(layout.begin(), layout.end(),
                       [control](const ControlLayout& row) { return row.control == control; });
}

const wchar_t* ClassNameOf(ControlKind kind) {
  // Group boxes are buttons of style BS_GROUPBOX.
  return kind == ControlKind::kEditBox ? WC_EDITW : WC_BUTTONW;
}

// Where a window goes, in pixels.
struct Placement {
  int left;
  int top;
  int width;
  int height;
};

// A control's place at a DPI, relative to its container: each number of its
// layout row scaled on its own.
Placement ScaledPlacement(const ControlLayout& row, int dpi) {
  return {ScaleToDpi(row.left, dpi), ScaleToDpi(row.top, dpi), ScaleToDpi(row.width, dpi),
          ScaleToDpi(row.height, dpi)};
}

// The main window's place at a DPI, its outer size centred on the primary
// screen (integer division truncates toward zero).
Placement CentredWindowPlacement(int dpi) {
  const int width = ScaleToDpi(kMainWindowWidth, dpi);
  const int height = ScaleToDpi(kMainWindowHeight, dpi);
  return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
          width, height};
}

HICON LoadProgramIcon(HINSTANCE instance, int size) {
  // Shared icons belong to the system: nothing to destroy. A program built
  // without the resource (the tests) gets the stock one.
  auto icon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, size, size, LR_SHARED));
  return icon ? icon : LoadIconA(nullptr, IDI_APPLICATION);
}

// A group box paints only its frame and caption, and the main window's
// WS_CLIPCHILDREN keeps the window from painting under it: the group box
// fills its own background. It also passes its edit box's commands on, so
// that every control command reaches the main window.
LRESULT CALLBACK GroupBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_COMMAND:
      return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &GroupBoxProcedure, 0);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// A command's run, from its start to its end, error boxes included: the wait
// cursor, the window marked busy, and, at the end, the keys and clicks made
// meanwhile dropped. They were meant for a window that could not answer;
// run now, they would repeat the command as many times more.
class CommandRun {
 public:
  explicit CommandRun(bool& running)
      : running_(running), previousCursor_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {
    running_ = true;
  }
  ~CommandRun() {
    SetCursor(previousCursor_);
    running_ = false;
    DropQueuedInput();
  }
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

 private:
  bool& running_;
  HCURSOR previousCursor_;
};

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, Commands commands) : commands_(std::move(commands)) {
  // The manifest asks for the version 6 controls; this loads them.
  INITCOMMONCONTROLSEX common = {sizeof common, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);

  static const ATOM windowClass = [instance] {
    WNDCLASSEXW description = {};
    description.cbSize = sizeof description;
    description.lpfnWndProc = &MainWindow::Procedure;
    description.hInstance = instance;
    description.hIcon = LoadProgramIcon(instance, GetSystemMetrics(SM_CXICON));
    description.hIconSm = LoadProgramIcon(instance, GetSystemMetrics(SM_CXSMICON));
    description.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    description.lpszClassName = kMainWindowClass;
    return RegisterClassExW(&description);
  }();
  if (!windowClass) return;

  // The window opens on the primary screen, whose DPI is the system's.
  const int systemDpi = SystemDpi();
  const Placement place = CentredWindowPlacement(systemDpi);
  // WM_NCCREATE stores the handle in window_.
  if (!CreateWindowExW(0, kMainWindowClass, kMainWindowCaption, kMainWindowStyle, place.left,
                       place.top, place.width, place.height, nullptr, nullptr, instance, this)) {
    window_ = nullptr;
    return;
  }
  // Where the primary screen's scale changed since log-on, its DPI is not
  // the system's: the window takes the size for the DPI it has.
  const int dpi = WindowDpi(window_);
  if (dpi != systemDpi) {
    const Placement rescaled = CentredWindowPlacement(dpi);
    SetWindowPos(window_, nullptr, rescaled.left, rescaled.top, rescaled.width, rescaled.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!CreateControls(instance, dpi)) DestroyWindow(window_);
}

MainWindow::~MainWindow() {
  if (window_) DestroyWindow(window_);
}

bool MainWindow::CreateControls(HINSTANCE instance, int dpi) {
  for (const ControlLayout& row : MainWindowLayout()) {
    HWND parent = row.container ? ControlHandle(*row.container) : window_;
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(row.control)));
    const Placement place = ScaledPlacement(row, dpi);
    HWND control =
        CreateWindowExW(row.exStyle, ClassNameOf(row.kind), Widen(row.caption, CP_UTF8).c_str(),
                        WS_CHILD | WS_VISIBLE | row.style, place.left, place.top, place.width,
                        place.height, parent, id, instance, nullptr);
    if (!control) return false;
    controls_[IndexOf(row.control)] = control;
    // 0: the largest limit the edit control has.
    if (row.kind == ControlKind::kEditBox) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
    if (row.kind == ControlKind::kGroupBox) SetWindowSubclass(control, &GroupBoxProcedure, 0, 0);
  }
  // Each stands where it belongs already; this gives them the font.
  LayOutControls(dpi);
  return true;
}

void MainWindow::LayOutControls(int dpi) {
  auto font = std::make_unique<GuiFont>(dpi);
  const auto fontHandle = reinterpret_cast<WPARAM>(font->Handle());
  for (const ControlLayout& row : MainWindowLayout()) {
    HWND control = ControlHandle(row.control);
    const Placement place = ScaledPlacement(row, dpi);
    SetWindowPos(control, nullptr, place.left, place.top, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, fontHandle, TRUE);
  }
  // The font it replaces goes only now that no control uses it.
  font_ = std::move(font);
}

HWND MainWindow::ControlHandle(Control control) const { return controls_[IndexOf(control)]; }

std::optional<Control> MainWindow::ControlOf(HWND window) const {
  if (!window) return std::nullopt;
  for (const ControlLayout& row : MainWindowLayout()) {
    if (ControlHandle(row.control) == window) return row.control;
  }
  return std::nullopt;
}

bool MainWindow::Contains(HWND window) const {
  return window_ && window && (window == window_ || IsChild(window_, window));
}

void MainWindow::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  RestoreFocus();
}

void MainWindow::Close() {
  // What the close button sends: DefWindowProc turns it into WM_CLOSE, which
  // destroys the window without asking.
  SendMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void MainWindow::MoveFocus(int step) {
  const auto ring = FocusRing();
  const auto count = static_cast<int>(ring.size());
  const std::optional<Control> focused = ControlOf(GetFocus());
  const auto at = focused ? std::find(ring.begin(), ring.end(), *focused) : ring.end();
  int next = step > 0 ? 0 : count - 1;
  if (at != ring.end()) next = (static_cast<int>(at - ring.begin()) + count + step) % count;
  SetFocus(ControlHandle(ring[static_cast<size_t>(next)]));
  // Moving by keyboard shows the focus cues, as a dialog does on Tab.
  SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

Text MainWindow::ReadText(Control box) const {
  HWND edit = ControlHandle(box);
  const int length = GetWindowTextLengthW(edit);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(copied, 0)));
  return Narrow(text, CP_ACP);
}

bool MainWindow::WriteText(Control box, const Text& text) {
  return SetWindowTextW(ControlHandle(box), Widen(text, CP_ACP).c_str()) != 0;
}

void MainWindow::SelectAll(Control box) {
  HWND edit = ControlHandle(box);
  SendMessageW(edit, EM_SETSEL, 0, GetWindowTextLengthW(edit));
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

std::optional<bool> MainWindow::OnKeyPress(Control control, int keyCode, int modifiers) {
  if (LayoutOf(control).kind != ControlKind::kEditBox) return std::nullopt;
  // Ctrl alone: Ctrl+Shift+A and Ctrl+Alt+A (AltGr+A) reach the box.
  if (modifiers == kCtrlBit && keyCode == 'A') {
    SelectAll(control);
    return false;
  }
  return std::nullopt;
}

void MainWindow::OnClicked(Control button) {
  // One command at a time: a click that reaches the window while one runs
  // (sent by another program, or dispatched by an error box's own loop) is
  // not a second command.
  if (commandRunning_) return;
  // A command's error box has no owner and is modal to the whole program:
  // while it is up the main window is disabled, so when it goes the system
  // hands activation to some other window, and the keys no longer reach ours.
  // When the window was active before the command it takes activation back,
  // and the focus returns to the control that had it.
  const bool wasActive = GetForegroundWindow() == window_;
  RememberFocus();
  {
    const CommandRun run(commandRunning_);
    // No exception may cross the window procedure back into the system. A
    // text or a result too large for this process, in a command or in the
    // window's own copies of a box's text, is told here for both commands;
    // so is anything else that escapes. Either way the boxes stay as they
    // were, and the activation and focus come back below as after any box.
    try {
      RunCommand(button);
    } catch (const std::bad_alloc&) {
      ShowErrorMessage(messages::kFailedCaption, messages::kResultTooLarge);
    } catch (const std::length_error&) {
      ShowErrorMessage(messages::kFailedCaption, messages::kResultTooLarge);
    } catch (...) {
      ShowErrorMessage(messages::kFailedCaption, messages::kCommandFailed);
    }
  }
  // A close that reached the window while a box was up has destroyed it.
  if (!wasActive || !window_) return;
  if (GetForegroundWindow() != window_) SetForegroundWindow(window_);
  if (!ControlOf(GetFocus())) RestoreFocus();
}

void MainWindow::RunCommand(Control button) {
  const bool assemble = button == Control::按钮_汇编转字节集;
  if (!assemble && button != Control::按钮_字节集转汇编) return;
  const Control source = assemble ? Control::编辑框_汇编内容 : Control::编辑框_字节集内容;
  const Control target = assemble ? Control::编辑框_字节集内容 : Control::编辑框_汇编内容;
  const CommandResult result =
      (assemble ? commands_.assemble : commands_.disassemble)(ReadText(source));
  // The commands tell their own failures; what is left is a result that the
  // edit box cannot hold, and that is said too rather than lost.
  if (result && !WriteText(target, *result)) {
    ShowErrorMessage(messages::kFailedCaption, messages::kResultTooLarge);
  }
}

void MainWindow::RememberFocus() {
  // Only a control of ours: while the window is inactive or iconic the focus
  // is elsewhere or nowhere, and the last control stays remembered.
  if (HWND focused = GetFocus(); ControlOf(focused)) rememberedFocus_ = focused;
}

void MainWindow::RestoreFocus() {
  HWND target = rememberedFocus_ && IsWindow(rememberedFocus_) ? rememberedFocus_
                                                               : ControlHandle(FocusRing().front());
  SetFocus(target);
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCDESTROY clears window_; DefWindowProc still needs the handle.
  HWND window = window_;
  switch (message) {
    case WM_COMMAND:
      if (OnCommand(HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
      break;
    case WM_ACTIVATE:
      if (OnActivate(LOWORD(wParam), HIWORD(wParam) != 0)) return 0;
      break;
    // A minimized window may stay active, so deactivation alone misses the
    // minimize: on restore the system gives the focus to the window itself,
    // which hands it on to the remembered control. The system command comes
    // before anything moves (button, system menu, taskbar); a program's
    // ShowWindow is caught as the window turns iconic, before the move that
    // takes the focus away.
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE) RememberFocus();
      break;
    case WM_WINDOWPOSCHANGING:
      if (IsIconic(window)) RememberFocus();
      break;
    case WM_SETFOCUS:
      // The window itself never keeps the focus: it hands it to its control.
      RestoreFocus();
      return 0;
    case WM_DPICHANGED:
      // Both halves of wParam carry the DPI: Windows scales x and y alike.
      OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      OnNcDestroy();
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool MainWindow::OnCommand(WORD notification, HWND control) {
  if (notification != BN_CLICKED || !control) return false;
  const std::optional<Control> button = ControlOf(control);
  if (!button) return false;
  OnClicked(*button);
  return true;
}

bool MainWindow::OnActivate(WORD state, bool minimized) {
  if (state == WA_INACTIVE) {
    RememberFocus();
    return true;
  }
  if (minimized) return false;  // Activated while minimized: no control to focus yet.
  RestoreFocus();
  return true;
}

void MainWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  // The window moved to a monitor of another DPI (or that monitor's scale
  // changed): it takes the rectangle Windows suggests, which keeps it under
  // the pointer while it is dragged, and lays its controls out again. Texts,
  // selections and the focus stay with the controls, which are not recreated.
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayOutControls(dpi);
}

void MainWindow::OnNcDestroy() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  window_ = nullptr;
  std::fill(std::begin(controls_), std::end(controls_), nullptr);
  rememberedFocus_ = nullptr;
  // The controls went before the window's last message.
  font_.reset();
}

}  // namespace varnock
