#pragma once
// Text at the Windows API boundary: UTF-8 in our code, UTF-16 in the system's calls, and the
// system's own message for an error code.
#include <windows.h>

#include <string>

namespace brisel::platform {

std::wstring wideFromUtf8(const std::string& utf8);
// The system's text for `code` in UTF-8, without its line end; "System error N." when it has none.
std::string windowsErrorText(DWORD code);
// One command-line argument in quotes, escaped by the rules the C runtime uses to split a line.
std::wstring quotedCommandArgument(const std::wstring& arg);

}  // namespace brisel::platform
