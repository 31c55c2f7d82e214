#pragma once
// Emulated host only: where named kernel objects live and who may create
// machine-wide ones.
//
// Each named object is a file of "<root>/kernel/BaseNamedObjects" (the
// machine-wide namespace) or "<root>/kernel/Sessions/<n>/BaseNamedObjects"
// (logon session n), mapped into every process that holds a handle. A
// process holding the object keeps a shared open-file-description lock on
// it, which the system drops when the process ends, so an object nobody
// holds is recognised and made afresh. Mutexes are robust process-shared
// POSIX mutexes, events a futex word, both inside the file.
#include <string>

namespace qb::platform::emu {

// Host setting: "1" takes from the host's user the right to create
// machine-wide mappings, as an ordinary Windows user lacks it.
constexpr const char* kDenyGlobalObjectsSetting = "DenyGlobalObjects";

// Environment variable: the logon session of a process (default 1), whose
// local namespace names without "Global\" go to.
constexpr const char* kLogonSessionVariable = "QB_LOGON_SESSION";

// The calling process's logon session.
std::string LogonSession();

}  // namespace qb::platform::emu
