#pragma once
// What a long qbsuite command shows and how it stops. While a TLongWork
// lives, the core's progress reports become one line on standard error,
// rewritten in place at most ten times a second ("Converting Cabinet items:
// 1,234 of 10,000"), and Ctrl+C asks the work to stop between items. The
// line goes to standard error so that standard output stays exactly what a
// pipe or a file would get; it is shown only when standard error is a
// terminal and the command was not asked for --json.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "utils/progress.h"

namespace qbsuite {

// The exit code of a command stopped by Ctrl+C, as a shell reports a program
// ended by SIGINT (128 + 2), so a script tells it from a failure (1).
constexpr int kStopped = 130;

class TProgressLine : public qb::utils::TProgressObserver {
 public:
  // Draws on `AFd` only when `AShow` and the descriptor is a terminal; it
  // still remembers the last report for the stop message.
  TProgressLine(bool AShow, int AFd);
  ~TProgressLine() override;
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  void Progress(std::string_view AStep, std::int64_t ADone, std::int64_t ATotal) override;
  // Erases the line, before the command prints something of its own.
  void Clear();
  // "1,234 of 10,000 done (Converting Cabinet items)", or "" before any report.
  std::string Summary() const;
  bool Showing() const { return show_; }

 private:
  void Draw(const std::string& AText);

  const bool show_;
  const int fd_;
  mutable std::mutex lock_;
  std::string step_;
  std::int64_t done_ = 0, total_ = 0;
  bool reported_ = false;
  std::size_t drawn_ = 0;  // characters on the line now
  std::chrono::steady_clock::time_point lastDraw_{};
};

// "1,234,567"
std::string GroupedNumber(std::int64_t AValue);
// Erases the line of the running TLongWork, if any, before a message.
void ClearProgressLine();

// The progress line and Ctrl+C for one command's work: on the first Ctrl+C
// the work stops between items; a second one ends the program at once (each
// file is written whole even then).
class TLongWork {
 public:
  TLongWork(const char* ACommand, bool AJson);
  ~TLongWork();
  TLongWork(const TLongWork&) = delete;
  TLongWork& operator=(const TLongWork&) = delete;

  TProgressLine& Line() { return line_; }
  bool StopRequested() const { return qb::utils::StopRequested(); }
  // Erases the line and says how far the work came; returns kStopped.
  int Stopped(const std::string& AKept = "what was finished is kept; run the command again to go on");

 private:
  std::string command_;
  TProgressLine line_;
  void (*previous_)(int) = nullptr;
};

}  // namespace qbsuite

namespace qbsuite {
// The --help note of every command that runs a TLongWork.
inline constexpr char kLongWorkNote[] =
    "On a terminal it shows how far it is on standard error. Ctrl+C stops it between items: what was finished is "
    "kept whole, nothing is half-written, it exits 130, and running it again goes on.";
}  // namespace qbsuite
