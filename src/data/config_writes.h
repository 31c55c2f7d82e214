#pragma once
// Writes to the configuration file made by this process, counted so the
// data core sees them at its very next question without looking at the file.
// Internal to the data layer.
#include <cstdint>

namespace qb::data {

std::uint64_t ConfigWrites();
void CountConfigWrite();

}  // namespace qb::data
