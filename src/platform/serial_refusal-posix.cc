// Why Linux refused a serial device: the serial devices there are, the
// device's group and the user's, and the processes that have it, from
// /dev and sysfs, the group database and /proc (device_holders.h).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/device_holders.h"
#include "platform/serial_nodes.h"
#include "platform/serial_refusal.h"

namespace {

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

/// Who holds the device: the lock file's process, else the flock's
/// holders, else whoever has it open.
void explainHolders(const std::string& path, SerialRefusalFacts& facts) {
  DeviceHolding holding = findDeviceHolders(path);
  facts.holders = std::move(holding.holders);
  facts.lockFile = std::move(holding.lockFile);
}

}  // namespace

UserTerms userTerms() { return UserTerms::kPosixShell; }

std::string firstUsbSerialDevice() {
  return firstUsbDevice(serialNodesUnder("/"));
}

SerialRefusalFacts lookIntoSerialRefusal(const std::string& path, int error) {
  SerialRefusalFacts facts;
  if (meansNoSuchPort(error)) {
    facts.searched = kSerialNodesSearched;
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
