#include "suite/products.h"

#include <cstdio>
#include <mutex>

#include "platform/com.h"
#include "platform/host.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/registry_utils.h"

namespace qb::suite {

namespace {

struct Caches {
  int acrobatVersion = -1;  // -1: not determined yet
  std::string searchDir;
};

Caches& State() {
  static Caches caches;
  static std::once_flag registered;
  std::call_once(registered, [] { platform::OnHostReset([] { ResetProductCaches(); }); });
  return caches;
}

bool ClassRegistered(const std::string& key) { return !utils::ReadClassesString(key, "").empty(); }

bool ExeDirFileExists(const std::string& name) {
  return utils::FileExists(utils::AddBackslash(GetExeDir()) + name);
}

std::string Formatted(const char* pattern, int value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

}  // namespace

void ResetProductCaches() { State() = Caches{}; }

int GetAcrobatReaderVersion() {
  Caches& c = State();
  if (c.acrobatVersion >= 0) return c.acrobatVersion;
  c.acrobatVersion = 6;
  // The lowest installed version wins.
  for (int version = 7; version <= 12; ++version) {
    const std::string key = Formatted("Software\\Adobe\\Acrobat Reader\\%d.0\\InstallPath", version);
    if (!utils::ReadMachineString(key, "").empty()) {
      c.acrobatVersion = version;
      break;
    }
  }
  return c.acrobatVersion;
}

bool HasAcrobatPDFControl(bool& AIsNewReader) {
  AIsNewReader = GetAcrobatReaderVersion() > 6;
  for (const char* key : {"AcroPDF.PDF.1\\CLSID", "AcroPDF.PDF\\CLSID", "PDF.PdfCtrl.7\\CLSID",
                          "PDF.PdfCtrl.6\\CLSID", "PDF.PdfCtrl.5\\CLSID", "PDF.PdfCtrl.4\\CLSID"}) {
    if (ClassRegistered(key)) return true;
  }
  return false;
}

bool HasAcrobatDocument(bool& AIsNewReader) {
  AIsNewReader = GetAcrobatReaderVersion() > 6;
  return ClassRegistered("AcroExch.AVDoc\\CLSID");
}

std::string GetWindowsSearchDir() {
  Caches& c = State();
  if (!c.searchDir.empty()) return c.searchDir;
  std::string dir = utils::ReadMachineString("Software\\Microsoft\\Windows Desktop Search", "InstallDir");
  if (dir.empty()) dir = utils::ReadMachineString("Software\\Microsoft\\MSN Apps\\MSN Toolbar", "InstallDir");
  c.searchDir = dir;
  return dir;
}

bool IsWindowsSearchInstalled() {
  if (utils::MachineKeyExists("Software\\Microsoft\\Windows Desktop Search") ||
      utils::MachineKeyExists("Software\\Microsoft\\Windows Search"))
    return true;
  const std::string dir = GetWindowsSearchDir();
  return !dir.empty() && utils::DirExists(dir);
}

bool OtherSearchAvailable() { return false; }

bool IsModiInstalled() { return ClassRegistered("MODI.Document\\CLSID"); }
bool IsTransymInstalled() { return ExeDirFileExists("TOCRRDll.dll"); }
bool IsOmniCaptureInstalled() { return ExeDirFileExists("Omni\\KernelAPI.dll"); }

bool IsTesseractInstalled() {
  return ExeDirFileExists("Ocr.dll") && utils::DirExists(utils::AddBackslash(GetExeDir()) + "tessdata");
}

bool IsOmniPageInstalled() {
  int found = 0;
  for (int version = 24; version >= 11 && found == 0; --version) {
    if (ClassRegistered(Formatted("OmniPage%d\\CLSID", version))) found = version;
  }
  if (found == 0) return false;
  try {
    // Creating the object may start the OCR product's server.
    platform::OleObject server = platform::CreateOleObject(Formatted("OmniPage%d", found));
    return server != nullptr;
  } catch (...) {
    return false;
  }
}

bool IsOutsideInInstalled() { return ExeDirFileExists("Filters\\sccvw.dll"); }

bool IsPDFPrinterInstalled() { return utils::FileExists(utils::AddBackslash(GetMainDir()) + "dten600.dll"); }

bool IsDtSearchEngineInstalled() { return ExeDirFileExists(kDtSearchEngineFile); }

}  // namespace qb::suite
