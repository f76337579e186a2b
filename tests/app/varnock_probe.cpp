// Reads the running program's window from outside, through Win32, for the
// end-to-end test: the test presses real keys and clicks, and asks this
// probe (started in the same Wine prefix) what the window shows.
//   varnock_probe wait            the main window is up and visible (20 s)
//   varnock_probe gone            the main window is gone (20 s)
//   varnock_probe focus           the name of the control with the focus
//   varnock_probe text NAME       the control's text, "\r", "\n", "\\" escaped
//   varnock_probe selection NAME  "start end textLength" of an edit box
//   varnock_probe center NAME     the control's centre in screen pixels
//   varnock_probe window          the main window's "left top right bottom"
//   varnock_probe resources EXE   the program file has its icon and manifest, with
//                                 visual styles, asInvoker and per-monitor DPI awareness
//   varnock_probe fonts           the families the GUI font and Marlett resolve to,
//                                 and whether the GUI font's arrows are full-width
//   varnock_probe box             the caption of the program's shown message box, or "none"
//   varnock_probe box-text        that box's message, "\r", "\n", "\\" escaped, or "none"
//   varnock_probe write-check     whether a file can be created in the system directory:
//                                 "writable", or "denied" and the error code
//   varnock_probe sample          the sample program the assembly box starts with, escaped as text
// NAME is one of group1, assembly-box, assemble-button, disassemble-button,
// group2, byteset-box. Output is UTF-8. Exit code 0 on success, 1 on a failed check.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/main_window_layout.h"
#include "control_names.h"

namespace {

using varnock::Control;

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void Print(const std::string& line) {
  // Raw bytes: the C runtime's text mode would turn "\n" into "\r\n".
  DWORD written = 0;
  const std::string out = line + "\n";
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
            nullptr);
}

HWND MainWindow() { return FindWindowW(varnock::kMainWindowClass, varnock::kMainWindowCaption); }

// Controls are named on the command line in ASCII: Wine hands a program its
// Unix arguments through a code page that cannot carry the Chinese names.
std::optional<Control> ControlNamed(std::wstring_view name) {
  static constexpr struct {
    const wchar_t* alias;
    Control control;
  } kAliases[] = {
      {L"group1", Control::分组框1},
      {L"assembly-box", Control::编辑框_汇编内容},
      {L"assemble-button", Control::按钮_汇编转字节集},
      {L"disassemble-button", Control::按钮_字节集转汇编},
      {L"group2", Control::分组框2},
      {L"byteset-box", Control::编辑框_字节集内容},
  };
  for (const auto& entry : kAliases) {
    if (name == entry.alias) return entry.control;
  }
  return std::nullopt;
}

HWND ControlWindow(HWND main, Control control) {
  for (const varnock::ControlLayout& row : varnock::MainWindowLayout()) {
    if (row.control != control) continue;
    HWND parent = row.container ? ControlWindow(main, *row.container) : main;
    return GetDlgItem(parent, varnock::ControlId(control));
  }
  return nullptr;
}

std::wstring TextOf(HWND window) {
  const auto length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const auto copied = static_cast<int>(
      SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

bool WaitFor(bool wantPresent) {
  for (int i = 0; i < 200; ++i) {
    HWND main = MainWindow();
    const bool present = main && IsWindowVisible(main);
    if (present == wantPresent) return true;
    Sleep(100);
  }
  return false;
}

std::string FocusName(HWND main) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info)) return "unknown";
  if (!info.hwndFocus) return "none";
  for (const varnock::ControlLayout& row : varnock::MainWindowLayout()) {
    if (ControlWindow(main, row.control) == info.hwndFocus)
      return varnock::ControlName(row.control);
  }
  return info.hwndFocus == main ? "main window" : "other";
}

// What FindMessageBoxOf looks for, and what it finds.
struct MessageBoxSearch {
  DWORD process = 0;
  std::string caption = "none";
  std::string text = "none";
};

// An EnumChildWindows callback: the message is the box's longest static
// text (the icon is a static control too, without text).
BOOL CALLBACK FindMessageText(HWND window, LPARAM data) {
  auto& text = *reinterpret_cast<std::wstring*>(data);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  const std::wstring candidate = TextOf(window);
  if (std::wstring_view(className) == L"Static" && candidate.size() > text.size()) text = candidate;
  return TRUE;
}

// An EnumWindows callback: a lambda converts only to the default calling
// convention, which is not the system's on 32-bit Windows.
BOOL CALLBACK FindMessageBox(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<MessageBoxSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (process != search.process || std::wstring_view(className) != L"#32770" ||
      !IsWindowVisible(window)) {
    return TRUE;
  }
  search.caption = Utf8(TextOf(window));
  std::wstring text;
  EnumChildWindows(window, FindMessageText, reinterpret_cast<LPARAM>(&text));
  search.text = Utf8(text);
  return FALSE;
}

// The message box (dialog class "#32770") shown by the process that owns
// the main window: its caption and text, or "none" for both.
MessageBoxSearch FindMessageBoxOf(HWND main) {
  MessageBoxSearch search;
  GetWindowThreadProcessId(main, &search.process);
  EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&search));
  return search;
}

