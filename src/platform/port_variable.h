// The environment variables ZOLMAR_COM1 to ZOLMAR_COM4, which name the
// devices of the COM ports, as every system reads them. Pure functions.
#pragma once

#include <string>
#include <string_view>

/// The variable of COM port `port`: "ZOLMAR_COM1" for 1.
std::string portVariable(int port);

/// The device a variable's value names: the value without the blanks
/// around it (a value copied with a space after it, as "set X=COM7 " keeps
/// one) and, where no name holds a double quote (`namesHoldQuotes` false:
/// Windows), without one pair of quotes around it, which cmd keeps in
/// `set ZOLMAR_COM1="COM7"`. Empty, so that the port keeps its default
/// device, when nothing else is left.
std::string portVariableDevice(std::string_view value, bool namesHoldQuotes);

/// The port whose variable `name` is once the blanks around it are taken
/// away, letter case aside ("ZOLMAR_COM1 " is 1); 0 for a name without such
/// blanks or of no port's variable.
int portOfBlankNamedVariable(std::string_view name);
