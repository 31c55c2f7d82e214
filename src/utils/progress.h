#pragma once
// How far long work is, and a request to stop it. The core counts items and
// asks whether to go on; a tool that shows the count or takes Ctrl+C installs
// an observer and raises the stop request. Without either nothing changes:
// reporting is one atomic load, and the request is never raised.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace qb::utils {

class TProgressObserver {
 public:
  virtual ~TProgressObserver() = default;
  // AStep names the work ("Converting cabinets"); ADone of ATotal items
  // (ATotal 0 when the total is not known yet).
  virtual void Progress(std::string_view AStep, std::int64_t ADone, std::int64_t ATotal) = 0;
};

// The process's observer (nullptr: none). Set it before the work starts and
// take it away after: it is called from the thread doing the work.
void SetProgressObserver(TProgressObserver* AObserver);
// Whether anyone listens: callers skip building a step's text otherwise.
bool ProgressWanted();
void ReportProgress(std::string_view AStep, std::int64_t ADone, std::int64_t ATotal);

// The stop request. RequestStop only stores to a lock-free flag, so a signal
// handler may call it.
void RequestStop();
bool StopRequested();
void ClearStopRequest();

// Thrown between items when a stop was requested; work that catches every
// exception lets this one through, so what was finished stays and nothing
// after it starts.
class EStopped : public std::runtime_error {
 public:
  EStopped() : std::runtime_error("stopped on request") {}
};
void ThrowIfStopped();

}  // namespace qb::utils
