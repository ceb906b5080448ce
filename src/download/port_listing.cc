/*
 * Turns facts already gathered about serial ports into text, by joining strings alone. Each entry
 * of `found.ports` gets its line first; the devices that COM ports name without such an entry
 * follow. What divides the two is the `port` of a COM port's naming: an index into `found.ports`,
 * or negative when the device is not there.
 */
#include "download/port_listing.h"

#include <algorithm>
#include <vector>

#include "download/port_refusal.h"
#include "platform/port_variable.h"

namespace {

/// The texts that are there, parted by `separator`.
std::string joinedPresent(const std::vector<std::string>& parts,
                          const char* separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    // The separator waits for text before it, so "a", "", "b" give "a, b".
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

/// What the device is: the system's name for it, its maker, its USB ids
/// and its driver, as far as the system tells them.
std::string whatItIs(const SerialPortFacts& port) {
  // The prefixes go on only when there is a value: a bare "USB " would count as present and be
  // printed.
  std::string what =
      joinedPresent({port.name, port.manufacturer,
                     port.usbId.empty() ? "" : "USB " + port.usbId,
                     port.driver.empty() ? "" : "driver " + port.driver},
                    ", ");
  if (!port.listed) {
    return what.empty() ? "not a serial port the system lists" : what;
  }
  return what.empty() ? "serial port" : what;
}

std::string comPortText(int n, const ComPortNaming& naming) {
  return "COM" + std::to_string(n) + " by " +
         (naming.named ? portVariable(n) : std::string("default"));
}

/// "COM1 by default, COM3 by ZOLMAR_COM3": the COM ports for which
/// `names` holds.
template <typename Names>
std::string comPortsWhere(const SerialPortsFound& found, Names names) {
  std::vector<std::string> ports;
  // COM numbers start at 1 and `comPorts` at 0, so COM3 is read from `comPorts[2]`.
  for (int n = 1; n <= 4; ++n) {
    const ComPortNaming& naming = found.comPorts[n - 1];
    if (names(naming)) ports.push_back(comPortText(n, naming));
  }
  return joinedPresent(ports, ", ");
}

// `index` has to be a valid position in `found.ports`, as it is also what `naming.port` is matched
// against.
std::string portLine(const SerialPortsFound& found, int index) {
  const SerialPortFacts& port = found.ports[index];
  return port.device + ": " +
         joinedPresent({whatItIs(port), port.byId,
                        comPortsWhere(found,
                                      [&](const ComPortNaming& naming) {
                                        return naming.port == index;
                                      }),
                        heldByText(port.holders, port.lockFile)},
                       "; ") +
         "\n";
}

/// One line for each device that COM ports name and that is not there.
std::string missingLines(const SerialPortsFound& found) {
  std::string lines;
  std::vector<std::string> done;
  for (const ComPortNaming& naming : found.comPorts) {
    // Devices with an index already have their line from portLine. The others are told apart by
    // exact spelling, and the first COM port to name one sets its place and its reason.
    if (naming.port >= 0 ||
        std::find(done.begin(), done.end(), naming.device) != done.end()) {
      continue;
    }
    done.push_back(naming.device);
    const std::string why = naming.nodeWithoutHardware
                                ? "missing: no serial hardware behind the node"
                                : "missing";
    lines +=
        naming.device + ": " + why + "; " +
        comPortsWhere(found,
                      [&](const ComPortNaming& other) {
                        return other.port < 0 && other.device == naming.device;
                      }) +
        "\n";
  }
  return lines;
}

}  // namespace

std::string portListing(const SerialPortsFound& found) {
  std::string lines;
  for (int index = 0; index < static_cast<int>(found.ports.size()); ++index) {
    lines += portLine(found, index);
  }
  return lines + missingLines(found);
}

std::string noSerialPortNotice(const SerialPortsFound& found) {
  // An unlisted device in `found.ports`, such as a pseudo-terminal, doesn't count.
  const bool anyListed =
      std::any_of(found.ports.begin(), found.ports.end(),
                  [](const SerialPortFacts& port) { return port.listed; });
  return anyListed ? "" : noneFoundText(found.terms, found.searched);
}