// Creates and removes a file in the system directory, as the program would
// stage a tool there.
std::string SystemDirectoryWriteCheck() {
  wchar_t directory[MAX_PATH];
  GetSystemDirectoryW(directory, MAX_PATH);
  const std::wstring path = std::wstring(directory) + L"\\varnock-write-check.tmp";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "denied " + std::to_string(GetLastError());
  CloseHandle(file);
  return "writable";
}

// The family a font resolves to in this prefix. GetTextFace would give the
// name asked for when a substitute stands in for it.
std::string FamilyOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  std::string family = "none";
  if (const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr)) {
    std::vector<BYTE> buffer(size);
    auto* outline = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (GetOutlineTextMetricsW(dc, size, outline)) {
      family = Utf8(reinterpret_cast<const wchar_t*>(
          buffer.data() + reinterpret_cast<UINT_PTR>(outline->otmpFamilyName)));
    }
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  return family;
}

// "full-width" when the font draws the buttons' arrows with glyphs of its
// own as wide as a Chinese character, as SimSun does; "narrow" otherwise
// (a fallback face's thin arrows, or glyphs borrowed from another face).
std::string ArrowWidth(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  const wchar_t characters[] = L"汉↓↑";
  WORD glyphs[3] = {};
  GetGlyphIndicesW(dc, characters, 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  short advance[3] = {};
  for (int i = 0; i < 3; ++i) {
    GLYPHMETRICS metrics = {};
    GetGlyphOutlineW(dc, characters[i], GGO_METRICS, &metrics, 0, nullptr, &identity);
    advance[i] = metrics.gmCellIncX;
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  for (int i = 1; i < 3; ++i) {
    if (glyphs[i] == 0xFFFF || advance[i] < advance[0]) return "narrow";
  }
  return "full-width";
}

bool HasResources(const wchar_t* program) {
  HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  bool ok =
      FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr;  // RT_GROUP_ICON
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (ok && manifest) {
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
    const std::string text(data, SizeofResource(module, manifest));
    // Per-monitor DPI awareness: PerMonitorV2 first, per-monitor then
    // system-aware (true/pm) for the Windows that know no dpiAwareness.
    for (const char* needed :
         {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "level=\"asInvoker\"",
          "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
          "PerMonitorV2, PerMonitor</dpiAwareness>",
          "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
          "true/pm</dpiAware>"}) {
      if (text.find(needed) == std::string::npos) {
        Print(std::string("manifest lacks ") + needed);
        ok = false;
      }
    }
  } else {
    ok = false;
  }
  FreeLibrary(module);
  return ok;
}

int Run(int count, wchar_t** args) {
  if (count < 2) return 2;
  const std::wstring_view command = args[1];
  if (command == L"wait") return WaitFor(true) ? 0 : 1;
  if (command == L"gone") return WaitFor(false) ? 0 : 1;
  if (command == L"sample") {
    Print(Escaped(varnock::kSampleProgram));
    return 0;
  }
  if (command == L"write-check") {
    Print(SystemDirectoryWriteCheck());
    return 0;
  }
  if (command == L"resources") return count > 2 && HasResources(args[2]) ? 0 : 1;
  if (command == L"fonts") {
    const auto gui = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    Print("gui: " + FamilyOf(gui));
    Print("arrows: " + ArrowWidth(gui));
    LOGFONTW marlett = {};
    marlett.lfCharSet = SYMBOL_CHARSET;
    wcscpy(marlett.lfFaceName, L"Marlett");
    HFONT font = CreateFontIndirectW(&marlett);
    Print("marlett: " + FamilyOf(font));
    DeleteObject(font);
    return 0;
  }

  HWND main = MainWindow();
  if (!main) {
    Print("no window");
    return 1;
  }
  if (command == L"focus") {
    Print(FocusName(main));
    return 0;
  }
  if (command == L"box") {
    Print(FindMessageBoxOf(main).caption);
    return 0;
  }
  if (command == L"box-text") {
    Print(Escaped(FindMessageBoxOf(main).text));
    return 0;
  }
  if (command == L"window") {
    RECT r;
    GetWindowRect(main, &r);
    Print(std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
          " " + std::to_string(r.bottom));
    return 0;
  }
  const std::optional<Control> named = count > 2 ? ControlNamed(args[2]) : std::nullopt;
  HWND control = named ? ControlWindow(main, *named) : nullptr;
  if (!control) {
    Print("no such control");
    return 1;
  }
  if (command == L"text") {
    Print(Escaped(Utf8(TextOf(control))));
  } else if (command == L"selection") {
    // The packed result (16-bit positions): pointers would not cross processes.
    const auto selection = static_cast<DWORD>(SendMessageW(control, EM_GETSEL, 0, 0));
    const unsigned start = LOWORD(selection);
    const unsigned end = HIWORD(selection);
    Print(std::to_string(start) + " " + std::to_string(end) + " " +
          std::to_string(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)));
  } else if (command == L"center") {
    RECT r;
    GetWindowRect(control, &r);
    Print(std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2));
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  const int result = args ? Run(count, args) : 2;
  LocalFree(args);
  return result;
}
