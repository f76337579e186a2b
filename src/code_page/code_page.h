// Conversions between the program's 8-bit texts and the UTF-16 of the
// system's W functions. Two kinds of 8-bit text, kept apart by their types:
// the user's texts in the edit boxes, and the tools' output and paths, are
// in the ANSI code page (936 on the systems the tool is written for) and are
// std::string (Text); the source's own messages are UTF-8 and are
// std::u8string, written as u8"" literals.
#pragma once

#include <string>
#include <string_view>

namespace varnock {

// 8-bit text in the given code page (CP_ACP, or CP_UTF8 for a table of
// UTF-8 strings such as the window's captions) to UTF-16, and back.
// Characters the target cannot hold become the system's default character.
std::wstring Widen(std::string_view text, unsigned codePage);
std::string Narrow(std::wstring_view text, unsigned codePage);

// UTF-8 to UTF-16, and back.
std::wstring Widen(std::u8string_view utf8);
std::u8string NarrowToUtf8(std::wstring_view text);

// The ANSI code page's text as UTF-8, and the reverse.
std::u8string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::u8string_view utf8);

}  // namespace varnock
