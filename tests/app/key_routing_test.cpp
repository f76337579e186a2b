// The window's keys and focus, pressed through the fixture's Press: the same
// pre-dispatch the message loop runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <ostream>
#include <string>

#include "app/key_handling.h"
#include "control_names.h"
#include "window_fixture.h"

namespace varnock {
namespace {

// Written into the byte-set box before every key test, so that each expectation can rebuild that
// box's text as the typed characters followed by this.
constexpr char kByteSetText[] = "{144,195}";

// Both boxes start with known text: the assembly box with kSampleProgram, as the expectations
// below assume, and the byte-set box with kByteSetText.
class KeyRouting : public testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window_->WriteText(Control::编辑框_字节集内容, kByteSetText);
  }
};

constexpr Control kAssemblyBox = Control::编辑框_汇编内容;
constexpr Control kByteSetBox = Control::编辑框_字节集内容;
constexpr Control kAssembleButton = Control::按钮_汇编转字节集;
constexpr Control kDisassembleButton = Control::按钮_字节集转汇编;

// One row per key press: the control focused before, the key and its modifier bits, whether the
// pre-dispatch consumed it, and what the window looks like afterwards.
struct KeyCase {
  const char* what;
  Control focused;
  WPARAM key;
  int modifiers;
  bool consumed;
  std::optional<Control> focusAfter;  // nullopt: the window is closed
  bool selectsAll;                    // in the focused edit box, by the pre-dispatch
  const char* typed;                  // what the focused edit box gains at its caret (start)
};

// Modifier bits in the form Press takes and ModifierState gives, combined with | for chords such
// as Ctrl+Shift.
constexpr int kNone = 0;
constexpr int kCtrl = kCtrlBit;
constexpr int kShift = kShiftBit;
constexpr int kCtrlShift = kCtrlBit | kShiftBit;
constexpr int kCtrlAlt = kCtrlBit | kAltBit;

// Esc closes from every control unless Shift is held. Tab and Shift+Tab walk the ring (disassemble
// button, assemble button, assembly box, byte-set box) both ways and wrap. Enter is left to the
// focused control. Only Ctrl alone with A selects, and only in an edit box.
const KeyCase kKeyCases[] = {
    {"Esc in the assembly box closes", kAssemblyBox, VK_ESCAPE, kNone, true, std::nullopt, false,
     ""},
    {"Esc in the byte-set box closes", kByteSetBox, VK_ESCAPE, kNone, true, std::nullopt, false,
     ""},
    {"Esc on the assemble button closes", kAssembleButton, VK_ESCAPE, kNone, true, std::nullopt,
     false, ""},
    {"Esc on the disassemble button closes", kDisassembleButton, VK_ESCAPE, kNone, true,
     std::nullopt, false, ""},
    {"Shift+Esc does not close", kAssemblyBox, VK_ESCAPE, kShift, false, kAssemblyBox, false, ""},

    {"Tab: disassemble button to assemble button", kDisassembleButton, VK_TAB, kNone, true,
     kAssembleButton, false, ""},
    {"Tab: assemble button to assembly box", kAssembleButton, VK_TAB, kNone, true, kAssemblyBox,
     false, ""},
    {"Tab: assembly box to byte-set box, no tab typed", kAssemblyBox, VK_TAB, kNone, true,
     kByteSetBox, false, ""},
    {"Tab wraps: byte-set box to disassemble button", kByteSetBox, VK_TAB, kNone, true,
     kDisassembleButton, false, ""},
    {"Shift+Tab wraps: disassemble button to byte-set box", kDisassembleButton, VK_TAB, kShift,
     true, kByteSetBox, false, ""},
    {"Shift+Tab: byte-set box to assembly box, no tab typed", kByteSetBox, VK_TAB, kShift, true,
     kAssemblyBox, false, ""},
    {"Shift+Tab: assembly box to assemble button", kAssemblyBox, VK_TAB, kShift, true,
     kAssembleButton, false, ""},
    {"Shift+Tab: assemble button to disassemble button", kAssembleButton, VK_TAB, kShift, true,
     kDisassembleButton, false, ""},

    {"Enter in the assembly box breaks the line", kAssemblyBox, VK_RETURN, kNone, false,
     kAssemblyBox, false, "\r\n"},
    {"Enter in the byte-set box breaks the line", kByteSetBox, VK_RETURN, kNone, false, kByteSetBox,
     false, "\r\n"},
    {"Enter on the assemble button does nothing", kAssembleButton, VK_RETURN, kNone, false,
     kAssembleButton, false, ""},
    {"Enter on the disassemble button does nothing", kDisassembleButton, VK_RETURN, kNone, false,
     kDisassembleButton, false, ""},

    {"Ctrl+A selects the assembly box", kAssemblyBox, 'A', kCtrl, true, kAssemblyBox, true, ""},
    {"Ctrl+A selects the byte-set box", kByteSetBox, 'A', kCtrl, true, kByteSetBox, true, ""},
    {"Ctrl+A on a button does nothing", kDisassembleButton, 'A', kCtrl, false, kDisassembleButton,
     false, ""},
    {"Ctrl+Shift+A reaches the box", kAssemblyBox, 'A', kCtrlShift, false, kAssemblyBox, false, ""},
    {"Ctrl+Alt+A reaches the box", kByteSetBox, 'A', kCtrlAlt, false, kByteSetBox, false, ""},
    {"A alone is typed", kAssemblyBox, 'A', kNone, false, kAssemblyBox, false, "a"},
};

