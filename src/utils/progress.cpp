#include "utils/progress.h"

namespace qb::utils {

namespace {
std::atomic<TProgressObserver*> g_observer{nullptr};
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");
}  // namespace

void SetProgressObserver(TProgressObserver* AObserver) { g_observer.store(AObserver, std::memory_order_release); }

bool ProgressWanted() { return g_observer.load(std::memory_order_acquire) != nullptr; }

void ReportProgress(std::string_view AStep, std::int64_t ADone, std::int64_t ATotal) {
  if (TProgressObserver* observer = g_observer.load(std::memory_order_acquire)) observer->Progress(AStep, ADone, ATotal);
}

void RequestStop() { g_stop.store(true, std::memory_order_relaxed); }
bool StopRequested() { return g_stop.load(std::memory_order_relaxed); }
void ClearStopRequest() { g_stop.store(false, std::memory_order_relaxed); }

void ThrowIfStopped() {
  if (StopRequested()) throw EStopped();
}

}  // namespace qb::utils
