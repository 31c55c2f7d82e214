// qbsuite: the suite's data on this computer and its shared folder, for
// administrators and support. The host is the one in QB_HOST_ROOT.
#include <cstdio>
#include <string>

#include "command.h"
#include "damage_report.h"

namespace {

void Overview(std::FILE* out) {
  std::fputs("usage: qbsuite COMMAND [ARGS]\n", out);
  for (const auto& [name, cmd] : qbsuite::Commands())
    std::fprintf(out, "  %s\n", cmd.synopsis.c_str());
  std::fputs("Most commands take --json for output a script can parse.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Overview(stderr);
    return qbsuite::kUsage;
  }
  const std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    Overview(stdout);
    return qbsuite::kOk;
  }
  const auto& commands = qbsuite::Commands();
  auto it = commands.find(name);
  if (it == commands.end()) {
    std::fprintf(stderr, "qbsuite: unknown command '%s' (qbsuite --help lists them)\n", name.c_str());
    return qbsuite::kUsage;
  }
  // A store that could not be read whole fails every command that met it.
  return qbsuite::ReportDamagedFiles(name, it->second.run(qbsuite::Args(argv + 2, argv + argc)));
}
