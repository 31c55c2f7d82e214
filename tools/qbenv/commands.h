#pragma once
// Sub-commands of qbenv. Each takes the arguments after its own name and
// returns the process exit code.
#include <string>
#include <vector>

namespace qbenv {

using Args = std::vector<std::string>;

int RegCommand(const Args& args);       // qbenv reg query|add|delete|export|import ...
int PathCommand(const Args& args);      // qbenv path WINPATH
int MessagesCommand(const Args& args);  // qbenv messages [--clear]
int HostCommand(const Args& args);      // qbenv host [get NAME | set NAME VALUE]
int LaunchesCommand(const Args& args);  // qbenv launches [--clear]
int WindowsCommand(const Args& args);   // qbenv windows
int ProcessesCommand(const Args& args); // qbenv processes
int ComCommand(const Args& args);       // qbenv com register PROGID [--fails] | unregister PROGID

}  // namespace qbenv
