#include "commands.h"
namespace qbenv { int LaunchesCommand(const Args&) { return 1; } }
