#include "platform/serial_nodes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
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

SerialNodes serialNodesUnder(const std::string& root) {
  std::string base = root.ends_with('/') ? root : root + "/";
  SerialNodes nodes;
  nodes.byId = namesIn(base + "dev/serial/by-id", {""});
  for (const std::string& name : namesIn(base + "dev", kTtyPrefixes)) {
    std::string sysfs = base + "sys/class/tty/" + name + "/";
    nodes.ttys.push_back(
        {name, firstLineOf(sysfs + "type"), linkTargetName(sysfs + "device")});
  }
  return nodes;
}
