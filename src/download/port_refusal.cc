#include "download/port_refusal.h"

#include <algorithm>
#include <cerrno>

#include "base/failure.h"
#include "base/text.h"
#include "platform/port_variable.h"
#include "platform/system_errors.h"

namespace {

constexpr const char* kListsThem = "; zolmar --ports lists them";

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

/// The words the advice is given in on one system.
struct Words {
  const char* devices;      ///< what the devices found are
  const char* noneFound;    ///< what is said when there are none
  const char* lookedFor;    ///< before where they were looked for
  const char* notOne;       ///< a device that is no such device
  const char* wanted;       ///< what the variable must name
  const char* setCommand;   ///< what sets a variable, before its name
  const char* placeholder;  ///< a device in the advice when none is known
  bool examplesFound;       ///< a device found is the advice's example
};

const Words& wordsOf(UserTerms terms) {
  // Linux's device paths are long (/dev/serial/by-id/...), so its advice
  // keeps a placeholder; a COM port's name is short and is what cmd takes.
  static constexpr Words kPosix{"serial devices here: ",
                                "no serial device found",
                                "looked for ",
                                "it is not a terminal device",
                                "a serial device",
                                "",
                                "DEVICE",
                                false};
  static constexpr Words kWindows{"serial ports here: ",
                                  "no serial port found",
                                  "looked in ",
                                  "it is not a serial port",
                                  "a serial port",
                                  "set ",
                                  "COMn",
                                  true};
  return terms == UserTerms::kWindowsCmd ? kWindows : kPosix;
}

bool wasFound(const SerialRefusalFacts& facts, const std::string& device) {
  const std::vector<std::string>& found = facts.serialDevices;
  return std::find(found.begin(), found.end(), device) != found.end();
}

/// The option other than /port that opens `device`, or 0.
int optionOpening(int port, const std::string& device,
                  const SerialRefusalFacts& facts) {
  for (int option = 1; option <= 4; ++option) {
    if (option != port && facts.optionDevices[option - 1] == device) {
      return option;
    }
  }
  return 0;
}

/// ", or use /3" for the options other than /port that open a device
/// found, each with its device where that is not the COM port of its own
/// number ("/3 (COM7)").
std::string otherOptions(int port, const SerialRefusalFacts& facts) {
  std::vector<std::string> options;
  for (int option = 1; option <= 4; ++option) {
    const std::string& device = facts.optionDevices[option - 1];
    if (option == port || device.empty() || !wasFound(facts, device)) continue;
    std::string text = "/" + std::to_string(option);
    if (device != "COM" + std::to_string(option)) text += " (" + device + ")";
    options.push_back(text);
  }
  if (options.empty()) return "";
  std::string text = options.back();
  options.pop_back();
  if (!options.empty()) text = joined(options) + " or " + text;
  return ", or use " + text;
}

/// The device the advice offers: one found that no option reaches already,
/// else the first found, else a placeholder.
std::string exampleDevice(int port, const SerialRefusalFacts& facts) {
  const Words& words = wordsOf(facts.terms);
  if (!words.examplesFound || facts.serialDevices.empty()) {
    return words.placeholder;
  }
  for (const std::string& found : facts.serialDevices) {
    if (optionOpening(port, found, facts) == 0) return found;
  }
  return facts.serialDevices.front();
}

/// How to make COM port `port` another device, as the user's shell takes
/// it: "ZOLMAR_COM1=DEVICE", or "set ZOLMAR_COM1=COM7, or use /3".
std::string namingAdvice(int port, const SerialRefusalFacts& facts) {
  return wordsOf(facts.terms).setCommand + portVariable(port) + "=" +
         exampleDevice(port, facts) + otherOptions(port, facts);
}

/// Where the device came from, when the user did not name it, and how to
/// name another: the port's default is no choice of theirs.
std::string defaultAdvice(int port, const std::string& device,
                          const SerialRefusalFacts& facts) {
  return device + " is COM" + std::to_string(port) +
         "'s default device: name another with " + namingAdvice(port, facts);
}

/// What was found where serial devices were looked for; nothing when
/// nothing was looked into.
std::string foundDevices(const SerialRefusalFacts& facts) {
  if (facts.searched.empty()) return "";
  const Words& words = wordsOf(facts.terms);
  if (facts.serialDevices.empty()) {
    return "; " + noneFoundText(facts.terms, facts.searched);
  }
  return std::string("; ") + words.devices + joined(facts.serialDevices);
}

/// A device that is not there, or has no hardware behind it: the ones that
/// are, so the user can name one.
std::string missingAdvice(int port, const std::string& device, bool named,
                          const SerialRefusalFacts& facts) {
  std::string found = foundDevices(facts);
  // Where the devices found are listed, the line ends by saying where to
  // see all of them, with what each is and what holds it.
  const std::string listed = found.empty() ? "" : kListsThem;
  if (!named) return found + "; " + defaultAdvice(port, device, facts) + listed;
  if (found.empty()) return "";
  std::string then = facts.serialDevices.empty() ? ", then " : "; ";
  return found + then + "name it with " + namingAdvice(port, facts) + listed;
}

/// A device that is no serial device: the variable is blamed only when the
/// user set it.
std::string notTerminalAdvice(int port, const std::string& device, bool named,
                              const SerialRefusalFacts& facts) {
  const Words& words = wordsOf(facts.terms);
  std::string advice = std::string("; ") + words.notOne;
  if (named) {
    advice += ": " + portVariable(port) + " must name " + words.wanted;
  }
  return advice + missingAdvice(port, device, named, facts);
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
  return "; " + heldByText(facts.holders, facts.lockFile) +
         ": end that program first";
}

}  // namespace

