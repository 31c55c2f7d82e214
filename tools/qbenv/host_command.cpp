#include "commands.h"
namespace qbenv { int HostCommand(const Args&) { return 1; } }
