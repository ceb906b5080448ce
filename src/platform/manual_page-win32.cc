// The manual page on Windows: the zip's renderings beside the program.
#include "platform/manual_page.h"

std::string manualPageReference(std::string_view program) {
  const std::string name(program);
  return name + ".html (or " + name + ".txt), beside " + name + ".exe";
}
