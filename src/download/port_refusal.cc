#include "download/port_refusal.h"

#include <cerrno>

#include "console/failure.h"
#include "platform/port_variable.h"

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

/// Where the device came from, when the user did not name it, and how to
/// name another: the port's default is no choice of theirs.
std::string defaultAdvice(int port, const std::string& device) {
  return device + " is COM" + std::to_string(port) +
         "'s default device: name another with " + portVariable(port) +
         "=DEVICE";
}

/// What was found where serial devices were looked for; nothing when
/// nothing was looked into.
std::string foundDevices(const SerialRefusalFacts& facts) {
  if (facts.searched.empty()) return "";
  if (facts.serialDevices.empty()) {
    return "; no serial device found (looked for " + facts.searched +
           "): plug the adapter in";
  }
  return "; serial devices here: " + joined(facts.serialDevices);
}

/// A device that is not there, or has no hardware behind it: the ones that
/// are, so the user can name one.
std::string missingAdvice(int port, const std::string& device, bool named,
                          const SerialRefusalFacts& facts) {
  std::string found = foundDevices(facts);
  if (!named) return found + "; " + defaultAdvice(port, device);
  if (found.empty()) return "";
  std::string then = facts.serialDevices.empty() ? ", then " : "; ";
  return found + then + "name it with " + portVariable(port) + "=DEVICE";
}

std::string notTerminalAdvice(int port, const std::string& device, bool named) {
  const std::string notOne = "; it is not a terminal device";
  if (named) {
    return notOne + ": " + portVariable(port) + " must name a serial device";
  }
  return notOne + "; " + defaultAdvice(port, device);
}

/// How the advice names the user: by name, or as "your user" when the
/// password file has none for it (a number would only puzzle).
std::string userCalled(const SerialRefusalFacts& facts) {
  return facts.user.empty() ? "your user" : "user " + facts.user;
}

std::string joinAdvice(const SerialRefusalFacts& facts) {
  const std::string& group = facts.group;
  if (facts.user.empty()) {
    return "; it belongs to group " + group +
           ", which your user is not in: add your user to group " + group +
           ", then log out and in again";
  }
  return "; it belongs to group " + group + ", which user " + facts.user +
         " is not in: add the user with \"sudo usermod -aG " + group + " " +
         facts.user + "\", then log out and in again";
}

std::string permissionAdvice(const SerialRefusalFacts& facts) {
  if (facts.group.empty()) return "";
  const std::string& group = facts.group;
  if (!facts.groupMayOpen) {
    return "; its permissions do not let its group " + group +
           " read and write it, so joining that group would not help";
  }
  if (facts.inGroupNow) {
    return "; " + userCalled(facts) + " is in its group " + group +
           " already, so something else refuses it (an access control list "
           "or a security module)";
  }
  if (facts.inGroupListed) {
    return "; " + userCalled(facts) + " was added to its group " + group +
           " after this session began: log out and in again (or run "
           "\"newgrp " +
           group + "\")";
  }
  return joinAdvice(facts);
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

std::string portRefusalCause(int port, const std::string& device, bool named,
                             int error, const SerialRefusalFacts& facts) {
  std::string cause = portLabel(port, device) + ": " + systemReason(error);
  switch (error) {
    case EACCES:
    case EPERM:
      return cause + permissionAdvice(facts);
    case EBUSY:
      return cause + holderAdvice(facts);
    case ENOTTY:
      return cause + notTerminalAdvice(port, device, named);
    case EIO:
      // The node is there and is a terminal device, but nothing answers
      // behind it: most often a ttyS port the PC does not have.
      return cause + "; no serial hardware answers there" +
             missingAdvice(port, device, named, facts);
    default:
      return cause + missingAdvice(port, device, named, facts);
  }
}
