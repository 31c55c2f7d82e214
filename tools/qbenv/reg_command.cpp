#include "commands.h"
namespace qbenv { int RegCommand(const Args&) { return 1; } }
