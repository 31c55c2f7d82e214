#pragma once
// Helpers shared by the emulated desktop, process table and TASKKILL.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform::emu {

// A process's start time in clock ticks since boot; nothing when the process
// does not exist or has ended (a zombie counts as ended). Together with the
// pid it names one process even when pids are reused.
std::optional<std::uint64_t> ProcessStartStamp(DWord pid);
bool ProcessAlive(DWord pid, std::uint64_t stamp);
std::uint64_t SelfStartStamp();

// One field of a tab-separated table line: '%', control characters and
// nothing else are written as %XX, so Windows paths stay readable.
std::string EscapeField(std::string_view text);
std::string UnescapeField(std::string_view text);
std::vector<std::string> SplitFields(std::string_view line);

// Monotonic milliseconds shared by every process of the machine.
std::int64_t MonotonicMs();

}  // namespace qb::platform::emu
