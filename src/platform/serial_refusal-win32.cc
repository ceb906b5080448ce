// Why Windows refused a COM port: the ports the system has, by name, as
// serial_ports.h finds them in the registry's list of serial ports, and the
// ports the options /1 to /4 open now, all named as the user types them in
// cmd ("COM7"). Only names are read: no port is opened here. Windows does not
// tell which program holds a port, and knows no lock files, so a port in
// use is only said to be held.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/serial-win32.h"
#include "platform/serial.h"
#include "platform/serial_ports.h"
#include "platform/serial_refusal.h"

namespace {

/// The refusals that mean no port is there, as serial-win32.cc translates
/// the system's: no such name (ENOENT, ENOTDIR), no device behind it
/// (ENXIO, ENODEV, EIO), a name the system cannot take as a device's
/// (EILSEQ), and a name that opens but is no port (ENOTTY).
bool meansNoSuchPort(int error) {
  constexpr int kNoSuchPort[] = {ENOENT, ENOTDIR, ENXIO, ENODEV,
                                 EIO,    EILSEQ,  ENOTTY};
  return std::find(std::begin(kNoSuchPort), std::end(kNoSuchPort), error) !=
         std::end(kNoSuchPort);
}

/// The ports the system lists but the refused one, as ZOLMAR_COMn takes
/// them ("COM3"), in the order of their numbers.
std::vector<std::string> serialPortsBut(const SerialPortsFound& found,
                                        const std::string& refused) {
  std::vector<std::string> ports;
  for (const SerialPortFacts& port : found.ports) {
    if (port.listed && port.device != comPortName(refused)) {
      ports.push_back(port.device);
    }
  }
  return ports;
}

}  // namespace

UserTerms userTerms() { return UserTerms::kWindowsCmd; }

std::string firstUsbSerialDevice() { return ""; }

SerialRefusalFacts lookIntoSerialRefusal(const std::string& path, int error) {
  SerialRefusalFacts facts;
  facts.terms = userTerms();
  if (!meansNoSuchPort(error)) return facts;
  const SerialPortsFound found = lookForSerialPorts();
  facts.searched = found.searched;
  facts.serialDevices = serialPortsBut(found, path);
  for (int option = 1; option <= 4; ++option) {
    facts.optionDevices[option - 1] = comPortName(serialDevicePath(option));
  }
  return facts;
}
