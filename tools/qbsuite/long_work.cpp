/*
 * Turns progress reports into one terminal line that overwrites itself, and Ctrl+C into a stop
 * request. The TLongWork constructor registers its line as the progress observer and as g_current,
 * and the destructor resets both to null, so two overlapping instances would disturb each other.
 * Reports arrive in Progress, which stores them under the lock and hands the text to Draw; Clear
 * and Summary take the same lock.
 */
#include "long_work.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace qbsuite {

namespace {

constexpr auto kDrawEvery = std::chrono::milliseconds(100);
// Kept within one row of the narrowest usual terminal: a wrapped line
// cannot be rewritten in place.
constexpr std::size_t kWidth = 79;

void WriteAll(int AFd, const std::string& AText) {
  std::size_t at = 0;
  while (at < AText.size()) {
    // A write may accept only part of the text, so the loop resumes after the bytes taken; an
    // error just ends the output.
    const ssize_t n = ::write(AFd, AText.data() + at, AText.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

void OnInterrupt(int) {
  qb::utils::RequestStop();
  // The next Ctrl+C ends the program the usual way.
  std::signal(SIGINT, SIG_DFL);
}

TProgressLine* g_current = nullptr;

}  // namespace

void ClearProgressLine() {
  if (g_current != nullptr) g_current->Clear();
}

std::string GroupedNumber(std::int64_t AValue) {
  std::string digits = std::to_string(AValue < 0 ? -AValue : AValue);
  // Working from the right keeps the remaining positions valid: 1234567 gets commas at 4, then 1.
  // Stopping at 0 keeps 123 from becoming ",123".
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return AValue < 0 ? "-" + digits : digits;
}

TProgressLine::TProgressLine(bool AShow, int AFd) : show_(AShow && ::isatty(AFd) == 1), fd_(AFd) {}

TProgressLine::~TProgressLine() { Clear(); }

void TProgressLine::Progress(std::string_view AStep, std::int64_t ADone, std::int64_t ATotal) {
  std::lock_guard guard(lock_);
  step_.assign(AStep);
  done_ = ADone;
  total_ = ATotal;
  const bool first = !reported_;
  reported_ = true;
  if (!show_) return;
  const auto now = std::chrono::steady_clock::now();
  // A report skipped here is already stored, so Summary still counts it.
  if (!first && now - lastDraw_ < kDrawEvery) return;
  lastDraw_ = now;
  std::string text = step_ + ": " + GroupedNumber(done_);
  if (total_ > 0) text += " of " + GroupedNumber(total_);
  Draw(text);
}

// The caller must hold lock_; std::mutex is not recursive, so locking again here would hang.
void TProgressLine::Draw(const std::string& AText) {
  std::string text = AText.substr(0, kWidth);
  std::string out = "\r" + text;
  // Going from 30 characters to 25 adds five spaces over the old tail, then rewrites the text so
  // the cursor ends right behind it.
  if (text.size() < drawn_) out += std::string(drawn_ - text.size(), ' ') + "\r" + text;
  drawn_ = text.size();
  WriteAll(fd_, out);
}

void TProgressLine::Clear() {
  std::lock_guard guard(lock_);
  if (!show_ || drawn_ == 0) return;
  WriteAll(fd_, "\r" + std::string(drawn_, ' ') + "\r");
  drawn_ = 0;
}

std::string TProgressLine::Summary() const {
  std::lock_guard guard(lock_);
  if (!reported_) return {};
  std::string text = GroupedNumber(done_);
  if (total_ > 0) text += " of " + GroupedNumber(total_);
  return text + " done (" + step_ + ")";
}

TLongWork::TLongWork(const char* ACommand, bool AJson) : command_(ACommand), line_(!AJson, STDERR_FILENO) {
  qb::utils::ClearStopRequest();
  qb::utils::SetProgressObserver(&line_);
  g_current = &line_;
  previous_ = std::signal(SIGINT, OnInterrupt);
}

TLongWork::~TLongWork() {
  // SIG_ERR means the constructor's call failed and left no handler to restore.
  std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
  qb::utils::SetProgressObserver(nullptr);
  g_current = nullptr;
  line_.Clear();
}

int TLongWork::Stopped(const std::string& AKept) {
  line_.Clear();
  std::fflush(stdout);
  // Still available after Clear, which resets only the drawn width.
  const std::string summary = line_.Summary();
  std::fprintf(stderr, "qbsuite %s: Stopped: %s; %s.\n", command_.c_str(),
               summary.empty() ? "before the first item" : summary.c_str(), AKept.c_str());
  return kStopped;
}

}  // namespace qbsuite