std::string heldByText(const std::vector<DeviceHolder>& holders,
                       const std::string& lockFile) {
  if (holders.empty()) return "";
  std::vector<std::string> processes;
  for (const DeviceHolder& holder : holders) {
    std::string text = "process " + std::to_string(holder.pid);
    if (!holder.name.empty()) text += " (" + outsideText(holder.name) + ")";
    processes.push_back(text);
  }
  std::string text = "held by " + joined(processes);
  if (!lockFile.empty()) {
    text += " through the lock file " + outsideText(lockFile);
  }
  return text;
}

std::string noneFoundText(UserTerms terms, const std::string& searched) {
  const Words& words = wordsOf(terms);
  return std::string(words.noneFound) + " (" + words.lookedFor + searched +
         "): plug the adapter in";
}

std::string portLabel(int port, const std::string& device) {
  return "COM" + std::to_string(port) + " (" + outsideText(device) + ")";
}

std::string portRefusalCause(int port, const std::string& device, bool named,
                             int error, const SerialRefusalFacts& facts) {
  std::string cause = portLabel(port, device) + ": " + systemErrorText(error);
  switch (error) {
    case EACCES:
    case EPERM:
      return cause + permissionAdvice(facts);
    case EBUSY:
      return cause + holderAdvice(facts);
    case ENOTTY:
      return cause + notTerminalAdvice(port, device, named, facts);
    case EIO:
      // The node is there and is a terminal device, but nothing answers
      // behind it: most often a ttyS port the PC does not have.
      return cause + "; no serial hardware answers there" +
             missingAdvice(port, device, named, facts);
    default:
      return cause + missingAdvice(port, device, named, facts);
  }
}

std::string unknownPortOptionCause(const std::string& typed, int number,
                                   const std::string& command, UserTerms terms,
                                   const std::string& usbDevice) {
  const std::string cause =
      "there is no option " + typed + ": /1 to /4 choose COM1 to COM4; ";
  const Words& words = wordsOf(terms);
  if (terms == UserTerms::kWindowsCmd) {
    const std::string port = "COM" + std::to_string(number);
    return cause + "to use " + port + ", " + words.setCommand +
           portVariable(1) + "=" + port + " and give /1: " + command;
  }
  return cause + "to use another serial device, name it for COM1 and give " +
         "/1: " + portVariable(1) + "=" +
         (usbDevice.empty() ? words.placeholder : usbDevice) + " " + command;
}

std::string blankNamedVariableNotice(const std::string& name, int port,
                                     const std::string& device,
                                     UserTerms terms) {
  const Words& words = wordsOf(terms);
  return "the variable \"" + name + "\" has a blank in its name, so COM" +
         std::to_string(port) + " keeps its device: write " + words.setCommand +
         portVariable(port) + "=" +
         (device.empty() ? words.placeholder : device) +
         ", with no blank around =";
}
