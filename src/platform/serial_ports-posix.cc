// The serial ports of a Linux machine: the nodes of /dev with hardware
// behind them (serial_nodes.h), who has each (device_holders.h), and the
// node each COM port's device leads to, every link resolved. Nothing is
// opened in /dev.
#include "platform/serial_ports.h"

#include "platform/device_holders.h"
#include "platform/serial.h"
#include "platform/serial_nodes.h"

namespace {

void addHolders(SerialPortFacts& port) {
  DeviceHolding holding = findDeviceHolders(port.device);
  port.holders = std::move(holding.holders);
  port.lockFile = std::move(holding.lockFile);
}

/// Where COM port `n`'s device leads, adding it to the ports as one the
/// system does not list when it is there and no listed port.
ComPortNaming namingOf(int n, const SerialNodes& nodes,
                       std::vector<SerialPortFacts>& ports) {
  ComPortNaming naming{serialDevicePath(n), serialDeviceNamed(n)};
  const std::string device = resolvedPath(naming.device);
  if (device.empty()) return naming;
  naming.port = portIndexOf(ports, device);
  if (naming.port >= 0) return naming;
  for (const TtyNode& node : nodes.ttys) {
    if ("/dev/" + node.name == device) {
      naming.nodeWithoutHardware = true;
      return naming;
    }
  }
  SerialPortFacts unlisted;
  unlisted.device = device;
  if (device.starts_with("/dev/pts/")) unlisted.name = "pseudo-terminal";
  addHolders(unlisted);
  naming.port = addUnlistedPort(ports, unlisted);
  return naming;
}

}  // namespace

SerialPortsFound lookForSerialPorts() {
  SerialPortsFound found;
  found.searched = kSerialNodesSearched;
  const SerialNodes nodes = serialNodesUnder("/");
  for (const TtyNode& node : nodes.ttys) {
    if (!hasSerialHardware(node)) continue;
    found.ports.push_back(portFactsOf(node));
    addHolders(found.ports.back());
  }
  for (int n = 1; n <= 4; ++n) {
    found.comPorts[n - 1] = namingOf(n, nodes, found.ports);
  }
  return found;
}
