#pragma once
// Sub-commands of qbenv. Each takes the arguments after its own name and
// returns the process exit code.
#include <cstdint>
#include <optional>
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
int KeysCommand(const Args& args);      // qbenv keys HWND KEYS
int ClickCommand(const Args& args);     // qbenv click HWND X Y
int SnapshotCommand(const Args& args);  // qbenv snapshot HWND FILE.png

// A window handle as `qbenv windows` prints it (0x0001002A) or in decimal.
inline std::optional<std::uint32_t> ParseWindowHandle(const std::string& text) {
  try {
    std::size_t used = 0;
    unsigned long value = std::stoul(text, &used, 0);
    if (used != text.size() || value == 0 || value > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace qbenv
