/*
 * Looks ports up by exact device text and appends unlisted ones at the end, so indices given
 * earlier stay right.
 */
#include "platform/serial_ports.h"

#include <algorithm>

int portIndexOf(const std::vector<SerialPortFacts>& ports,
                const std::string& device) {
  auto found = std::find_if(ports.begin(), ports.end(), [&](const auto& port) {
    return port.device == device;
  });
  return found == ports.end() ? -1 : static_cast<int>(found - ports.begin());
}

int addUnlistedPort(std::vector<SerialPortFacts>& ports,
                    SerialPortFacts device) {
  // Duplicates are not checked for here: callers try portIndexOf first.
  device.listed = false;
  ports.push_back(std::move(device));
  return static_cast<int>(ports.size()) - 1;
}
