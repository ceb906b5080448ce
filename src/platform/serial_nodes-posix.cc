#include "platform/serial_nodes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

const std::vector<std::string> kTtyPrefixes = {"ttyS", "ttyUSB", "ttyACM"};

/// The names in a folder that start with one of `prefixes`, sorted.
/// Listing a folder opens no device in it.
std::vector<std::string> namesIn(const std::string& folder,
                                 const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return found;
  while (const dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    for (const std::string& prefix : prefixes) {
      if (name.starts_with(prefix)) {
        found.push_back(name);
        break;
      }
    }
  }
  closedir(listing);
  std::sort(found.begin(), found.end());
  return found;
}

std::string firstLineOf(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

/// The last part of where a symbolic link leads; empty for no link.
std::string linkTargetName(const std::string& link) {
  char target[4096];
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return "";
  std::string path(target, static_cast<std::size_t>(length));
  return path.substr(path.find_last_of('/') + 1);
}

/// The folder part of a path: "/a/b" of "/a/b/c".
std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

/// How many devices above a tty are looked at: a USB adapter's port, its
/// interface, the USB device.
constexpr int kDevicesAbove = 4;

/// The driver of the first device from `device` upwards that has one and
/// is not one of the serial core's own (bus serial-base, whose drivers
/// "port" and "ctrl" stand between a UART and the driver that found it).
std::string driverAbove(std::string device) {
  for (int level = 0; level < kDevicesAbove && !device.empty(); ++level) {
    if (linkTargetName(device + "/subsystem") != "serial-base") {
      std::string driver = linkTargetName(device + "/driver");
      if (!driver.empty()) return driver;
    }
    device = folderOf(device);
  }
  return "";
}

/// The USB device at or above `device`, the first folder with an idVendor.
void readUsbDeviceAbove(std::string device, TtyNode& node) {
  for (int level = 0; level < kDevicesAbove && !device.empty(); ++level) {
    std::string vendor = firstLineOf(device + "/idVendor");
    if (!vendor.empty()) {
      node.usbVendor = vendor;
      node.usbProduct = firstLineOf(device + "/idProduct");
      node.manufacturer = firstLineOf(device + "/manufacturer");
      node.product = firstLineOf(device + "/product");
      return;
    }
    device = folderOf(device);
  }
}

/// The kinds of UART the kernel names by number in sysfs's "type".
std::string uartName(const std::string& type) {
  static const char* const kKinds[] = {
      nullptr,  "8250",  "16450",   "16550", "16550A",
      "Cirrus", "16650", "16650V2", "16750", "Startech",
      "16C950", "16654", "16850",   "RSA",   "NS16550A"};
  char* end = nullptr;
  long kind = std::strtol(type.c_str(), &end, 10);
  if (type.empty() || *end != '\0' || kind <= 0) return "";
  if (kind < static_cast<long>(std::size(kKinds))) {
    return std::string(kKinds[kind]) + " UART";
  }
  return "UART of kind " + type;
}

}  // namespace

bool hasSerialHardware(const TtyNode& node) {
  if (!node.name.starts_with("ttyS")) return true;
  if (!node.uartType.empty()) return node.uartType != "0";
  return !node.parent.empty() && node.parent != "serial8250";
}

std::vector<std::string> serialDevicesAmong(const SerialNodes& nodes) {
  std::vector<std::string> byId;
  for (const std::string& name : nodes.byId) {
    byId.push_back("/dev/serial/by-id/" + name);
  }
  std::vector<std::string> ttys;
  for (const TtyNode& node : nodes.ttys) {
    if (hasSerialHardware(node)) ttys.push_back("/dev/" + node.name);
  }
  std::sort(byId.begin(), byId.end());
  std::sort(ttys.begin(), ttys.end());
  byId.insert(byId.end(), ttys.begin(), ttys.end());
  return byId;
}

std::string firstUsbDevice(const SerialNodes& nodes) {
  std::vector<std::string> usb;
  for (const TtyNode& node : nodes.ttys) {
    if (!node.name.starts_with("ttyS")) usb.push_back("/dev/" + node.name);
  }
  std::sort(usb.begin(), usb.end());
  return usb.empty() ? "" : usb.front();
}

std::string resolvedPath(const std::string& path) {
  char* full = realpath(path.c_str(), nullptr);
  if (full == nullptr) return "";
  std::string result = full;
  std::free(full);
  return result;
}

SerialPortFacts portFactsOf(const TtyNode& node) {
  SerialPortFacts facts;
  facts.device = "/dev/" + node.name;
  if (!node.usbVendor.empty()) {
    facts.name = node.product;
    facts.manufacturer = node.manufacturer;
    facts.usbId = node.usbVendor + ":" + node.usbProduct;
  } else {
    facts.name = uartName(node.uartType);
  }
  facts.driver = node.driver;
  if (!node.byId.empty()) facts.byId = "/dev/serial/by-id/" + node.byId;
  return facts;
}

SerialNodes serialNodesUnder(const std::string& root) {
  std::string base = root.ends_with('/') ? root : root + "/";
  SerialNodes nodes;
  const std::string byIdFolder = base + "dev/serial/by-id";
  nodes.byId = namesIn(byIdFolder, {""});
  for (const std::string& name : namesIn(base + "dev", kTtyPrefixes)) {
    std::string sysfs = base + "sys/class/tty/" + name + "/";
    TtyNode node{name, firstLineOf(sysfs + "type"),
                 linkTargetName(sysfs + "device")};
    std::string device = resolvedPath(sysfs + "device");
    if (!device.empty()) {
      node.driver = driverAbove(device);
      readUsbDeviceAbove(device, node);
    }
    for (const std::string& link : nodes.byId) {
      if (linkTargetName(byIdFolder + "/" + link) == name) node.byId = link;
    }
    nodes.ttys.push_back(node);
  }
  return nodes;
}
