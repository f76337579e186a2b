// The main window and its six controls as the window definition gives them:
// the numbers here are written out again, not read from the layout table.
// They are pixels of a 96-DPI screen: at any other DPI the window scales
// each of them, and stays whole and working there.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/key_handling.h"
#include "app/main_window_layout.h"
#include "code_page/code_page.h"
#include "window_fixture.h"

namespace varnock {
namespace {

std::string TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return Narrow(text, CP_UTF8);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

RECT RectIn(HWND window, HWND container) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Style bits a control must show: (style & mask) == value.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditMask = kChild | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                            ES_WANTRETURN | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL |
                            ES_PASSWORD | ES_UPPERCASE | ES_LOWERCASE | ES_READONLY | ES_CENTER |
                            ES_RIGHT;
constexpr DWORD kEditValue =
    kChild | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
constexpr DWORD kButtonMask =
    kChild | WS_TABSTOP | BS_TYPEMASK | BS_CENTER | BS_VCENTER | BS_MULTILINE | BS_BITMAP | BS_ICON;
constexpr DWORD kButtonValue =
    kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE;
constexpr DWORD kGroupMask = kChild | WS_TABSTOP | BS_TYPEMASK | BS_CENTER;
constexpr DWORD kGroupValue = kChild | BS_GROUPBOX | BS_LEFT;

struct ExpectedControl {
  Control control;
  const wchar_t* className;
  std::optional<Control> container;  // nullopt: the main window
  RECT inContainer;                  // left, top, right, bottom
  POINT inMainWindow;
  const char* text;
  DWORD styleMask;
  DWORD style;
  DWORD exStyle;
};

const ExpectedControl kExpected[] = {
    {Control::分组框1,
     L"Button",
     std::nullopt,
     {7, 6, 7 + 344, 6 + 135},
     {7, 6},
     "汇编",
     kGroupMask,
     kGroupValue,
     0},
    {Control::编辑框_汇编内容,
     L"Edit",
     Control::分组框1,
     {9, 16, 9 + 326, 16 + 112},
     {16, 22},
     kSampleProgram,
     kEditMask,
     kEditValue,
     WS_EX_CLIENTEDGE},
    {Control::按钮_汇编转字节集,
     L"Button",
     std::nullopt,
     {13, 147, 13 + 160, 147 + 32},
     {13, 147},
     "↓转换_汇编转字节集↓",
     kButtonMask,
     kButtonValue,
     0},
    {Control::按钮_字节集转汇编,
     L"Button",
     std::nullopt,
     {190, 148, 190 + 152, 148 + 32},
     {190, 148},
     "↑转换_字节集转汇编↑",
     kButtonMask,
     kButtonValue,
     0},
    {Control::分组框2,
     L"Button",
     std::nullopt,
     {7, 189, 7 + 344, 189 + 160},
     {7, 189},
     "字节集",
     kGroupMask,
     kGroupValue,
     0},
    {Control::编辑框_字节集内容,
     L"Edit",
     Control::分组框2,
     {7, 16, 7 + 329, 16 + 136},
     {14, 205},
     "",
     kEditMask,
     kEditValue,
     WS_EX_CLIENTEDGE},
};

using Layout = testing::WindowFixture;

TEST_F(Layout, MainWindowIsAFixedCentredFrame) {
  HWND main = window_->Handle();
  RECT rect;
  GetWindowRect(main, &rect);
  EXPECT_EQ(rect.right - rect.left, 372);
  EXPECT_EQ(rect.bottom - rect.top, 392);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 372) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 392) / 2);
  EXPECT_EQ(TextOf(main), "Varnock");
  EXPECT_EQ(ClassOf(main), kMainWindowClass);

  // The system adds WS_CLIPSIBLINGS to every top-level window, and
  // WS_EX_WINDOWEDGE to every one with a caption.
  const auto style = static_cast<DWORD>(GetWindowLongW(main, GWL_STYLE));
  EXPECT_EQ(style & ~(WS_VISIBLE | WS_CLIPSIBLINGS),
            static_cast<DWORD>(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                               WS_CLIPCHILDREN));
  EXPECT_TRUE(style & WS_VISIBLE);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(main, GWL_EXSTYLE)) & ~WS_EX_WINDOWEDGE, 0u);
  EXPECT_EQ(GetClassLongPtrW(main, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
  EXPECT_NE(reinterpret_cast<HICON>(GetClassLongPtrW(main, GCLP_HICON)),
            LoadIconA(nullptr, IDI_APPLICATION));

  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(GetFocus(), Handle(Control::按钮_字节集转汇编));
}

TEST_F(Layout, ControlsStandWhereTheWindowDefinitionPutsThem) {
  HWND main = window_->Handle();
  const auto font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const ExpectedControl& expected : kExpected) {
    HWND control = Handle(expected.control);
    SCOPED_TRACE(TextOf(control).substr(0, 20));
    ASSERT_NE(control, nullptr);
    HWND container = expected.container ? Handle(*expected.container) : main;
    EXPECT_EQ(GetParent(control), container);
    EXPECT_EQ(ClassOf(control), expected.className);

    const RECT rect = RectIn(control, container);
    EXPECT_EQ(rect.left, expected.inContainer.left);
    EXPECT_EQ(rect.top, expected.inContainer.top);
    EXPECT_EQ(rect.right, expected.inContainer.right);
    EXPECT_EQ(rect.bottom, expected.inContainer.bottom);
    const RECT inMain = RectIn(control, main);
    EXPECT_EQ(inMain.left, expected.inMainWindow.x);
    EXPECT_EQ(inMain.top, expected.inMainWindow.y);

    EXPECT_EQ(TextOf(control), expected.text);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & expected.styleMask,
              expected.style);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control, GWL_EXSTYLE)), expected.exStyle);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), font);
  }
}

