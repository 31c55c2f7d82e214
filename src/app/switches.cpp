#include "app/switches.h"

#include <utility>

#include "platform/text.h"

namespace qb::app {

TSwitches ParseSwitches(const std::vector<std::string>& args) {
  TSwitches s;
  const std::pair<const char*, bool TSwitches::*> table[] = {
      {"-RUNAS", &TSwitches::RunAs},       {"-S", &TSwitches::Silent},
      {"-CLOSEALL", &TSwitches::CloseAll}, {"-CP", &TSwitches::CP},
      {"-UNFC", &TSwitches::UNFC},         {"-UNCVT", &TSwitches::UNCVT},
      {"-WPDON", &TSwitches::WPDON},       {"-WPDOFF", &TSwitches::WPDOFF},
      {"-OLON", &TSwitches::OLON},         {"-OLOFF", &TSwitches::OLOFF},
      {"-OLSECON", &TSwitches::OLSECON},   {"-OLSECOFF", &TSwitches::OLSECOFF},
      {"-REGOL", &TSwitches::REGOL},       {"-UNREGOL", &TSwitches::UNREGOL},
      {"-REGTC", &TSwitches::REGTC},       {"-UNREGTC", &TSwitches::UNREGTC},
      {"-PDFON", &TSwitches::PDFON},       {"-PDFOFF", &TSwitches::PDFOFF},
      {"-MSG", &TSwitches::MSG},
  };
  for (const auto& arg : args) {
    const std::string upper = platform::UpperCase(arg);
    for (const auto& [text, member] : table)
      if (!(s.*member) && upper == text) s.*member = true;
  }
  return s;
}

}  // namespace qb::app
