// Message boxes and the application object's message loop. A box is shown
// by Windows, unless the run is unattended: with QB_MSGBOX_ANSWERS set it is
// answered from that script (as on the emulated host: "yes,no,cancel" or
// "6,7,2"; OK, No or Cancel once the script is used up), with QB_UNATTENDED
// set and no script it takes its default answer; either way it is written as
// one line to standard error instead. With QB_MSGBOX_LOG naming a file, every
// answered box, shown or not, is also appended to that file in the emulated
// host's message log format, so a test or an installer reads what was asked
// and answered.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/host.h"
#include "platform/shared/message_box_script.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/win32/win32_internal.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

std::atomic<bool> g_terminated{false};

// The end of the application goes with the machine: a fresh one (a test's)
// starts with it running again.
void MarkTerminated() {
  static std::once_flag once;
  std::call_once(once, [] { OnHostReset([] { g_terminated = false; }); });
  g_terminated = true;
}

}  // namespace

namespace win32 {

void LogAnsweredBox(const char* kind, const shared::LoggedMessage& message, bool unattended) {
  if (unattended) {
    std::fprintf(stderr, "%s: %s\n", kind, shared::MessageLogLine(message.caption, message.text).c_str());
    std::fflush(stderr);
  }
  const std::optional<std::string> path = GetEnv(shared::kMessageLogVariable);
  if (!path || path->empty()) return;
  // One write per record on a handle opened for appending: the boxes of
  // other processes sharing the file never land inside each other's lines,
  // and each is in the file when the box returns.
  HandleGuard file(::CreateFileW(WidePath(*path).c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return;
  const std::string record = shared::MessageLogRecord(message);
  // A log that cannot be written loses the record, never the box's answer.
  DWORD written = 0;
  ::WriteFile(file.get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

}  // namespace win32

int MessageBox(HWnd owner, std::string_view text, std::string_view caption, DWord type) {
  bool scripted = false;
  const int next = shared::NextScriptedAnswer(&scripted);
  const std::optional<std::string> unattended = GetEnv(shared::kUnattendedVariable);
  const bool answered = scripted || (unattended && !unattended->empty() && *unattended != "0");
  const int answer =
      answered ? shared::SettleMessageBoxAnswer(type, next)
               : ::MessageBoxW(win32::ToHwnd(owner), win32::Wide(text).c_str(), win32::Wide(caption).c_str(), type);
  win32::LogAnsweredBox("MessageBox", {std::string(caption), std::string(text), type, answer, owner}, answered);
  return answer;
}

void ProcessMessages() {
  Msg msg;
  while (PeekMessage(&msg, 0, 0, 0, pm::kRemove)) {
    if (msg.message == wm::kQuit) {
      MarkTerminated();
      break;
    }
    DispatchMessage(msg);
  }
}

void TerminateApplication() {
  MarkTerminated();
  PostQuitMessage(0);
}

bool ApplicationTerminated() { return g_terminated; }

}  // namespace qb::platform