// Lets gtest print a failing case by its description rather than as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

class EachKey : public KeyRouting, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EachKey, DoesWhatTheWindowDefines) {
  const KeyCase& c = GetParam();
  Focus(c.focused);
  // Taken before the press: after Esc the window is gone, and IsWindow on this handle is how the
  // test sees the box destroyed too.
  const HWND focusedBox = Handle(c.focused);
  const bool inEditBox = c.focused == kAssemblyBox || c.focused == kByteSetBox;

  const Outcome outcome = Press(c.key, c.modifiers);

  EXPECT_EQ(outcome.consumed, c.consumed);
  // A closed window has no focus or text left to check.
  if (!c.focusAfter) {
    EXPECT_FALSE(window_->Created());
    EXPECT_FALSE(IsWindow(focusedBox));
    return;
  }
  ASSERT_TRUE(window_->Created());
  EXPECT_EQ(window_->ControlOf(GetFocus()), c.focusAfter);
  // The caret stands at the start, so typed text lands before the old text: Enter in the assembly
  // box gives "\r\n" followed by kSampleProgram, and a plain A gives "a".
  const Text assembly = c.focused == kAssemblyBox ? c.typed + Text(kSampleProgram) : kSampleProgram;
  const Text byteSet = c.focused == kByteSetBox ? c.typed + Text(kByteSetText) : kByteSetText;
  EXPECT_EQ(window_->ReadText(kAssemblyBox), assembly);
  EXPECT_EQ(window_->ReadText(kByteSetBox), byteSet);
  if (inEditBox) {
    // EM_GETSEL-style value: start in the low word, end in the high one. MAKELONG(0, length) is
    // the whole text selected; 0 is an empty selection at the start.
    const auto length = static_cast<WORD>(GetWindowTextLengthW(focusedBox));
    const DWORD expected = c.selectsAll ? MAKELONG(0, length) : 0;
    EXPECT_EQ(outcome.selectionAfterPreDispatch, expected);
  }
  // Neither Space nor Enter: no key here presses a button.
  EXPECT_TRUE(assembled_.empty());
  EXPECT_TRUE(disassembled_.empty());
}

// Test names may hold only letters, digits and underscores: each run of other characters becomes
// one underscore, and none is put at the front, so "Tab: assembly box to byte-set box" becomes
// "Tab_assembly_box_to_byte_set_box".
std::string CaseName(const ::testing::TestParamInfo<KeyCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)))
      name += *c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Keys, EachKey, ::testing::ValuesIn(kKeyCases), CaseName);

// With no text, a whole selection and an empty one are both 0, so only consumed and the unchanged
// text tell that Ctrl+A was handled.
TEST_F(KeyRouting, CtrlAInAnEmptyBoxIsConsumedAndTypesNothing) {
  window_->WriteText(kByteSetBox, "");
  Focus(kByteSetBox);
  const Outcome outcome = Press('A', kCtrl);
  EXPECT_TRUE(outcome.consumed);
  EXPECT_EQ(outcome.selectionAfterPreDispatch, 0u);
  EXPECT_EQ(window_->ReadText(kByteSetBox), "");
}

// 300 lines of "nop\r\n" and a last "ret": 301 lines, the last numbered 300, and 300 * 5 + 3 =
// 1503 characters. The caret is put at the top and scrolled there first, so any later scrolling
// comes from Ctrl+A.
TEST_F(KeyRouting, CtrlAScrollsALongTextToItsEnd) {
  Text longText;
  for (int line = 0; line < 300; ++line) longText += "nop\r\n";
  longText += "ret";
  window_->WriteText(kAssemblyBox, longText);
  Focus(kAssemblyBox);
  HWND box = Handle(kAssemblyBox);
  SendMessageW(box, EM_SETSEL, 0, 0);
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
  ASSERT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  EXPECT_TRUE(Press('A', kCtrl).consumed);

  // Start above end, so a call that wrote neither would fail both expectations.
  DWORD start = 1;
  DWORD end = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, longText.size());
  // The caret stands on the last line (300), and the box shows it.
  EXPECT_GT(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 290);
}

