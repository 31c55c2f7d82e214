// qbsuite completion bash: a bash completion script made from the commands'
// own declarations, printed; installed nowhere.
#include <cstdio>

#include "cli.h"
#include "command.h"

namespace qbsuite {
namespace {

int Run(const Args& args) {
  if (args.size() != 1 || args[0] != "bash") return UsageError("completion", "usage: qbsuite completion bash");
  std::fputs(qb::cli::BashCompletion(Tool()).c_str(), stdout);
  return kOk;
}

void Define(CLI::App& c) {
  qb::cli::Example(qb::cli::Action(c, "bash", "print a bash completion script"), "qbsuite completion bash > qbsuite.bash");
  qb::cli::Example(c, "source <(qbsuite completion bash)");
}

const Registrar registrar("completion", "completion bash             a bash completion script for qbsuite", Run,
                          Define);

}  // namespace
}  // namespace qbsuite
