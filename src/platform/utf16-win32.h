// UTF-8 and UTF-16, for the texts that go to Windows and come from it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

/// The UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string utf8Of(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr,
                                        0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, converted.data(), bytes,
                      nullptr, nullptr);
  return converted;
}

/// The UTF-8 text as UTF-16; a byte that is no UTF-8 becomes U+FFFD.
inline std::wstring utf16Of(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring converted(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, converted.data(), units);
  return converted;
}
