// The buttons: each reads its source box, runs its command and replaces the
// other box whole; the texts cross as ANSI (code page 936 here).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/main_window.h"
#include "message/message.h"
#include "window_fixture.h"

namespace varnock {
namespace {

class Buttons : public testing::WindowFixture {
 protected:
  void Click(Control button) {
    SendMessageW(Handle(button), BM_CLICK, 0, 0);
    Pump();
  }
};

TEST_F(Buttons, AssembleReadsTheAssemblyBoxAndReplacesTheByteSetBox) {
  window_->WriteText(Control::编辑框_字节集内容, "old text");
  Click(Control::按钮_汇编转字节集);
  ASSERT_EQ(assembled_.size(), 1u);
  EXPECT_EQ(assembled_[0], kSampleProgram);
  EXPECT_EQ(window_->ReadText(Control::编辑框_字节集内容), "{1,2}");
  EXPECT_EQ(window_->ReadText(Control::编辑框_汇编内容), kSampleProgram);
  EXPECT_TRUE(disassembled_.empty());

  // An empty result replaces the box all the same.
  assembleResult_ = "";
  Click(Control::按钮_汇编转字节集);
  EXPECT_EQ(window_->ReadText(Control::编辑框_字节集内容), "");
}

TEST_F(Buttons, DisassembleReadsTheByteSetBoxAndReplacesTheAssemblyBox) {
  window_->WriteText(Control::编辑框_字节集内容, "{144,195}");
  Click(Control::按钮_字节集转汇编);
  ASSERT_EQ(disassembled_.size(), 1u);
  EXPECT_EQ(disassembled_[0], "{144,195}");
  EXPECT_EQ(window_->ReadText(Control::编辑框_汇编内容), "\r\nnop \r\n");
  EXPECT_EQ(window_->ReadText(Control::编辑框_字节集内容), "{144,195}");
  EXPECT_TRUE(assembled_.empty());
}

TEST_F(Buttons, NoDisassemblyLeavesBothBoxes) {
  window_->WriteText(Control::编辑框_字节集内容, "{144,195}");
  disassembleResult_ = std::nullopt;
  Click(Control::按钮_字节集转汇编);
  EXPECT_EQ(disassembled_.size(), 1u);
  EXPECT_EQ(window_->ReadText(Control::编辑框_汇编内容), kSampleProgram);
  EXPECT_EQ(window_->ReadText(Control::编辑框_字节集内容), "{144,195}");
}

// While a command runs the cursor is the wait cursor, and the window takes
// nothing: the keys and clicks made meanwhile are dropped when it ends, not
// run as more commands or typed into a box, and a click that reaches the
// window during the command starts no second one.
TEST_F(Buttons, ACommandShowsTheWaitCursorAndDropsTheInputMadeMeanwhile) {
  HWND assemble = Handle(Control::按钮_汇编转字节集);
  HWND box = Handle(Control::编辑框_汇编内容);
  const HCURSOR before = GetCursor();
  HCURSOR during = nullptr;
  Commands commands = RecordingCommands();
  commands.assemble = [&](const Text& text) {
    assembled_.push_back(text);
    if (assembled_.size() > 1) return Text("{1,2}");
    during = GetCursor();
    PostMessageW(assemble, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(assemble, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageW(assemble, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageW(assemble, WM_KEYUP, VK_SPACE, 0xC0390001);
    PostMessageW(box, WM_CHAR, 'x', 0x002D0001);
    SendMessageW(Handle(Control::按钮_字节集转汇编), BM_CLICK, 0, 0);
    return Text("{1,2}");
  };
  window_.reset();
  window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), commands);
  ASSERT_TRUE(window_->Created());
  window_->Show();
  Pump();
  assemble = Handle(Control::按钮_汇编转字节集);
  box = Handle(Control::编辑框_汇编内容);

  Click(Control::按钮_汇编转字节集);
  EXPECT_EQ(during, LoadCursorA(nullptr, IDC_WAIT));
  EXPECT_EQ(GetCursor(), before);
  EXPECT_EQ(assembled_.size(), 1u);
  EXPECT_TRUE(disassembled_.empty());
  EXPECT_EQ(window_->ReadText(Control::编辑框_汇编内容), kSampleProgram);
  EXPECT_EQ(window_->ReadText(Control::编辑框_字节集内容), "{1,2}");

  // Input made after the command reaches the window again.
  Click(Control::按钮_汇编转字节集);
  EXPECT_EQ(assembled_.size(), 2u);
}

TEST_F(Buttons, WhateverACommandThrowsIsToldAndLeavesBothBoxesAndTheWindowWorking) {
  MessageRecorder recorder;
  const HCURSOR before = GetCursor();
  Commands throwing;
  throwing.assemble = [](const Text&) -> Text { throw std::bad_alloc(); };
  int disassembled = 0;
  throwing.disassemble = [&disassembled](const Text&) -> CommandResult {
    if (disassembled++ == 0) throw std::length_error("a listing longer than a string");
    throw 42;  // not a std::exception
  };
  window_.reset();
  window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), throwing);
  ASSERT_TRUE(window_->Created());
  window_->Show();
  window_->WriteText(Control::编辑框_字节集内容, "{144}");
  Click(Control::按钮_字节集转汇编);
  Click(Control::按钮_字节集转汇编);
  Click(Control::按钮_汇编转字节集);
  EXPECT_EQ(window_->ReadText(Control::编辑框_汇编内容), kSampleProgram);
  EXPECT_EQ(window_->ReadText(Control::编辑框_字节集内容), "{144}");
  ASSERT_EQ(recorder.messages().size(), 3u);
  EXPECT_EQ(recorder.messages()[0].text, u8"结果太大，无法显示：内存不足。");
  EXPECT_EQ(recorder.messages()[1].text, u8"转换意外失败，两个编辑框保持原样。");
  EXPECT_EQ(recorder.messages()[2].text, u8"结果太大，无法显示：内存不足。");
  for (const MessageRecorder::Message& message : recorder.messages()) {
    EXPECT_EQ(message.caption, u8"出错");
  }
  EXPECT_EQ(GetCursor(), before);
}

TEST_F(Buttons, TextsCrossAsAnsi) {
  // "注释" typed by the user reaches the command as its GBK bytes, and the
  // command's GBK "字节集长度不可为0" shows as those characters.
  SetWindowTextW(Handle(Control::编辑框_汇编内容), L"; \u6CE8\u91CA");
  window_->WriteText(Control::编辑框_字节集内容, "{}");
  const char kEmptyByteSetText[] =
      "\xD7\xD6\xBD\xDA\xBC\xAF\xB3\xA4\xB6\xC8\xB2\xBB\xBF\xC9\xCE\xAA\x30";
  disassembleResult_ = Text(kEmptyByteSetText);
  Click(Control::按钮_汇编转字节集);
  Click(Control::按钮_字节集转汇编);
  ASSERT_EQ(assembled_.size(), 1u);
  EXPECT_EQ(assembled_[0], "; \xD7\xA2\xCA\xCD");
  wchar_t shown[32] = {};
  GetWindowTextW(Handle(Control::编辑框_汇编内容), shown, 32);
  EXPECT_EQ(std::wstring(shown), L"\u5B57\u8282\u96C6\u957F\u5EA6\u4E0D\u53EF\u4E3A0");
}

}  // namespace
}  // namespace varnock