// The pre-dispatch lets Space through, and the focused button itself runs the command on the
// byte-set box's text.
TEST_F(KeyRouting, SpaceOnAFocusedButtonPressesIt) {
  Focus(kDisassembleButton);
  EXPECT_FALSE(Press(VK_SPACE, kNone).consumed);
  ASSERT_EQ(disassembled_.size(), 1u);
  EXPECT_EQ(disassembled_[0], kByteSetText);
}

using FocusMemory = testing::WindowFixture;

// Another top-level window takes the foreground and the focus leaves the window; on coming back,
// the focus must land on the byte-set box again, not on the window's first control.
TEST_F(FocusMemory, FocusComesBackToTheControlThatHadItBeforeDeactivation) {
  SetFocus(Handle(Control::编辑框_字节集内容));
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  Pump();
  ASSERT_NE(GetForegroundWindow(), window_->Handle());
  ASSERT_FALSE(window_->Contains(GetFocus()));

  SetForegroundWindow(window_->Handle());
  Pump();
  EXPECT_EQ(GetFocus(), Handle(Control::编辑框_字节集内容));
  DestroyWindow(other);
}

// Minimizing by the title-bar button or the system menu (WM_SYSCOMMAND), or
// by a program (ShowWindow), and restoring either way: the focus comes back
// to the control that had it.
TEST_F(FocusMemory, FocusComesBackToTheControlThatHadItBeforeMinimizing) {
  HWND main = window_->Handle();
  const struct {
    const char* what;
    void (*minimize)(HWND);
    void (*restore)(HWND);
  } ways[] = {
      {"system command", [](HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0); },
       [](HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_RESTORE, 0); }},
      {"ShowWindow", [](HWND w) { ShowWindow(w, SW_MINIMIZE); },
       [](HWND w) { ShowWindow(w, SW_RESTORE); }},
  };
  // Every way of minimizing is checked with every control of the focus ring, and the trace names
  // the pair that fails.
  for (const auto& way : ways) {
    for (const Control control : FocusRing()) {
      SCOPED_TRACE(::testing::Message() << way.what << ", " << ControlName(control));
      SetFocus(Handle(control));
      ASSERT_EQ(GetFocus(), Handle(control));
      way.minimize(main);
      Pump();
      ASSERT_TRUE(IsIconic(main));
      way.restore(main);
      Pump();
      ASSERT_FALSE(IsIconic(main));
      EXPECT_EQ(GetFocus(), Handle(control));
    }
  }
}

// The keypad digits give the codes of '0' to '9' (48 to 57). Keypad minus, point and slash give
// 189, 190 and 191, the Windows codes of the main keyboard's minus, period and slash keys. Keypad
// plus and star, letters, digits and function keys keep their own codes.
TEST(KeyPressCode, KeypadKeysGiveTheMainKeysCodes) {
  const struct {
    WPARAM key;
    int code;
  } cases[] = {
      {VK_NUMPAD0, 48},
      {VK_NUMPAD5, 53},
      {VK_NUMPAD9, 57},
      {VK_SUBTRACT, 189},
      {VK_DECIMAL, 190},
      {VK_DIVIDE, 191},
      {'A', 65},
      {'9', 57},
      {VK_F1, 112},
      {VK_ADD, VK_ADD},
      {VK_MULTIPLY, VK_MULTIPLY},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyPressCode(c.key), c.code) << c.key;
}

// Sets this thread's keyboard state, with the high bit 0x80 marking a held key. A modifier that is
// itself the key pressed does not count: Shift pressed while Ctrl and Shift are held gives Ctrl
// alone.
TEST(ModifierState, ReadsHeldModifiersButNotTheKeyItself) {
  const struct {
    WPARAM key;
    int held;
    int state;
  } cases[] = {
      {'A', kCtrl, kCtrl},        {'A', kCtrlShift, kCtrlShift}, {'A', kAltBit, kAltBit},
      {'A', kNone, kNone},        {VK_CONTROL, kCtrl, kNone},    {VK_SHIFT, kCtrlShift, kCtrl},
      {VK_MENU, kCtrlAlt, kCtrl},
  };
  for (const auto& c : cases) {
    BYTE state[256] = {};
    if (c.held & kCtrlBit) state[VK_CONTROL] = 0x80;
    if (c.held & kShiftBit) state[VK_SHIFT] = 0x80;
    if (c.held & kAltBit) state[VK_MENU] = 0x80;
    SetKeyboardState(state);
    EXPECT_EQ(ModifierState(c.key), c.state) << c.key << " with " << c.held;
  }
  // Releases every key again, so that no later test on this thread sees modifiers held.
  BYTE released[256] = {};
  SetKeyboardState(released);
}

}  // namespace
}  // namespace varnock
