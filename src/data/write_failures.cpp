// The process's note of the first write that did not happen.
#include "data/write_failures.h"

#include <mutex>

#include "utils/files.h"

namespace qb::data {
namespace {

std::mutex g_mutex;
std::optional<TWriteFailure> g_first;

}  // namespace

std::string TWriteFailure::Message() const {
  if (Code == 0) return What;
  return What + ": " + utils::SysErrorMessage(Code);
}

void NoteWriteFailure(std::string AWhat, std::uint32_t ACode) {
  std::lock_guard lock(g_mutex);
  if (!g_first) g_first = TWriteFailure{std::move(AWhat), ACode};
}

std::optional<TWriteFailure> TakeWriteFailure() {
  std::lock_guard lock(g_mutex);
  std::optional<TWriteFailure> result = std::move(g_first);
  g_first.reset();
  return result;
}

}  // namespace qb::data
