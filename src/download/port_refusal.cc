#include "download/port_refusal.h"

#include <cerrno>

#include "console/failure.h"

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

std::string portVariable(int port) {
  return "ZOLMAR_COM" + std::to_string(port);
}

/// A device that is not there: the ones that are, so the user can name one.
std::string missingAdvice(int port, const SerialRefusalFacts& facts) {
  if (facts.searched.empty()) return "";
  std::string choose = "name it with " + portVariable(port) + "=DEVICE";
  if (facts.serialDevices.empty()) {
    return "; no serial device found (looked for " + facts.searched +
           "): plug the adapter in, then " + choose;
  }
  return "; serial devices here: " + joined(facts.serialDevices) + "; " +
         choose;
}

std::string permissionAdvice(const SerialRefusalFacts& facts) {
  if (facts.group.empty()) return "";
  const std::string& group = facts.group;
  const std::string& user = facts.user;
  if (!facts.groupMayOpen) {
    return "; its permissions do not let its group " + group +
           " read and write it, so joining that group would not help";
  }
  if (facts.inGroupNow) {
    return "; user " + user + " is in its group " + group +
           " already, so something else refuses it (an access control list "
           "or a security module)";
  }
  if (facts.inGroupListed) {
    return "; user " + user + " was added to its group " + group +
           " after this session began: log out and in again (or run "
           "\"newgrp " +
           group + "\")";
  }
  return "; it belongs to group " + group + ", which user " + user +
         " is not in: add the user with \"sudo usermod -aG " + group + " " +
         user + "\", then log out and in again";
}

std::string holderAdvice(const SerialRefusalFacts& facts) {
  if (facts.holders.empty()) return "; another program holds it";
  std::vector<std::string> holders;
  for (const DeviceHolder& holder : facts.holders) {
    std::string text = "process " + std::to_string(holder.pid);
    if (!holder.name.empty()) text += " (" + holder.name + ")";
    holders.push_back(text);
  }
  std::string advice = "; held by " + joined(holders);
  if (!facts.lockFile.empty()) {
    advice += " through the lock file " + facts.lockFile;
  }
  return advice + ": end that program first";
}

}  // namespace

std::string portLabel(int port, const std::string& device) {
  return "COM" + std::to_string(port) + " (" + device + ")";
}

std::string portRefusalCause(int port, const std::string& device, int error,
                             const SerialRefusalFacts& facts) {
  std::string cause = portLabel(port, device) + ": " + systemReason(error);
  switch (error) {
    case EACCES:
    case EPERM:
      return cause + permissionAdvice(facts);
    case EBUSY:
      return cause + holderAdvice(facts);
    case ENOTTY:
      return cause + "; it is not a terminal device: " + portVariable(port) +
             " must name a serial device";
    default:
      return cause + missingAdvice(port, facts);
  }
}
