#pragma once
// How suite applications find each other (the classes of their top-level
// windows), and the close-all procedure run before an installation or removal.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace qb::suite {

using TSuiteWindow = int;  // 0 .. 27
constexpr int kSuiteWindowCount = 28;
constexpr TSuiteWindow swAgent = 27;
constexpr TSuiteWindow swTracelet = 23;
// Close request understood by every suite application (WM_USER + 25).
constexpr platform::DWord kCloseRequestMessage = 1049;
// Kinds 0, 1, 2, 6, 7, 10 to 23, 26 and 27.
constexpr std::uint32_t kCloseAllMask = 0x0CFFFCC7u;

// The window class of a kind; empty for a number outside 0 .. 27.
std::string SuiteWindowClass(TSuiteWindow AKind);

platform::HWnd FindSuiteWindow(TSuiteWindow AKind);
int FindSuiteWindows(TSuiteWindow AKind, std::vector<std::uint32_t>& AList);
bool PostToSuiteWindows(TSuiteWindow AKind, platform::DWord AMsg, std::int32_t AWParam, std::int32_t ALParam);
std::intptr_t SendToSuiteWindows(TSuiteWindow AKind, platform::DWord AMsg, std::int32_t AWParam,
                                 std::int32_t ALParam, platform::DWord AFlags, platform::DWord ATimeout);
// AText is sent as 8-bit text in the system's code page.
void SendDebugText(const std::string& AText);
void CloseSuiteApp(TSuiteWindow AKind, platform::DWord ATimeout, bool AForce);
void CloseAllSuiteApps(platform::DWord ATimeout, bool AForce);

}  // namespace qb::suite
