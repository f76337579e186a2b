// Error messages shown to the user: the one place where a command talks to
// the user outside its edit box. Texts are UTF-8 here (std::u8string, so that
// no ANSI text slips in) and reach the system as UTF-16, so the Chinese
// messages show correctly whatever the code page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/whole_file.h"

namespace varnock {

// Shows a message box with an OK button and the error icon, without an owner
// window and modal to every window of the program (MB_OK | MB_ICONERROR |
// MB_TASKMODAL). Returns when the user has closed it.
void ShowErrorMessage(std::u8string_view caption, std::u8string_view text);

// Takes out of this thread's queue every key and mouse message that waits
// there, the title bar's and frame's included: input made while the program
// could not answer, which must neither close a box unseen nor run a command
// again.
void DropQueuedInput();

// The message `first` followed, below it, by one line for each folder that
// could not be written: "无法写入 <folder>：<the system's own text for the
// error>". `first` alone when there are none.
std::u8string WithWriteFailures(std::u8string_view first,
                                const std::vector<WriteFailure>& failures);

// While one of these lives, ShowErrorMessage records its messages here
// instead of showing a box: for tests, which must not block on a modal box.
class MessageRecorder {
 public:
  struct Message {
    std::u8string caption;
    std::u8string text;
  };

  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  const std::vector<Message>& messages() const { return messages_; }
  void Clear() { messages_.clear(); }

 private:
  friend void ShowErrorMessage(std::u8string_view, std::u8string_view);
  std::vector<Message> messages_;
  MessageRecorder* previous_;
};

}  // namespace varnock
