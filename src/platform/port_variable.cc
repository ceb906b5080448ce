#include "platform/port_variable.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

}  // namespace

std::string portVariable(int port) {
  return "ZOLMAR_COM" + std::to_string(port);
}

std::string portVariableDevice(std::string_view value) {
  std::size_t first = value.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "";
  std::size_t last = value.find_last_not_of(kBlanks);
  return std::string(value.substr(first, last - first + 1));
}
