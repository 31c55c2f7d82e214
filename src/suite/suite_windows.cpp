/*
 * Finds the suite's running applications by the class names of their top-level windows, then posts
 * or sends messages to them or closes them. The other functions start from a kind number, which
 * SuiteWindowClass turns into a class name, and all but FindSuiteWindow work on the list
 * FindSuiteWindows collects. Closing begins with a polite request and goes on to ending the
 * process only when the caller forces it and gives a timeout.
 */
#include "suite/suite_windows.h"

#include "platform/processes.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "utils/system_utils.h"

namespace qb::suite {

namespace {

// The position is the kind number, so swTracelet (23), swAgent (27) and the bits of kCloseAllMask
// all depend on this order.
constexpr const char* kClasses[kSuiteWindowCount] = {
    "TfrmPagewell",         "TfrmOcrina",           "TfrmDocVW",           "TfrmProgressVW",
    "TfrmQuillboxProgressVW", "TfrmMorphantProgressVW", "TfrmQuillbox",      "TfrmQuillboxAdmin",
    "TfrmQuillboxScanner",  "TfrmSAOMonitor",       "TfrmHub",             "TfrmPdfora",
    "TfrmFind",             "TfrmIdx",              "TfrmMorphant",        "TfrmSAO",
    "TfrmQuillboxSAO",      "TfrmWatch",            "TfrmAddDestination",  "TfrmMorphantAgent",
    "TfrmMorphantAgentEx",  "TfrmMorphantScheduler", "TfrmConvertAgent",   "TfrmTracelet",
    "TQuillboxAddin",       "TQBOutsideIn",         "TfrmQuillboxThumbs",  "TfrmAgent",
};

constexpr platform::DWord kPollMs = 200;
constexpr platform::DWord kTerminateExitCode = 10;

// Parameters are widened to pointer size with their sign.
platform::WParam Widen(std::int32_t value) {
  // Going through the signed pointer-sized type keeps -1 as all ones on 64-bit systems.
  return static_cast<platform::WParam>(static_cast<std::intptr_t>(value));
}

}  // namespace

std::string SuiteWindowClass(TSuiteWindow AKind) {
  return AKind >= 0 && AKind < kSuiteWindowCount ? kClasses[AKind] : std::string();
}

platform::HWnd FindSuiteWindow(TSuiteWindow AKind) {
  const std::string cls = SuiteWindowClass(AKind);
  if (cls.empty()) return 0;
  return platform::FindWindow(cls.c_str(), nullptr);
}

int FindSuiteWindows(TSuiteWindow AKind, std::vector<std::uint32_t>& AList) {
  AList.clear();
  const std::string cls = SuiteWindowClass(AKind);
  if (cls.empty()) return 0;
  platform::HWnd h = platform::FindWindowEx(0, 0, cls.c_str(), nullptr);
  while (h != 0) {
    AList.push_back(h);
    // Each search continues behind the window found last, which is how several windows of one
    // class are all reached.
    h = platform::FindWindowEx(0, h, cls.c_str(), nullptr);
  }
  return static_cast<int>(AList.size());
}

bool PostToSuiteWindows(TSuiteWindow AKind, platform::DWord AMsg, std::int32_t AWParam, std::int32_t ALParam) {
  std::vector<std::uint32_t> windows;
  bool result = false;
  FindSuiteWindows(AKind, windows);
  // The answer is that of the last window posted to; false when there is no window.
  for (auto h : windows) result = platform::PostMessage(h, AMsg, Widen(AWParam), ALParam);
  return result;
}

std::intptr_t SendToSuiteWindows(TSuiteWindow AKind, platform::DWord AMsg, std::int32_t AWParam,
                                 std::int32_t ALParam, platform::DWord AFlags, platform::DWord ATimeout) {
  std::vector<std::uint32_t> windows;
  // This is the success value of the last send, not the receiver's reply, which is not asked for.
  // It stays 0 when no window is found.
  std::intptr_t result = 0;
  FindSuiteWindows(AKind, windows);
  for (auto h : windows)
    result = platform::SendMessageTimeout(h, AMsg, Widen(AWParam), ALParam, AFlags, ATimeout, nullptr);
  return result;
}

void SendDebugText(const std::string& AText) {
  std::vector<std::uint32_t> windows;
  FindSuiteWindows(swTracelet, windows);
  if (windows.empty()) return;
  // The bytes must outlive the sends below, because the message carries only a pointer to them.
  // That is also why it is sent and not posted.
  const std::string bytes = platform::Utf8ToAnsi(AText);
  platform::CopyData data;
  data.dwData = 0;
  // No terminating zero is counted, so a receiver has to go by the length.
  data.cbData = static_cast<platform::DWord>(bytes.size());
  data.lpData = bytes.data();
  const auto self = static_cast<platform::WParam>(platform::GetActiveWindow());
  for (auto h : windows)
    platform::SendMessage(h, platform::wm::kCopyData, self, reinterpret_cast<platform::LParam>(&data));
}

void CloseSuiteApp(TSuiteWindow AKind, platform::DWord ATimeout, bool AForce) {
  std::vector<std::uint32_t> windows;
  FindSuiteWindows(AKind, windows);
  for (auto h : windows) {
    // With no timeout the request is only posted and nothing is waited for. Otherwise each window
    // may take up to ATimeout to handle it.
    if (ATimeout == 0)
      platform::PostMessage(h, kCloseRequestMessage, 0, 0);
    else
      platform::SendMessageTimeout(h, kCloseRequestMessage, 0, 0, platform::smto::kAbortIfHung, ATimeout, nullptr);
  }
  if (ATimeout > 0 && AForce) {
    platform::DWord elapsed = 0;
    int count = 0;
    // Time is counted in sleeps: a timeout of 1000 allows five searches, at 0, 200, 400, 600 and
    // 800 ms.
    while (elapsed < ATimeout) {
      count = FindSuiteWindows(AKind, windows);
      if (count == 0) break;
      elapsed += kPollMs;
      platform::Sleep(kPollMs);
    }
    if (count > 0) {
      // Windows may have closed during the last sleep, so the list is taken afresh before any
      // process is ended.
      FindSuiteWindows(AKind, windows);
      for (auto h : windows) {
        try {
          platform::DWord pid = 0;
          platform::GetWindowThreadProcessId(h, &pid);
          // A window that has gone in the meantime leaves the id at 0.
          if (pid != 0) platform::TerminateProcessById(pid, kTerminateExitCode);
        } catch (...) {
        }
      }
    }
  }
  // For this kind Runnel.exe is ended by name after half a second, whatever ATimeout and AForce
  // say.
  if (AKind == swAgent) {
    platform::Sleep(500);
    utils::KillProcessByName("Runnel.exe", true);
  }
}

void CloseAllSuiteApps(platform::DWord ATimeout, bool AForce) {
  // Kinds 3, 4, 5, 8, 9, 24 and 25 are not in the mask. Going upwards puts swAgent, and with it
  // the end of Runnel.exe, last.
  for (TSuiteWindow kind = 0; kind < kSuiteWindowCount; ++kind)
    if (kCloseAllMask & (1u << kind)) CloseSuiteApp(kind, ATimeout, AForce);
}

}  // namespace qb::suite
