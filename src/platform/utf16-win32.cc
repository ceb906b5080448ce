/*
 * Converts in two passes each way: a system call without a buffer measures the result, then a
 * second fills a string of exactly that length.
 */
#include "platform/utf16-win32.h"

#include <windows.h>

bool toUtf16(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  // The system call fails on a size of 0, which would make an empty text look invalid.
  if (utf8.empty()) return true;
  const int size = static_cast<int>(utf8.size());
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                   size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size,
                             wide.data(), length) == length;
}

std::string toUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // An explicit size leaves out any terminating null: the single unit U+20AC measures 3 bytes.
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0,
                                   nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}
