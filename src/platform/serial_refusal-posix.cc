// Why Linux refused a serial device: the serial devices there are, the
// device's group and the user's, and the processes that have it, from
// /dev and sysfs, the group database and /proc.
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/serial_nodes.h"
#include "platform/serial_refusal.h"
#include "platform/uucp_lock.h"

namespace {

constexpr const char* kSearched =
    "/dev/serial/by-id/*, /dev/ttyUSB*, /dev/ttyACM*, and /dev/ttyS* with a "
    "UART";

/// The refusals that mean no port is there: no node of the name (ENOENT,
/// ENOTDIR), a node with no driver or hardware behind it (ENXIO, ENODEV),
/// and a ttyS node whose UART does not answer (EIO).
bool meansNoSuchPort(int error) {
  constexpr int kNoSuchPort[] = {ENOENT, ENOTDIR, ENXIO, ENODEV, EIO};
  return std::find(std::begin(kNoSuchPort), std::end(kNoSuchPort), error) !=
         std::end(kNoSuchPort);
}

std::string groupName(gid_t gid) {
  if (const group* entry = getgrgid(gid)) return entry->gr_name;
  return std::to_string(gid);
}

bool inGroupNow(gid_t gid) {
  if (getegid() == gid) return true;
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = getgroups(count, groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count, gid) !=
                          groups.begin() + count;
}

/// Whether the group database lists the user in the group, as the
/// primary group or as a member: a login from now on would have it.
bool inGroupListed(const passwd* user, gid_t gid) {
  if (user == nullptr) return false;
  if (user->pw_gid == gid) return true;
  const group* entry = getgrgid(gid);
  if (entry == nullptr) return false;
  for (char** member = entry->gr_mem; *member != nullptr; ++member) {
    if (std::string(*member) == user->pw_name) return true;
  }
  return false;
}

void explainPermission(const std::string& path, SerialRefusalFacts& facts) {
  struct stat device {};
  if (stat(path.c_str(), &device) != 0) return;
  facts.group = groupName(device.st_gid);
  facts.groupMayOpen = (device.st_mode & 0060) == 0060;
  const passwd* user = getpwuid(geteuid());
  if (user != nullptr) facts.user = user->pw_name;
  facts.inGroupNow = inGroupNow(device.st_gid);
  facts.inGroupListed = inGroupListed(user, device.st_gid);
}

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

/// The lock file's process, else the flock's holders, else whoever has the
/// device open (TIOCEXCL leaves no other trace).
void explainHolders(const std::string& path, SerialRefusalFacts& facts) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return;
  std::string device = resolved;
  std::free(resolved);
  std::vector<int> pids;
  if (std::optional<UucpLock> lock = findUucpLock(device)) {
    facts.lockFile = lock->file;
    pids.push_back(lock->pid);
  }
  struct stat file {};
  if (pids.empty() && stat(device.c_str(), &file) == 0) {
    pids = flockHolders(file);
  }
  if (pids.empty()) pids = openers(device);
  for (int pid : pids) facts.holders.push_back({pid, commandName(pid)});
}

}  // namespace

UserTerms userTerms() { return UserTerms::kPosixShell; }

std::string firstUsbSerialDevice() {
  return firstUsbDevice(serialNodesUnder("/"));
}

SerialRefusalFacts lookIntoSerialRefusal(const std::string& path, int error) {
  SerialRefusalFacts facts;
  if (meansNoSuchPort(error)) {
    facts.searched = kSearched;
    facts.serialDevices = serialDevicesAmong(serialNodesUnder("/"));
    return facts;
  }
  switch (error) {
    case EACCES:
    case EPERM:
      explainPermission(path, facts);
      break;
    case EBUSY:
      explainHolders(path, facts);
      break;
    default:
      break;
  }
  return facts;
}
