// QbLog: the suite's maintenance tool. Its exit code is always 0.
#include <string>
#include <vector>

#include "app/log_form.h"

int main(int argc, char** argv) {
  try {
    qb::app::RunStartupWork();
  } catch (...) {
  }
  if (argc < 2) return 0;
  qb::app::RunQbLog(std::vector<std::string>(argv + 1, argv + argc));
  return 0;
}
