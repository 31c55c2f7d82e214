// Access-control lists through the security API: the interface's lists are
// converted to and from real ACLs at the call.
#include <memory>

#include "platform/files.h"
#include "platform/shared/acl_entries.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace {

using win32::WidePath;

// A real SID made from the interface's; freed with the object.
struct SidDeleter {
  void operator()(void* sid) const { ::FreeSid(sid); }
};
using SidPtr = std::unique_ptr<void, SidDeleter>;

SidPtr MakeSid(const Sid& sid) {
  if (sid.subAuthorities.size() > 8) return nullptr;
  SID_IDENTIFIER_AUTHORITY authority{};
  for (int i = 0; i < 6; ++i) authority.Value[i] = static_cast<BYTE>(sid.authority >> (8 * (5 - i)));
  DWORD sub[8] = {};
  for (std::size_t i = 0; i < sid.subAuthorities.size(); ++i) sub[i] = sid.subAuthorities[i];
  PSID out = nullptr;
  if (!::AllocateAndInitializeSid(&authority, static_cast<BYTE>(sid.subAuthorities.size()), sub[0], sub[1], sub[2],
                                  sub[3], sub[4], sub[5], sub[6], sub[7], &out))
    return nullptr;
  return SidPtr(out);
}

Sid FromSid(PSID sid) {
  Sid out;
  const SID_IDENTIFIER_AUTHORITY* authority = ::GetSidIdentifierAuthority(sid);
  for (int i = 0; i < 6; ++i) out.authority = out.authority << 8 | authority->Value[i];
  const BYTE count = *::GetSidSubAuthorityCount(sid);
  for (BYTE i = 0; i < count; ++i) out.subAuthorities.push_back(*::GetSidSubAuthority(sid, i));
  return out;
}

Acl FromAcl(PACL acl) {
  Acl out;
  if (!acl) return out;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* raw = nullptr;
    if (!::GetAce(acl, i, &raw)) continue;
    auto* header = static_cast<ACE_HEADER*>(raw);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) continue;
    // Allowed and denied entries share their layout.
    auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    AccessEntry e;
    e.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
    e.mask = entry->Mask;
    e.inheritance = header->AceFlags;
    e.trustee = FromSid(reinterpret_cast<PSID>(&entry->SidStart));
    out.entries.push_back(std::move(e));
  }
  return out;
}

// A real ACL (LocalAlloc'ed; free with LocalFree) from the interface's list.
PACL ToAcl(const Acl& dacl, Long* rc) {
  std::vector<SidPtr> sids;
  DWORD size = sizeof(ACL);
  for (const auto& e : dacl.entries) {
    sids.push_back(MakeSid(e.trustee));
    if (!sids.back()) {
      *rc = win::kErrorInvalidParameter;
      return nullptr;
    }
    size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sids.back().get());
  }
  auto* acl = static_cast<PACL>(::LocalAlloc(LPTR, size));
  if (!acl || !::InitializeAcl(acl, size, ACL_REVISION)) {
    *rc = win::kErrorNotEnoughMemory;
    if (acl) ::LocalFree(acl);
    return nullptr;
  }
  for (std::size_t i = 0; i < dacl.entries.size(); ++i) {
    const auto& e = dacl.entries[i];
    BOOL ok = e.allow ? ::AddAccessAllowedAceEx(acl, ACL_REVISION, e.inheritance, e.mask, sids[i].get())
                      : ::AddAccessDeniedAceEx(acl, ACL_REVISION, e.inheritance, e.mask, sids[i].get());
    if (!ok) {
      *rc = static_cast<Long>(::GetLastError());
      ::LocalFree(acl);
      return nullptr;
    }
  }
  *rc = win::kErrorSuccess;
  return acl;
}

}  // namespace

PACL win32::MakeAcl(const Acl& dacl, Long* rc) { return ToAcl(dacl, rc); }

Long GetNamedSecurityInfo(std::string_view path, int objectType, DWord securityInfo, Acl* dacl) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wpath = WidePath(path);
  DWORD rc = ::GetNamedSecurityInfoW(wpath.c_str(), static_cast<SE_OBJECT_TYPE>(objectType), securityInfo,
                                     nullptr, nullptr, &acl, nullptr, &descriptor);
  if (rc != ERROR_SUCCESS) return static_cast<Long>(rc);
  if (dacl) *dacl = FromAcl(acl);
  ::LocalFree(descriptor);
  return win::kErrorSuccess;
}

// The lists are plain data, merged as Windows merges them; the system's
// SetEntriesInAcl would keep generic rights unmapped, where the interface's
// entries hold the file rights they stand for.
Long SetEntriesInAcl(const std::vector<ExplicitAccess>& entries, const Acl& oldAcl, Acl* newAcl) {
  return shared::MergeAclEntries(entries, oldAcl, newAcl);
}

Long SetNamedSecurityInfo(std::string_view path, int objectType, DWord securityInfo, const Acl& dacl) {
  Long rc = 0;
  PACL acl = ToAcl(dacl, &rc);
  if (!acl) return rc;
  std::wstring wpath = WidePath(path);
  DWORD result = ::SetNamedSecurityInfoW(wpath.data(), static_cast<SE_OBJECT_TYPE>(objectType), securityInfo,
                                         nullptr, nullptr, acl, nullptr);
  ::LocalFree(acl);
  return static_cast<Long>(result);
}

}  // namespace qb::platform
