#include "app/uninstall.h"

#include "app/wp_dialogs.h"
#include "platform/library.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/ui.h"
#include "platform/windows.h"
#include "suite/associations.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/registry_utils.h"
#include "utils/string_list.h"

namespace qb::app {

bool RunAndWait(const std::string& AFileName, const std::string& AParams) {
  platform::ShellExecuteInfo info;
  info.mask = platform::see::kMaskNoCloseProcess;
  info.owner = platform::GetActiveWindow();
  info.file = AFileName;
  info.parameters = AParams;
  info.show = platform::win::kSwHide;
  if (!platform::ShellExecuteEx(info)) return false;
  if (info.process == 0) return true;
  platform::DWord code = platform::win::kStillActive;
  while (true) {
    platform::ProcessMessages();
    if (!platform::GetExitCodeProcess(info.process, &code) || code != platform::win::kStillActive) break;
    if (platform::ApplicationTerminated()) break;
    // A short pause keeps the wait from spinning; the message queue stays serviced.
    platform::Sleep(10);
  }
  platform::CloseProcessHandle(info.process);
  return true;
}

void UnregisterLibrary(const std::string& AFileName) {
  try {
    auto library = platform::LoadLibrary(AFileName);
    if (library == 0) return;
    if (platform::LibraryExports(library, "DllRegisterServer"))
      RunAndWait("regsvr32", "/s -u \"" + AFileName + "\"");
    platform::FreeLibrary(library);
  } catch (...) {
  }
}

void RemovePDFComponents() {
  const std::string mainDir = suite::GetMainDir();
  const std::string driversDir = suite::GetDriversDir();
  const std::string helpDir = suite::GetHelpDir();
  const std::string miscDir = suite::GetMiscDir();
  for (const char* name : {"dten600.dll", "pdfcreactivex.dll", "acpdfcrext.dll"}) {
    const std::string library = utils::AddBackslash(mainDir) + name;
    if (utils::FileExists(library)) UnregisterLibrary(library);
  }
  const std::string installer = utils::AddBackslash(driversDir) + "Install.exe";
  if (utils::FileExists(installer)) RunAndWait(installer, "-s -u \"Quillbox PDF\"");
  platform::ProcessMessages();
  for (const std::string& dir : {mainDir, helpDir, driversDir, miscDir})
    utils::DeleteItem(dir, false, false, true, false);
  utils::DeleteMachineKey("Software\\Quillbox");
}

void UninstallConverter() {
  if (suite::MorphantExeExists() && !suite::QuillboxExeExists()) {
    try {
      RemovePDFComponents();
    } catch (...) {
    }
  }
}

void UninstallSuite() {
  suite::SetFileAssociation(".pdf", false);
  suite::SetFileAssociation(".tif", false);
  suite::SetFileAssociation(".tiff", false);
  SetWPDialogs(true);
}

void SetProfileAccess() {
  const std::string root = suite::GetDataRoot();
  utils::ForceDirectories(root);
  utils::GrantEveryoneAccess(root);
  utils::TStringList files;
  utils::ListFilesRecursive(files, root, "", nullptr);
  for (int i = 0; i < files.Count(); ++i) utils::GrantEveryoneAccess(files[i]);
  utils::TStringList folders;
  utils::ListSubFolders(folders, root, nullptr);
  const std::string base = utils::RemoveBackslash(root);
  for (int i = 0; i < folders.Count(); ++i) utils::GrantEveryoneAccess(base + "\\" + folders[i]);
}

}  // namespace qb::app
