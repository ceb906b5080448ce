// Why Windows refused a COM port: the ports the system has, by name, from
// the registry's list of serial ports (HARDWARE\DEVICEMAP\SERIALCOMM, which
// every serial driver, USB adapters' too, fills in), and the ports the
// options /1 to /4 open now, all named as the user types them in cmd
// ("COM7"). Only names are read: no port is opened here. Windows does not
// tell which program holds a port, and knows no lock files, so a port in
// use is only said to be held.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/serial-win32.h"
#include "platform/serial.h"
#include "platform/serial_refusal.h"
#include "platform/utf16-win32.h"

namespace {

constexpr const wchar_t* kSerialPortsKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const char* kSearched = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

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

/// The port names the registry lists ("COM3"), each one value's data.
std::vector<std::string> registeredPorts() {
  std::vector<std::string> ports;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialPortsKey, 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameLength = sizeof name / sizeof name[0];
    wchar_t data[256] = {};
    DWORD dataBytes = sizeof data - sizeof data[0];  // room for the end
    DWORD type = 0;
    LONG result = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                reinterpret_cast<BYTE*>(data), &dataBytes);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    std::string port = toUtf8(data);
    if (!port.empty()) ports.push_back(port);
  }
  RegCloseKey(key);
  return ports;
}

/// The number of "COMn", for an order in which COM2 comes before COM10.
int numberOf(const std::string& port) {
  return port.size() > 3 ? std::atoi(port.c_str() + 3) : 0;
}

/// The ports but the refused one, as ZOLMAR_COMn takes them ("COM3"), in
/// the order of their numbers.
std::vector<std::string> serialPortsBut(const std::string& refused) {
  std::vector<std::string> ports = registeredPorts();
  for (std::string& port : ports) port = comPortName(port);
  std::erase(ports, comPortName(refused));
  std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) {
    return numberOf(a) != numberOf(b) ? numberOf(a) < numberOf(b) : a < b;
  });
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

}  // namespace

UserTerms userTerms() { return UserTerms::kWindowsCmd; }

std::string firstUsbSerialDevice() { return ""; }

SerialRefusalFacts lookIntoSerialRefusal(const std::string& path, int error) {
  SerialRefusalFacts facts;
  facts.terms = userTerms();
  if (!meansNoSuchPort(error)) return facts;
  facts.searched = kSearched;
  facts.serialDevices = serialPortsBut(path);
  for (int option = 1; option <= 4; ++option) {
    facts.optionDevices[option - 1] = comPortName(serialDevicePath(option));
  }
  return facts;
}
