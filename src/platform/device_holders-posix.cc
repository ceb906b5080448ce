// Who has a device, from the lock folders and /proc.
#include "platform/device_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/serial_nodes.h"
#include "platform/uucp_lock.h"

namespace {

std::string commandName(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

/// The processes that hold an flock on the file with these ids, from
/// /proc/locks ("1: FLOCK  ADVISORY  WRITE 1234 00:1b:3 0 EOF", the ids as
/// hexadecimal major and minor and the inode; "->" marks a waiter).
std::vector<int> flockHolders(const struct stat& file) {
  std::vector<int> pids;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, kind, mode, access, ids;
    int pid = 0;
    words >> number >> kind;
    if (kind != "FLOCK") continue;
    words >> mode >> access >> pid >> ids;
    unsigned devMajor = 0, devMinor = 0;
    unsigned long inode = 0;
    if (std::sscanf(ids.c_str(), "%x:%x:%lu", &devMajor, &devMinor, &inode) !=
        3) {
      continue;
    }
    if (devMajor == major(file.st_dev) && devMinor == minor(file.st_dev) &&
        inode == file.st_ino && pid != getpid()) {
      pids.push_back(pid);
    }
  }
  return pids;
}

/// The processes with a descriptor on `resolvedPath`, as far as this user
/// may look into them.
std::vector<int> openers(const std::string& resolvedPath) {
  std::vector<int> pids;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return pids;
  while (const dirent* entry = readdir(processes)) {
    int pid = std::atoi(entry->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = opendir(fdFolder.c_str());
    if (descriptors == nullptr) continue;
    while (const dirent* fd = readdir(descriptors)) {
      char target[4096];
      std::string link = fdFolder + "/" + fd->d_name;
      ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
      if (length > 0 &&
          resolvedPath ==
              std::string(target, static_cast<std::size_t>(length))) {
        pids.push_back(pid);
        break;
      }
    }
    closedir(descriptors);
  }
  closedir(processes);
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace

DeviceHolding findDeviceHolders(const std::string& path) {
  DeviceHolding holding;
  const std::string device = resolvedPath(path);
  if (device.empty()) return holding;
  std::vector<int> pids;
  if (std::optional<UucpLock> lock = findUucpLock(device)) {
    holding.lockFile = lock->file;
    pids.push_back(lock->pid);
  }
  struct stat file {};
  if (pids.empty() && stat(device.c_str(), &file) == 0) {
    pids = flockHolders(file);
  }
  if (pids.empty()) pids = openers(device);
  for (int pid : pids) holding.holders.push_back({pid, commandName(pid)});
  return holding;
}
