#pragma once
// The platform's timer component: while it is enabled and has a handler, the
// handler runs every Interval milliseconds from the message pump of the
// process (GetMessage, ProcessMessages ...). Built on SetTimer and KillTimer.
#include <cstdint>
#include <functional>

#include "platform/win_types.h"

namespace qb::platform {

class Timer {
 public:
  Timer() = default;
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const { return enabled_; }
  // Enabling (again) starts a fresh interval.
  void SetEnabled(bool enabled);
  DWord Interval() const { return interval_; }
  // 0 stops the timer until another interval is set.
  void SetInterval(DWord milliseconds);
  void SetOnTimer(std::function<void()> handler);

 private:
  static void Tick(HWnd window, DWord message, std::uintptr_t id, DWord time);
  void Update();

  bool enabled_ = true;
  DWord interval_ = 1000;
  std::function<void()> onTimer_;
  std::uintptr_t id_ = 0;
};

}  // namespace qb::platform
