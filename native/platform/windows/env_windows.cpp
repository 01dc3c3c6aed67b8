#include "native/platform/env.hpp"

#include <windows.h>

#include <vector>

namespace brisel::platform {

// The environment is UTF-16 on Windows; the narrow getenv would answer it in the ANSI code page,
// turning every name outside it into "?". A value with a lone surrogate is not text.
std::optional<std::string> processEnv(const char* name) {
  std::wstring wideName;
  for (const char* p = name; *p; ++p) wideName += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> value(size);
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (length >= size) return std::nullopt;  // changed in between
  if (length == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(length), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(length), text.data(), n, nullptr,
                      nullptr);
  return text;
}

}  // namespace brisel::platform
