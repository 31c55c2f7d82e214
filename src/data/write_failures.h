#pragma once
// Writes of the suite's data that did not happen, so that a tool can say so:
// the data layer notes each one (what, and Windows' error code); a tool takes
// the note after an action and reports it.
#include <cstdint>
#include <optional>
#include <string>

namespace qb::data {

struct TWriteFailure {
  std::string What;        // "cannot write C:\...\Item-000001.txt"
  std::uint32_t Code = 0;  // Windows' system error code; 0 when none applies
  // What, and Windows' text for the code.
  std::string Message() const;
};

void NoteWriteFailure(std::string AWhat, std::uint32_t ACode);
// The first failure noted since the last take (later ones follow from it),
// and forgets it.
std::optional<TWriteFailure> TakeWriteFailure();

}  // namespace qb::data
