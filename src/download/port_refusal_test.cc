/*
 * Pins, word for word, the sentences that portRefusalCause, unknownPortOptionCause and
 * blankNamedVariableNotice build. Small builders fill a SerialRefusalFacts by hand, so the cases
 * depend on no real port, group or process, and the table tests pass each row's facts through
 * portRefusalCause and compare the whole line. The rows also contain the system's own error text,
 * so they hold only where systemErrorText gives exactly these words. A change to any shared phrase
 * shows up in several rows at once.
 */
#include "download/port_refusal.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>

namespace {

/// How a cause that lists the devices found ends.
const std::string kListsThem = "; zolmar --ports lists them";

// The searched place is filled in even when nothing was found, because foundDevices stays silent
// when it is empty. So devices({}) leads to "no serial device found (looked for ...)", while a
// plain {} in a row leads to no word about devices at all.
SerialRefusalFacts devices(std::vector<std::string> found) {
  SerialRefusalFacts facts;
  facts.searched = "/dev/ttyUSB*";
  facts.serialDevices = std::move(found);
  return facts;
}

// permissionAdvice looks at the flags in the order of these parameters and stops at the first that
// decides. With groupMayOpen false the other two do not matter; with (true, true, true) the answer
// is "already", not "log out and in again"; only (true, false, false) reaches the advice to join
// the group.
SerialRefusalFacts permission(bool groupMayOpen, bool now, bool listed) {
  SerialRefusalFacts facts;
  // Must not be empty: without a group permissionAdvice adds nothing, as the row with EACCES and
  // {} shows.
  facts.group = "dialout";
  facts.groupMayOpen = groupMayOpen;
  facts.user = "carlo";
  facts.inGroupNow = now;
  facts.inGroupListed = listed;
  return facts;
}

// An empty user turns "user NAME" into "your user", and the advice to join the group then leaves
// out the sudo command, which would have no name to end with. The facts are taken by value, so the
// builders can be nested.
SerialRefusalFacts unnamed(SerialRefusalFacts facts) {
  facts.user = "";
  return facts;
}

// The lock file is named once, after the whole list of holders, and is left out when empty. A
// holder without a name appears as its number alone, as "process 900" does.
SerialRefusalFacts held(std::vector<DeviceHolder> holders,
                        std::string lockFile = "") {
  SerialRefusalFacts facts;
  facts.holders = std::move(holders);
  facts.lockFile = std::move(lockFile);
  return facts;
}

TEST(PortRefusalCause, NamesThePortTheReasonAndWhatToDo) {
  struct Case {
    int error;
    SerialRefusalFacts facts;
    std::string cause;  ///< after "COM2 (/dev/ttyUSB0): "
  };
  // Every row is port 2 with a device the user named, so the advice speaks of ZOLMAR_COM2. The
  // placeholder DEVICE stays even where devices were found, since the POSIX words take no example
  // from them. With none found, ", then " joins the two steps in place of "; ".
  const Case cases[] = {
      {ENOENT, devices({"/dev/serial/by-id/usb-FTDI-if00", "/dev/ttyUSB1"}),
       "No such file or directory; serial devices here: "
       "/dev/serial/by-id/usb-FTDI-if00, /dev/ttyUSB1; name it with "
       "ZOLMAR_COM2=DEVICE; zolmar --ports lists them"},
      {ENXIO, devices({}),
       "No such device or address; no serial device found (looked for "
       "/dev/ttyUSB*): plug the adapter in, then name it with "
       "ZOLMAR_COM2=DEVICE; zolmar --ports lists them"},
      {ENOENT, {}, "No such file or directory"},  // nothing looked into
      {EIO, devices({"/dev/ttyUSB1"}),
       "Input/output error; no serial hardware answers there; serial devices "
       "here: /dev/ttyUSB1; name it with ZOLMAR_COM2=DEVICE; zolmar --ports "
       "lists them"},
      {EACCES, permission(true, false, false),
       "Permission denied; it belongs to group dialout, which user carlo is "
       "not in: add the user with \"sudo usermod -aG dialout carlo\", then "
       "log out and in again"},
      {EACCES, permission(true, false, true),
       "Permission denied; user carlo was added to its group dialout after "
       "this session began: log out and in again (or run \"newgrp "
       "dialout\")"},
      {EACCES, permission(true, true, true),
       "Permission denied; user carlo is in its group dialout already, so "
       "something else refuses it (an access control list or a security "
       "module)"},
      {EACCES, permission(false, false, false),
       "Permission denied; its permissions do not let its group dialout "
       "read and write it, so joining that group would not help"},
      {EACCES, unnamed(permission(true, false, false)),
       "Permission denied; it belongs to group dialout, which your user is "
       "not in: add your user to group dialout, then log out and in again"},
      {EACCES, unnamed(permission(true, true, false)),
       "Permission denied; your user is in its group dialout already, so "
       "something else refuses it (an access control list or a security "
       "module)"},
      {EACCES, {}, "Permission denied"},
      {EBUSY, held({{812, "minicom"}}, "/run/lock/LCK..ttyUSB0"),
       "Device or resource busy; held by process 812 (minicom) through the "
       "lock file /run/lock/LCK..ttyUSB0: end that program first"},
      {EBUSY, held({{812, "minicom"}, {900, ""}}),
       "Device or resource busy; held by process 812 (minicom), process "
       "900: end that program first"},
      {EBUSY, {}, "Device or resource busy; another program holds it"},
      {ENOTTY,
       {},
       "Inappropriate ioctl for device; it is not a terminal device: "
       "ZOLMAR_COM2 must name a serial device"},
      {EINVAL, {}, "Invalid argument"},
  };
  for (const Case& c : cases) {
    // Names the row by its expected text when a comparison fails, as the loop goes on to the rows
    // after it.
    SCOPED_TRACE(c.cause);
    EXPECT_EQ(portRefusalCause(2, "/dev/ttyUSB0", true, c.error, c.facts),
              "COM2 (/dev/ttyUSB0): " + c.cause);
  }
}

// No variable named the device: the advice says it is the port's default
// and how to name another, and never speaks of the variable as set.
TEST(PortRefusalCause, ADefaultDeviceIsSaidToBeTheDefault) {
  struct Case {
    int error;
    SerialRefusalFacts facts;
    std::string cause;  ///< after "COM3 (/dev/ttyS2): "
  };
  // Ends each row here but EBUSY, whose advice is about the holder and ignores who named the
  // device. The hint about --ports follows only where a search was made, so the rows with {} end
  // with this text alone.
  const std::string other =
      "/dev/ttyS2 is COM3's default device: name another with "
      "ZOLMAR_COM3=DEVICE";
  const Case cases[] = {
      {EIO, devices({"/dev/ttyS4", "/dev/ttyUSB0"}),
       "Input/output error; no serial hardware answers there; serial devices "
       "here: /dev/ttyS4, /dev/ttyUSB0; " +
           (other + kListsThem)},
      {EIO, devices({}),
       "Input/output error; no serial hardware answers there; no serial "
       "device found (looked for /dev/ttyUSB*): plug the adapter in; " +
           (other + kListsThem)},
      {ENOENT, {}, "No such file or directory; " + other},
      {ENOTTY,
       {},
       "Inappropriate ioctl for device; it is not a terminal "
       "device; " +
           other},
      {EBUSY, held({{812, "minicom"}}),
       "Device or resource busy; held by process 812 (minicom): end that "
       "program first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    const std::string cause =
        portRefusalCause(3, "/dev/ttyS2", false, c.error, c.facts);
    EXPECT_EQ(cause, "COM3 (/dev/ttyS2): " + c.cause);
    // Those words come only from the branch for a named device in notTerminalAdvice. Checked apart
    // from the full text, so that editing a row's expected words cannot let them in.
    EXPECT_EQ(cause.find("ZOLMAR_COM3 must"), std::string::npos);
  }
}

// Windows: the ports the registry lists (but the refused one), and what
// the options open, named as cmd takes them.
SerialRefusalFacts comPorts(std::vector<std::string> found,
                            std::array<std::string, 4> options = {
                                "COM1", "COM2", "COM3", "COM4"}) {
  SerialRefusalFacts facts;
  // Selects the cmd wording, where a port found takes the place of the placeholder.
  facts.terms = UserTerms::kWindowsCmd;
  facts.searched = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
  facts.serialDevices = std::move(found);
  // Index 0 is what /1 opens, so the option number is always one more than the index.
  facts.optionDevices = std::move(options);
  return facts;
}

// On Windows the advice is a cmd command with a port found, and offers the
// options that reach one; a name that is no port is said to be no serial
// port, and the variable is named as its source only when it is set.
TEST(PortRefusalCause, OnWindowsTheAdviceIsInCmdsTerms) {
  struct Case {
    int port;
    std::string device;
    bool named;
    int error;
    SerialRefusalFacts facts;
    std::string cause;  ///< after the port and its device
  };
  // In the first row COM3 is passed over as the example because /3 opens it, so COM7 is offered,
  // and /3 is added as the other way. When options reach all the ports found, the first one found
  // is the example: COM2 in the row with COM2, COM3 and COM4. An option shows its device in
  // brackets only when the numbers differ, as in "/3 (COM7)".
  const Case cases[] = {
      {1, "\\\\.\\COM1", false, ENOENT, comPorts({"COM3", "COM7"}),
       "No such file or directory; serial ports here: COM3, COM7; "
       "\\\\.\\COM1 is COM1's default device: name another with set "
       "ZOLMAR_COM1=COM7, or use /3; zolmar --ports lists them"},
      {1, "\\\\.\\COM9", true, ENOENT, comPorts({"COM3", "COM7"}),
       "No such file or directory; serial ports here: COM3, COM7; name it "
       "with set ZOLMAR_COM1=COM7, or use /3; zolmar --ports lists them"},
      {1, "\\\\.\\COM9", true, ENOENT, comPorts({}),
       "No such file or directory; no serial port found (looked in "
       "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM): plug the adapter in, then "
       "name it with set ZOLMAR_COM1=COMn; zolmar --ports lists them"},
      {2, "\\\\.\\COM2", false, ENOTTY, comPorts({"COM1", "COM3", "COM5"}),
       "Inappropriate ioctl for device; it is not a serial port; serial "
       "ports here: COM1, COM3, COM5; \\\\.\\COM2 is COM2's default device: "
       "name another with set ZOLMAR_COM2=COM5, or use /1 or /3; zolmar "
       "--ports lists them"},
      {2, "NUL", true, ENOTTY,
       comPorts({"COM3"}, {"COM1", "NUL", "COM3", "COM4"}),
       "Inappropriate ioctl for device; it is not a serial port: ZOLMAR_COM2 "
       "must name a serial port; serial ports here: COM3; name it with set "
       "ZOLMAR_COM2=COM3, or use /3; zolmar --ports lists them"},
      // ZOLMAR_COM3=COM7: /3 reaches COM7, so COM3 is the one to name.
      {1, "\\\\.\\COM1", false, ENOENT,
       comPorts({"COM3", "COM7"}, {"COM1", "COM2", "COM7", "COM4"}),
       "No such file or directory; serial ports here: COM3, COM7; "
       "\\\\.\\COM1 is COM1's default device: name another with set "
       "ZOLMAR_COM1=COM3, or use /3 (COM7); zolmar --ports lists them"},
      // Every port found is reached by an option already.
      {1, "\\\\.\\COM1", true, ENOENT, comPorts({"COM2", "COM3", "COM4"}),
       "No such file or directory; serial ports here: COM2, COM3, COM4; name "
       "it with set ZOLMAR_COM1=COM2, or use /2, /3 or /4; zolmar --ports "
       "lists them"},
      {1, "\\\\.\\COM1", false, EBUSY, comPorts({}),
       "Device or resource busy; another program holds it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    // The prefix comes from portLabel itself, so these rows check only what follows it; the
    // earlier tables spell the label out.
    EXPECT_EQ(portRefusalCause(c.port, c.device, c.named, c.error, c.facts),
              portLabel(c.port, c.device) + ": " + c.cause);
  }
}

// A port the tool does not have: through /1, in each system's words.
TEST(UnknownPortOptionCause, SaysHowToReachThePortThroughCom1) {
  const std::string first =
      "there is no option /7: /1 to /4 choose COM1 to COM4; ";
  // The port offered is made from the number 7; the device argument is not used in cmd's wording,
  // so it is empty here.
  EXPECT_EQ(unknownPortOptionCause("/7", 7, "zolmar /C /1 DEMO",
                                   UserTerms::kWindowsCmd, ""),
            first +
                "to use COM7, set ZOLMAR_COM1=COM7 and give /1: zolmar "
                "/C /1 DEMO");
  const std::string posix =
      first + "to use another serial device, name it for COM1 and give /1: ";
  // A POSIX shell takes the assignment in front of the command, for that one run, so both fit on
  // one line without "set".
  EXPECT_EQ(unknownPortOptionCause("/7", 7, "zolmar /1 X",
                                   UserTerms::kPosixShell, "/dev/ttyUSB0"),
            posix + "ZOLMAR_COM1=/dev/ttyUSB0 zolmar /1 X");
  EXPECT_EQ(unknownPortOptionCause("/7", 7, "zolmar /1 X",
                                   UserTerms::kPosixShell, ""),
            posix + "ZOLMAR_COM1=DEVICE zolmar /1 X");
}

// cmd's "set ZOLMAR_COM1 = COM7" names "ZOLMAR_COM1 ", and no port.
TEST(BlankNamedVariableNotice, SaysHowToWriteTheVariable) {
  EXPECT_EQ(blankNamedVariableNotice("ZOLMAR_COM1 ", 1, "COM7",
                                     UserTerms::kWindowsCmd),
            "the variable \"ZOLMAR_COM1 \" has a blank in its name, so COM1 "
            "keeps its device: write set ZOLMAR_COM1=COM7, with no blank "
            "around =");
  // A blank in front counts like one behind, and with no device to name the advice falls back to
  // the placeholder.
  EXPECT_EQ(
      blankNamedVariableNotice(" ZOLMAR_COM2", 2, "", UserTerms::kPosixShell),
      "the variable \" ZOLMAR_COM2\" has a blank in its name, so COM2 "
      "keeps its device: write ZOLMAR_COM2=DEVICE, with no blank "
      "around =");
}

}  // namespace
