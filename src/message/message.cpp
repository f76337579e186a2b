// The error message boxes, and the recorder that takes their place in tests.
#include "message/message.h"

#include <windows.h>

#include <iterator>
#include <string>
#include <utility>

#include "code_page/code_page.h"
#include "message/message_texts.h"

namespace varnock {
namespace {

MessageRecorder* g_recorder = nullptr;

// The system's own text for an error code, in the user's language, without
// its line break; the code itself where the system has no text.
std::u8string SystemErrorText(DWORD error) {
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, static_cast<DWORD>(std::size(text)), nullptr);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n')) --length;
  if (length == 0) return messages::FillIn(messages::kErrorCode, messages::Decimal(error));
  return NarrowToUtf8({text, length});
}

}  // namespace

std::u8string WithWriteFailures(std::u8string_view first,
                                const std::vector<WriteFailure>& failures) {
  std::u8string message(first);
  if (!failures.empty()) message += u8"\n";
  for (const WriteFailure& failure : failures) {
    message += u8"\n" + messages::FillIn(messages::kCannotWrite, AnsiToUtf8(failure.folder),
                                         SystemErrorText(failure.error));
  }
  return message;
}

void DropQueuedInput() {
  MSG message;
  for (const auto& [first, last] : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST},
                                    {WM_MOUSEFIRST, WM_MOUSELAST},
                                    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}}) {
    while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
    }
  }
}

MessageRecorder::MessageRecorder() : previous_(g_recorder) { g_recorder = this; }

MessageRecorder::~MessageRecorder() { g_recorder = previous_; }

void ShowErrorMessage(std::u8string_view caption, std::u8string_view text) {
  if (g_recorder) {
    g_recorder->messages_.push_back({std::u8string(caption), std::u8string(text)});
    return;
  }
  // Keys and clicks that wait in the queue were made before the box was
  // there: a Space or Enter meant for the window must not close it unseen.
  DropQueuedInput();
  MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace varnock
