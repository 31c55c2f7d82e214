// QbLog: the suite's maintenance tool. Its exit code is always 0.
#include <string>
#include <vector>

#include "app/log_form.h"
#include "platform/sysinfo.h"

int main(int argc, char** argv) {
  try {
    qb::app::RunStartupWork();
  } catch (...) {
  }
  std::vector<std::string> args = qb::platform::CommandLineArguments(argc, argv);
  if (args.empty()) return 0;
  qb::app::RunQbLog(args);
  return 0;
}
