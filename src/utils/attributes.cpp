// Hidden attribute, the Everyone grant and shortcut files.
#include "platform/files.h"
#include "platform/shell_link.h"
#include "platform/text.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::utils {

namespace pf = qb::platform;

namespace {

constexpr std::size_t kMaxPath = 260;

bool ChangeHidden(std::string_view path, bool hide) {
  try {
    if (path.empty()) return false;
    const pf::DWord attrs = pf::GetFileAttributes(path);
    if (attrs == pf::fa::kInvalid) return false;
    if (((attrs & pf::fa::kHidden) != 0) == hide) return false;
    const pf::DWord wanted = hide ? attrs | pf::fa::kHidden : attrs & ~pf::fa::kHidden;
    return pf::SetFileAttributes(path, wanted);
  } catch (...) {
    return false;
  }
}

bool IsLinkFile(std::string_view path) { return pf::AsciiUpper(ExtractFileExt(path)) == ".LNK"; }

// What a buffer of MAX_PATH characters holds: at most 259 UTF-16 units.
std::string FitMaxPath(const std::string& path) {
  std::u16string wide = pf::Utf8ToUtf16(path);
  if (wide.size() < kMaxPath) return path;
  wide.resize(kMaxPath - 1);
  if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
  return pf::Utf16ToUtf8(wide);
}

}  // namespace

bool HideFile(std::string_view path) { return ChangeHidden(path, true); }

bool UnhideFile(std::string_view path) { return ChangeHidden(path, false); }

bool GrantEveryoneAccess(std::string_view path) {
  try {
    if (Trim(path).empty() || (!FileExists(path) && !DirExists(path))) return false;
    pf::Acl oldAcl;
    if (pf::GetNamedSecurityInfo(path, pf::kSeFileObject, pf::kDaclSecurityInformation, &oldAcl) !=
        pf::win::kErrorSuccess)
      return false;
    pf::Sid everyone;
    if (!pf::AllocateAndInitializeSid(pf::kSecurityWorldAuthority, {pf::kSecurityWorldRid}, &everyone))
      return false;
    pf::ExplicitAccess entry;
    entry.permissions = pf::access::kGenericAll;
    entry.mode = pf::ace::kGrantAccess;
    entry.inheritance = pf::ace::kSubContainersAndObjectsInherit;
    entry.trusteeForm = pf::ace::kTrusteeIsSid;
    entry.trusteeType = pf::ace::kTrusteeIsUnknown;
    entry.trustee = everyone;
    pf::Acl newAcl;
    if (pf::SetEntriesInAcl({entry}, oldAcl, &newAcl) != pf::win::kErrorSuccess) return false;
    return pf::SetNamedSecurityInfo(path, pf::kSeFileObject, pf::kDaclSecurityInformation, newAcl) ==
           pf::win::kErrorSuccess;
  } catch (...) {
    return false;
  }
}

std::string GetShortcutTarget(std::string_view linkPath) {
  try {
    if (!IsLinkFile(linkPath) || !FileExists(linkPath)) return {};
    pf::ShellLink link;
    if (pf::LoadShellLink(linkPath, &link) != pf::win::kErrorSuccess) return {};
    return FitMaxPath(link.GetPath(pf::slgp::kUncPriority));
  } catch (...) {
    return {};
  }
}

void CreateShortcut(std::string_view linkPath, std::string_view target) {
  try {
    if (!IsLinkFile(linkPath)) return;
    pf::ShellLink link;
    link.SetPath(target);
    link.workingDirectory = ExtractFilePath(target);
    static_cast<void>(pf::SaveShellLink(linkPath, link));  // the shortcut is a convenience: no caller acts on a failure
  } catch (...) {
  }
}

}  // namespace qb::utils
