/*
 * Builds the command's long help as one string and returns it without printing, taking the default
 * device paths and the manual reference from the platform code when called.
 */
#include "driver/help.h"

#include "platform/manual_page.h"
#include "platform/serial.h"

// Adjacent literals join before any + runs, so a printed line ends only at its \n, not where a
// literal closes: "(the " and "lowest given)" come out on one line, and the space before the
// closing quote keeps the words apart. Descriptions start at column 18, counted from 0, which the
// spaces before "to " repeat by hand. Only the paths for ports 1 and 4 are asked for, as the two
// ends of the range.
std::string helpText() {
  return "Usage: zolmar [/C] [/1|/2|/3|/4] NAME\n"
         "       zolmar [/?]\n"
         "       zolmar --help | -h | --version | -V | --ports\n"
         "Compiles the message file NAME.TXT into the flash EPROM image "
         "NAME.EPR,\n"
         "and downloads NAME.EPR to a ZOLMAR operator terminal through a "
         "serial port.\n"
         "  /C              compile NAME.TXT into NAME.EPR, before any "
         "download\n"
         "  /1, /2, /3, /4  download NAME.EPR through COM1 to COM4 (the "
         "lowest given)\n"
         "  NAME            the file name without extension, with its folder "
         "if any;\n"
         "                  the options go before it, in either letter "
         "case\n"
         "  /? or nothing   show the usage screen\n"
         "  --help, -h      print this text and end\n"
         "  --version, -V   print the version and end\n"
         "  --ports         list the serial ports, what each is and which COM "
         "port\n"
         "                  names it, opening none, and end\n"
         "Environment:\n"
         "  ZOLMAR_COM1 to ZOLMAR_COM4\n"
         "                  the devices of COM1 to COM4; without them " +
         defaultSerialDevicePath(1) + "\n                  to " +
         defaultSerialDevicePath(4) +
         "\n"
         "Exit status: 0 when every job asked for was done, or the usage "
         "screen,\n"
         "this text or the version was shown; 1 on every other end.\n"
         "Example: zolmar /C /1 DEMO compiles DEMO.TXT, then downloads "
         "DEMO.EPR\n"
         "through COM1.\n"
         "See " +
         manualPageReference("zolmar") + ".\n";
}
