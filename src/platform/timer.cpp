#include "platform/timer.h"

#include <map>
#include <mutex>

#include "platform/windows.h"

namespace qb::platform {
namespace {

// Which component a timer id belongs to; the pump hands out only the id.
struct Registry {
  std::mutex mutex;
  std::map<std::uintptr_t, Timer*> timers;
};

Registry& Timers() {
  static Registry* registry = new Registry;  // never destroyed: timers may go in static destructors
  return *registry;
}

}  // namespace

Timer::~Timer() {
  enabled_ = false;
  Update();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

void Timer::SetInterval(DWord milliseconds) {
  interval_ = milliseconds;
  Update();
}

void Timer::SetOnTimer(std::function<void()> handler) {
  onTimer_ = std::move(handler);
  Update();
}

void Timer::Update() {
  Registry& r = Timers();
  if (id_ != 0) {
    KillTimer(0, id_);
    std::lock_guard lock(r.mutex);
    r.timers.erase(id_);
    id_ = 0;
  }
  if (!enabled_ || interval_ == 0 || !onTimer_) return;
  id_ = SetTimer(0, 0, interval_, &Timer::Tick);
  if (id_ == 0) return;
  std::lock_guard lock(r.mutex);
  r.timers[id_] = this;
}

void Timer::Tick(HWnd, DWord, std::uintptr_t id, DWord) {
  Timer* timer = nullptr;
  {
    Registry& r = Timers();
    std::lock_guard lock(r.mutex);
    auto it = r.timers.find(id);
    if (it != r.timers.end()) timer = it->second;
  }
  // A copy: the handler may change or free the component.
  if (timer && timer->onTimer_) {
    auto handler = timer->onTimer_;
    handler();
  }
}

}  // namespace qb::platform
