// Every text the program shows in a message box, in one table: the
// captions, the messages, and the messages that carry a number or a name,
// with "{}" where that goes (FillIn). UTF-8. Windows-free, so that the code
// that composes a message is tested on the host too.
#pragma once

#include <string>
#include <string_view>

namespace varnock::messages {

// Captions. "出错": the assemble command and the window itself; "错误": the
// disassemble command.
inline constexpr std::u8string_view kFailedCaption = u8"出错";
inline constexpr std::u8string_view kErrorCaption = u8"错误";

// The assemble command.
inline constexpr std::u8string_view kSourceFileFailed = u8"创建汇编目录文件失败！";
inline constexpr std::u8string_view kPipeFailed = u8"创建与控制台通信的管道失败！";
inline constexpr std::u8string_view kAssemblerNotStarted =
    u8"运行NASM编译器失败！请检测目录是否存在nasm.exe程序";
// The first line of the assembler's report, which its lines follow.
inline constexpr std::u8string_view kAssemblyFailed = u8"汇编失败：";
// In place of the lines when the assembler printed none: its exit code.
inline constexpr std::u8string_view kAssemblerSaidNothing = u8"NASM没有给出错误信息（退出码 {}）";
// After the lines shown: how many were left out.
inline constexpr std::u8string_view kMoreLines = u8"……（另有 {} 条信息从略）";
// The first line for a run stopped at a bound: seconds, then megabytes.
inline constexpr std::u8string_view kAssemblyTimedOut = u8"汇编超时：NASM 运行超过 {} 秒，已停止。";
inline constexpr std::u8string_view kMachineCodeTooLarge = u8"结果太大：机器码超过 {} MB，已停止。";

// The disassemble command.
inline constexpr std::u8string_view kEmptyByteSet = u8"字节集长度不可为0";
inline constexpr std::u8string_view kLibraryNotBound =
    u8"无法加载 qvbeae.dll 或找不到其中的 _Disasm@4";

// Below a message: a folder that could not take a file, and the system's
// reason; the reason is the error code where the system has no text for it.
inline constexpr std::u8string_view kCannotWrite = u8"无法写入 {}：{}";
inline constexpr std::u8string_view kErrorCode = u8"错误 {}";

// The window.
inline constexpr std::u8string_view kResultTooLarge = u8"结果太大，无法显示：内存不足。";
inline constexpr std::u8string_view kCommandFailed = u8"转换意外失败，两个编辑框保持原样。";
inline constexpr std::u8string_view kWindowNotCreated = u8"无法创建主窗口。";

// `text` with each "{}" replaced by the next of `values`, in order.
template <typename... Values>
std::u8string FillIn(std::u8string_view text, const Values&... values) {
  std::u8string filled;
  const auto next = [&](std::u8string_view value) {
    const std::size_t at = text.find(u8"{}");
    filled += text.substr(0, at);
    filled += value;
    text.remove_prefix(at + 2);
  };
  (next(values), ...);
  filled += text;
  return filled;
}

// A number's decimal digits, which are the same in ASCII and UTF-8.
inline std::u8string Decimal(unsigned long long value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

}  // namespace varnock::messages
