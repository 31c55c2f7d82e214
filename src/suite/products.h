#pragma once
// Products of other makers the suite's features depend on: Adobe's PDF viewer
// controls, OCR engines, Windows Desktop Search, the Outside In viewer
// filters, the dtSearch engine and the suite's own PDF printer driver.
//
// Every test reads the registry or looks for a file (beside the running
// executable unless said otherwise); only the OmniPage test starts anything.
// A missing key, an empty default value, a missing file or a server that
// does not start all answer false; nothing is reported.
#include <string>

namespace qb::suite {

// 7 to 12 for the lowest Acrobat Reader version whose InstallPath key has a
// value, 6 when none has. Computed once per process.
int GetAcrobatReaderVersion();
// Any Acrobat viewer control class is registered; AIsNewReader tells whether
// the installed Reader is newer than 6.
bool HasAcrobatPDFControl(bool& AIsNewReader);
bool HasAcrobatDocument(bool& AIsNewReader);

// The install folder of Windows Desktop Search (or of the old MSN toolbar
// that carried it); kept once found.
std::string GetWindowsSearchDir();
bool IsWindowsSearchInstalled();
bool OtherSearchAvailable();  // always false

bool IsModiInstalled();
bool IsTransymInstalled();
bool IsOmniCaptureInstalled();
bool IsTesseractInstalled();
// The newest registered OmniPage (24 down to 11) whose automation server
// actually starts.
bool IsOmniPageInstalled();
bool IsOutsideInInstalled();
// The PDF printer driver in the Main folder.
bool IsPDFPrinterInstalled();

// The dtSearch engine library beside the running executable.
inline constexpr char kDtSearchEngineFile[] = "dtengine64.dll";
bool IsDtSearchEngineInstalled();

// Forgets the two cached answers (a new host).
void ResetProductCaches();

}  // namespace qb::suite
