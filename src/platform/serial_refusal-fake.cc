// The tests' system knows nothing more of a refusal than its errno.
#include "platform/serial_refusal.h"

SerialRefusalFacts lookIntoSerialRefusal(const std::string&, int) { return {}; }

UserTerms userTerms() { return UserTerms::kPosixShell; }

std::string firstUsbSerialDevice() { return ""; }
