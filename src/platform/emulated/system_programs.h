#pragma once
// System programs the emulated host runs inside the calling process.
#include <ostream>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform::emu {

// TASKKILL [/F] [/T] {/IM image | /PID pid}...: ends processes of the host's
// process table. Image names are compared ignoring case with the file name of
// each process's image and may hold '*'; /T takes every descendant along.
// Windows' output lines go to out (SUCCESS, INFO) and err (ERROR); the exit
// code is 0 on success, 128 when a named process was not found, 1 otherwise.
DWord RunTaskKill(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// As started by a program: the console it would show is hidden, so the output
// is appended to "<root>/processes/taskkill.log" instead.
DWord RunTaskKill(const std::vector<std::string>& args);
// Registers "taskkill" with the emulated shell.
void RegisterTaskKill();

}  // namespace qb::platform::emu
