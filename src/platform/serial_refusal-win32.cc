// Why Windows refused a COM port: the ports the system has, by name, from
// the registry's list of serial ports (HARDWARE\DEVICEMAP\SERIALCOMM, which
// every serial driver, USB adapters' too, fills in). Only names are read:
// no port is opened here. Windows does not tell which program holds a port,
// and knows no lock files, so a port in use is only said to be held.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/serial_refusal.h"
#include "platform/utf16-win32.h"

namespace {

constexpr const wchar_t* kSerialPortsKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const char* kSearched = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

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

/// The ports as ZOLMAR_COMn takes them ("\\.\COM3"), in the order of their
/// numbers.
std::vector<std::string> serialPorts() {
  std::vector<std::string> ports = registeredPorts();
  std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) {
    return numberOf(a) != numberOf(b) ? numberOf(a) < numberOf(b) : a < b;
  });
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  for (std::string& port : ports) port = "\\\\.\\" + port;
  return ports;
}

}  // namespace

SerialRefusalFacts lookIntoSerialRefusal(const std::string&, int error) {
  SerialRefusalFacts facts;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case EIO:
    case EILSEQ:
      facts.searched = kSearched;
      facts.serialDevices = serialPorts();
      break;
    default:
      break;
  }
  return facts;
}
