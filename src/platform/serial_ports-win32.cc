// The COM ports of a Windows machine: the registry's list of serial ports
// with the device-setup interface's names for them (com_ports.h), and the
// port each COM option names. Only names and registry values are read: no
// port is opened. Windows does not tell which program holds a port.
#include <windows.h>

#include <setupapi.h>

#include "platform/com_ports.h"
#include "platform/serial-win32.h"
#include "platform/serial.h"
#include "platform/serial_ports.h"
#include "platform/utf16-win32.h"

namespace {

constexpr const wchar_t* kSerialPortsKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const char* kSearched = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

/// The device-setup class Ports (COM & LPT), GUID_DEVCLASS_PORTS.
constexpr GUID kPortsClass = {0x4d36e978,
                              0xe325,
                              0x11ce,
                              {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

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
    std::string port = comPortName(toUtf8(data));
    if (!port.empty()) ports.push_back(port);
  }
  RegCloseKey(key);
  return ports;
}

/// A text property of a device; of a list (the hardware ids), the first.
std::string deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device,
                           DWORD property) {
  wchar_t text[512] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(
          set, &device, property, &type, reinterpret_cast<BYTE*>(text),
          sizeof text - 2 * sizeof text[0], nullptr) ||
      (type != REG_SZ && type != REG_MULTI_SZ)) {
    return "";
  }
  return toUtf8(text);
}

/// The PortName of a device's own registry key ("COM7").
std::string portNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                  KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return "";
  wchar_t name[64] = {};
  DWORD bytes = sizeof name - sizeof name[0];
  DWORD type = 0;
  LONG result = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                 reinterpret_cast<BYTE*>(name), &bytes);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_SZ ? toUtf8(name) : "";
}

/// The present devices of the class Ports, as the Device Manager shows
/// them.
std::vector<SetupPortEntry> setupPortEntries() {
  std::vector<SetupPortEntry> entries;
  HDEVINFO set =
      SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return entries;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    entries.push_back({portNameOf(set, device),
                       deviceProperty(set, device, SPDRP_FRIENDLYNAME),
                       deviceProperty(set, device, SPDRP_MFG),
                       deviceProperty(set, device, SPDRP_HARDWAREID),
                       deviceProperty(set, device, SPDRP_SERVICE)});
  }
  SetupDiDestroyDeviceInfoList(set);
  return entries;
}

/// Whether the system knows a device of the name ("COM12", "NUL"), told
/// without opening it.
bool deviceNameKnown(const std::string& name) {
  std::wstring wide;
  if (name.empty() || !toUtf16(name, wide)) return false;
  wchar_t target[1024];
  return QueryDosDeviceW(wide.c_str(), target, 1024) != 0;
}

ComPortNaming namingOf(int n, std::vector<SerialPortFacts>& ports) {
  ComPortNaming naming;
  naming.device = comPortName(serialDevicePath(n));
  naming.named = serialDeviceNamed(n);
  naming.port = portIndexOf(ports, naming.device);
  if (naming.port >= 0 || !deviceNameKnown(naming.device)) return naming;
  SerialPortFacts unlisted;
  unlisted.device = naming.device;
  naming.port = addUnlistedPort(ports, unlisted);
  return naming;
}

}  // namespace

SerialPortsFound lookForSerialPorts() {
  SerialPortsFound found;
  found.terms = UserTerms::kWindowsCmd;
  found.searched = kSearched;
  found.ports = comPortsOf(registeredPorts(), setupPortEntries());
  for (int n = 1; n <= 4; ++n) {
    found.comPorts[n - 1] = namingOf(n, found.ports);
  }
  return found;
}