TEST_F(Layout, EditBoxesStartWithTheCaretAtTheStartAndNoLimit) {
  for (Control box : {Control::编辑框_汇编内容, Control::编辑框_字节集内容}) {
    HWND edit = Handle(box);
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), 0);
    // The default limit is 30000 characters; the largest is 0x7FFFFFFE.
    EXPECT_GE(static_cast<DWORD>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEu);
  }
}

TEST_F(Layout, ALongLineWrapsAtTheBoxEdge) {
  HWND edit = Handle(Control::编辑框_汇编内容);
  window_->WriteText(Control::编辑框_汇编内容, Text(200, 'x'));
  EXPECT_GT(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & WS_HSCROLL);
}

// Display scaling. Each number of the table above, scaled to `dpi`, within
// one pixel (each is rounded on its own, so a right edge may be off by one).
void ExpectControlsScaledTo(const MainWindow& window, int dpi) {
  const auto scaled = [dpi](long at96) { return at96 * dpi / 96.0; };
  for (const ExpectedControl& expected : kExpected) {
    HWND control = window.ControlHandle(expected.control);
    SCOPED_TRACE(TextOf(control).substr(0, 20));
    HWND container =
        expected.container ? window.ControlHandle(*expected.container) : window.Handle();
    const RECT rect = RectIn(control, container);
    EXPECT_NEAR(rect.left, scaled(expected.inContainer.left), 1.0);
    EXPECT_NEAR(rect.top, scaled(expected.inContainer.top), 1.0);
    EXPECT_NEAR(rect.right, scaled(expected.inContainer.right), 1.0);
    EXPECT_NEAR(rect.bottom, scaled(expected.inContainer.bottom), 1.0);
    const RECT inMain = RectIn(control, window.Handle());
    EXPECT_NEAR(inMain.left, scaled(expected.inMainWindow.x), 1.0);
    EXPECT_NEAR(inMain.top, scaled(expected.inMainWindow.y), 1.0);
  }
}

