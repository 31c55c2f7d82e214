#pragma once
// Writes to the configuration file made by this process, counted so the
// data core sees them at its very next question without looking at the file.
// Internal to the data layer.
#include <cstdint>

namespace qb::data {

std::uint64_t ConfigWrites();
void CountConfigWrite();

// The data core's start-up questions look at the configuration file again
// after a write of this process, or once this long passed since their last
// look: another process's change is seen within it.
constexpr int kConfigRecheckMs = 2;

}  // namespace qb::data
