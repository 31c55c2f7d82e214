#pragma once
// What the window tests of both kinds (the contract and the emulated host's
// own) record messages with.
#include <memory>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace qb::platform::window_test {

// A message of the suite's applications: asks a window to close.
constexpr DWord kCloseRequest = wm::kUser + 25;

// A window procedure that records what reaches it. The record lives as long
// as the procedure: a window the test leaves open gets its last messages when
// the fixture destroys it, after the test's locals are gone.
struct Recorder {
  struct Call {
    HWnd window;
    DWord message;
    WParam wParam;
    LParam lParam;
    std::string bytes;
    bool operator==(const Call&) const = default;
  };
  std::shared_ptr<std::vector<Call>> record = std::make_shared<std::vector<Call>>();
  std::vector<Call>& calls = *record;

  WindowProc Proc(LResult answer = 7) {
    return [record = record, answer](HWnd w, DWord m, WParam wp, LParam lp, const CopyData* data) -> LResult {
      if (m == wm::kDestroy) return 0;
      record->push_back({w, m, wp, lp, data ? std::string(data->Bytes()) : std::string()});
      if (m == wm::kClose) return DefWindowProc(w, m, wp, lp);
      return answer;
    };
  }
};

}  // namespace qb::platform::window_test