HFONT FontOf(HWND window) {
  return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

LOGFONTW DescriptionOf(HFONT font) {
  LOGFONTW description = {};
  GetObjectW(font, sizeof description, &description);
  return description;
}

// A window moved to a monitor of another DPI gets WM_DPICHANGED (Wine sends
// none: it has one DPI for all). Here the window starts at 96 DPI and is
// told of other DPIs in turn, then of 96 again; each suggested rectangle is
// the scaled size, which the harness's screen holds up to 150%.
TEST_F(Layout, ANewDpiLaysTheWindowOutAgainAndKeepsTextSelectionAndFocus) {
  HDC screen = GetDC(nullptr);
  const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(systemDpi, 96) << "the suite's prefix runs at 96 DPI";
  const auto stock = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const LOGFONTW stockDescription = DescriptionOf(stock);

  HWND main = window_->Handle();
  window_->WriteText(Control::编辑框_字节集内容, "{144,195}");
  Focus(Control::编辑框_汇编内容);
  SendMessageW(Handle(Control::编辑框_汇编内容), EM_SETSEL, 5, 12);

  HFONT previous = stock;
  for (const int dpi : {144, 120, 96}) {
    SCOPED_TRACE(dpi);
    const RECT suggested = {40 + dpi / 8, 20, 40 + dpi / 8 + MulDiv(372, dpi, 96),
                            20 + MulDiv(392, dpi, 96)};
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    Pump();

    RECT rect;
    GetWindowRect(main, &rect);
    EXPECT_TRUE(EqualRect(&rect, &suggested));
    ExpectControlsScaledTo(*window_, dpi);

    // One font for every control: at 96 DPI the stock one; at any other DPI
    // its face at the stock height scaled, and the font it replaced is gone.
    const HFONT font = FontOf(Handle(Control::分组框1));
    for (const ExpectedControl& expected : kExpected) {
      EXPECT_EQ(FontOf(Handle(expected.control)), font);
    }
    if (dpi == 96) {
      EXPECT_EQ(font, stock);
    } else {
      const LOGFONTW description = DescriptionOf(font);
      EXPECT_EQ(description.lfHeight, MulDiv(stockDescription.lfHeight, dpi, 96));
      EXPECT_EQ(std::wstring(description.lfFaceName), stockDescription.lfFaceName);
    }
    if (previous != stock) {
      EXPECT_EQ(GetObjectType(previous), 0u);
    }
    previous = font;

    EXPECT_EQ(window_->ReadText(Control::编辑框_汇编内容), kSampleProgram);
    EXPECT_EQ(window_->ReadText(Control::编辑框_字节集内容), "{144,195}");
    EXPECT_EQ(SendMessageW(Handle(Control::编辑框_汇编内容), EM_GETSEL, 0, 0), MAKELONG(5, 12));
    EXPECT_EQ(GetFocus(), Handle(Control::编辑框_汇编内容));
  }
}

// At each display scale the window starts in a process of its own, since a
// Wine process reads the DPI (the prefix's LogPixels) once, when it starts:
// this test, run without the variable below, starts itself again for each
// DPI with the prefix set to it, and restores the prefix afterwards.
constexpr wchar_t kDpiVariable[] = L"VARNOCK_TEST_DPI";
constexpr int kDisplayDpis[] = {96, 120, 144, 192};  // 100%, 125%, 150%, 200%

// The DPI this process was started for, if it was.
std::optional<int> StartedDpi() {
  wchar_t value[16] = {};
  if (GetEnvironmentVariableW(kDpiVariable, value, 16) == 0) return std::nullopt;
  return static_cast<int>(std::wcstol(value, nullptr, 10));
}

// Sets the user's display DPI (HKCU\Control Panel\Desktop, LogPixels, where
// Wine reads it first) while it lives, then puts back what was there.
class ScopedLogPixels {
 public:
  explicit ScopedLogPixels(int dpi) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = sizeof saved_;
    had_ = RegQueryValueExW(key_, kName, nullptr, nullptr, reinterpret_cast<BYTE*>(&saved_),
                            &size) == ERROR_SUCCESS;
    const DWORD value = static_cast<DWORD>(dpi);
    set_ = RegSetValueExW(key_, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
  }
  ~ScopedLogPixels() {
    if (!key_) return;
    if (had_) {
      RegSetValueExW(key_, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved_),
                     sizeof saved_);
    } else {
      RegDeleteValueW(key_, kName);
    }
    RegCloseKey(key_);
  }
  ScopedLogPixels(const ScopedLogPixels&) = delete;
  ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

  bool Set() const { return set_; }

 private:
  static constexpr wchar_t kName[] = L"LogPixels";
  HKEY key_ = nullptr;
  DWORD saved_ = 0;
  bool had_ = false;
  bool set_ = false;
};

