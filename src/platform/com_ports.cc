/*
 * Joins registered port names with device-setup entries. The names lead: comPortsOf orders them
 * through inPortOrder, then looks each up among the entries. A name without an entry keeps its
 * device alone, and an entry without a name is dropped.
 */
#include "platform/com_ports.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"

namespace {

/// The four hexadecimal digits after `key` ("VID_") in the id, lower case.
std::string fourHexAfter(std::string_view id, std::string_view key) {
  // The bound leaves room for the key and four digits, so an id that is too short runs no pass. A
  // key followed by other characters, as in "VID_04G3", does not end the search.
  for (std::size_t at = 0; at + key.size() + 4 <= id.size(); ++at) {
    if (!equalIgnoringCase(id.substr(at, key.size()), key)) continue;
    std::string digits(id.substr(at + key.size(), 4));
    for (char& c : digits) c = asciiLower(c);
    if (digits.find_first_not_of("0123456789abcdef") == std::string::npos) {
      return digits;
    }
  }
  return "";
}

/// The number of "COMn", for an order in which COM2 comes before COM10.
int numberOf(const std::string& port) {
  return port.size() > 3 ? std::atoi(port.c_str() + 3) : 0;
}

}  // namespace

std::string usbIdOfHardwareId(std::string_view hardwareId) {
  std::string vendor = fourHexAfter(hardwareId, "VID_");
  std::string product = fourHexAfter(hardwareId, "PID_");
  if (vendor.empty() || product.empty()) return "";
  return vendor + ":" + product;
}

std::vector<std::string> inPortOrder(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return numberOf(a) != numberOf(b) ? numberOf(a) < numberOf(b) : a < b;
  });
  // std::unique drops only neighbours, so it needs the sort; breaking ties by spelling puts equal
  // names side by side.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<SerialPortFacts> comPortsOf(
    const std::vector<std::string>& registered,
    const std::vector<SetupPortEntry>& entries) {
  std::vector<SerialPortFacts> ports;
  for (const std::string& name : inPortOrder(registered)) {
    SerialPortFacts port;
    port.device = name;
    auto entry = std::find_if(
        entries.begin(), entries.end(), [&](const SetupPortEntry& candidate) {
          return equalIgnoringCase(candidate.portName, name);
        });
    if (entry != entries.end()) {
      port.name = entry->friendlyName;
      port.manufacturer = entry->manufacturer;
      port.usbId = usbIdOfHardwareId(entry->hardwareId);
      port.driver = entry->service;
    }
    ports.push_back(port);
  }
  return ports;
}
