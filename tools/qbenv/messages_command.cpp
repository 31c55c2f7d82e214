#include "commands.h"
namespace qbenv { int MessagesCommand(const Args&) { return 1; } }