// Runs this test in a new process started for `dpi`; its exit code.
DWORD RunThisTestAt(int dpi) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::wstring filter =
      std::wstring(L"--gtest_filter=") +
      Widen(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name(), CP_UTF8) +
      L".*";
  std::wstring commandLine = L"\"" + std::wstring(program) + L"\" " + filter + L" --gtest_brief=1";
  SetEnvironmentVariableW(kDpiVariable, std::to_wstring(dpi).c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  const bool started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(kDpiVariable, nullptr);
  if (!started) return GetLastError() | 0x80000000u;
  // Minutes, not seconds: under qemu a window takes seconds to start.
  WaitForSingleObject(process.hProcess, 180'000);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

class LayoutAtDisplayScale : public testing::WindowFixture {
 protected:
  void SetUp() override {
    if (StartedDpi()) WindowFixture::SetUp();
  }

  // In the process started for one DPI: the window is the layout scaled,
  // centred; its captions and the sample fit; keys and buttons work as at
  // 96 DPI.
  void ExpectWholeAndWorkingAt(int dpi) {
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi) << "the prefix's LogPixels took no effect";
    ReleaseDC(nullptr, screen);

    HWND main = window_->Handle();
    RECT rect;
    GetWindowRect(main, &rect);
    // Centred by its scaled size. The system holds a window to the screen's
    // size and its frame (SM_CYMAXTRACK): 200% on the harness's 768-pixel
    // screen is more than that, on Windows as under Wine.
    const double width = 372.0 * dpi / 96;
    const double height = 392.0 * dpi / 96;
    EXPECT_NEAR(rect.right - rect.left, width, 1.0);
    EXPECT_NEAR(rect.bottom - rect.top, std::min(height, GetSystemMetrics(SM_CYMAXTRACK) * 1.0),
                1.0);
    EXPECT_NEAR(rect.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, 1.0);
    EXPECT_NEAR(rect.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 1.0);
    ExpectControlsScaledTo(*window_, dpi);

    // The system made its stock GUI font for this DPI; every control has it.
    const auto font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const ExpectedControl& expected : kExpected) {
      EXPECT_EQ(FontOf(Handle(expected.control)), font);
    }

    // A caption that fits between the button's frame and focus rectangle
    // (an edge's width each, on both sides) stays on one line.
    for (Control button : {Control::按钮_汇编转字节集, Control::按钮_字节集转汇编}) {
      HWND control = Handle(button);
      const std::wstring caption = Widen(TextOf(control), CP_UTF8);
      RECT client;
      GetClientRect(control, &client);
      HDC dc = GetDC(control);
      const HGDIOBJ old = SelectObject(dc, FontOf(control));
      SIZE extent = {};
      GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
      SelectObject(dc, old);
      ReleaseDC(control, dc);
      EXPECT_LE(extent.cx, client.right - 4 * GetSystemMetrics(SM_CXEDGE))
          << TextOf(control) << " wraps";
    }

    // All seven lines of the sample, unwrapped, the last one whole above the
    // box's bottom.
    HWND box = Handle(Control::编辑框_汇编内容);
    EXPECT_EQ(SendMessageW(box, EM_GETLINECOUNT, 0, 0), 7);
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    RECT text;
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    HDC dc = GetDC(box);
    const HGDIOBJ old = SelectObject(dc, FontOf(box));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    const auto lastCharacter = static_cast<WPARAM>(GetWindowTextLengthW(box) - 1);
    const auto last = static_cast<DWORD>(SendMessageW(box, EM_POSFROMCHAR, lastCharacter, 0));
    EXPECT_LE(static_cast<short>(HIWORD(last)) + metrics.tmHeight, text.bottom);

    // The focus ring forward and back, Ctrl+A, both buttons, then Esc.
    const auto ring = FocusRing();
    EXPECT_EQ(GetFocus(), Handle(ring[0]));
    for (size_t step = 1; step <= ring.size(); ++step) {
      Press(VK_TAB, kNone);
      EXPECT_EQ(GetFocus(), Handle(ring[step % ring.size()]));
    }
    Press(VK_TAB, kShiftBit);
    EXPECT_EQ(GetFocus(), Handle(ring.back()));
    Focus(Control::编辑框_汇编内容);
    EXPECT_TRUE(Press('A', kCtrlBit).consumed);
    EXPECT_EQ(SendMessageW(box, EM_GETSEL, 0, 0), MAKELONG(0, GetWindowTextLengthW(box)));
    SendMessageW(Handle(Control::按钮_汇编转字节集), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(assembled_, std::vector<Text>{kSampleProgram});
    EXPECT_EQ(window_->ReadText(Control::编辑框_字节集内容), assembleResult_);
    SendMessageW(Handle(Control::按钮_字节集转汇编), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(disassembled_, std::vector<Text>{assembleResult_});
    EXPECT_EQ(window_->ReadText(Control::编辑框_汇编内容), *disassembleResult_);
    EXPECT_TRUE(Press(VK_ESCAPE, kNone).consumed);
    EXPECT_FALSE(window_->Created());
  }

  static constexpr int kNone = 0;
};

TEST_F(LayoutAtDisplayScale, TheWindowIsTheLayoutScaledWholeAndWorking) {
  if (const std::optional<int> dpi = StartedDpi()) {
    ExpectWholeAndWorkingAt(*dpi);
    return;
  }
  // Windows reads LogPixels only at log-on; Wine in every new process.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) {
    GTEST_SKIP() << "a new DPI takes effect at the next log-on here, not in a new process";
  }
  for (const int dpi : kDisplayDpis) {
    ScopedLogPixels scale(dpi);
    ASSERT_TRUE(scale.Set());
    EXPECT_EQ(RunThisTestAt(dpi), 0u) << "at " << dpi << " DPI; its output is above";
  }
}

}  // namespace
}  // namespace varnock
