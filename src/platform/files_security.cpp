// Security identifiers and access entries as plain data, the same on every
// backend.
#include <cinttypes>
#include <cstdio>

#include "platform/files.h"
#include "platform/shared/acl_entries.h"

namespace qb::platform {

bool AllocateAndInitializeSid(std::uint64_t authority, const std::vector<DWord>& subAuthorities,
                              Sid* sid) {
  // The authority must fit in 48 bits and there must be one to eight sub-authorities. On failure
  // *sid is left untouched.
  if (!sid || subAuthorities.empty() || subAuthorities.size() > 8 || authority >= (1ULL << 48)) {
    SetLastError(win::kErrorInvalidParameter);
    return false;
  }
  sid->authority = authority;
  sid->subAuthorities = subAuthorities;
  return true;
}

// As ConvertSidToStringSid writes it: an authority that does not fit in 32
// bits is hexadecimal.
std::string SidToString(const Sid& sid) {
  std::string text = "S-1-";
  // Authority 1 with sub-authority 0 gives "S-1-1-0"; authority 4294967296 is written as
  // 0x000100000000, padded to twelve digits.
  if (sid.authority >= (1ULL << 32)) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%012" PRIX64, sid.authority);
    text += hex;
  } else {
    text += std::to_string(sid.authority);
  }
  for (DWord sub : sid.subAuthorities) text += "-" + std::to_string(sub);
  return text;
}

namespace shared {

// Swaps each generic bit for its set of file rights and keeps all other bits: generic read
// together with 0x00010000 becomes 0x00130089.
DWord MapGenericFileRights(DWord mask) {
  constexpr DWord kGenericRead = 0x80000000;
  constexpr DWord kGenericWrite = 0x40000000;
  constexpr DWord kGenericExecute = 0x20000000;
  constexpr DWord kGenericAll = 0x10000000;
  DWord out = mask & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
  if (mask & kGenericAll) out |= ace::kFileAllAccess;
  if (mask & kGenericRead) out |= ace::kFileGenericRead;
  if (mask & kGenericWrite) out |= ace::kFileGenericWrite;
  if (mask & kGenericExecute) out |= ace::kFileGenericExecute;
  return out;
}

Long MergeAclEntries(const std::vector<ExplicitAccess>& entries, const Acl& oldAcl, Acl* newAcl) {
  if (!newAcl) return win::kErrorInvalidParameter;
  // Works on a copy that replaces *newAcl only at the end, so an error in any entry leaves *newAcl
  // unchanged, and it may be the same object as oldAcl. Entries apply in order, each seeing the
  // result of those before it.
  Acl result = oldAcl;
  for (const auto& ea : entries) {
    if (ea.trusteeForm != ace::kTrusteeIsSid || ea.trustee.subAuthorities.empty())
      return win::kErrorInvalidParameter;
    const DWord mask = MapGenericFileRights(ea.permissions);
    auto removeTrustee = [&] {
      // Takes out allow and deny entries alike, so setting or revoking access also lifts an
      // earlier denial for that trustee.
      std::erase_if(result.entries, [&](const AccessEntry& e) { return e.trustee == ea.trustee; });
    };
    switch (ea.mode) {
      case ace::kGrantAccess: {
        bool merged = false;
        for (auto& e : result.entries) {
          if (e.allow && e.trustee == ea.trustee) {
            // Rights add up: read 0x00120089 plus write 0x00120116 gives 0x0012019F. The
            // inheritance flags join too and then hold for the whole combined mask. Deny entries
            // of the trustee stay.
            e.mask |= mask;
            e.inheritance |= ea.inheritance;
            merged = true;
            break;
          }
        }
        if (!merged) result.entries.push_back({true, mask, ea.inheritance, ea.trustee});
        break;
      }
      case ace::kSetAccess:
        removeTrustee();
        result.entries.push_back({true, mask, ea.inheritance, ea.trustee});
        break;
      case ace::kDenyAccess:
        // Denials go to the front, ahead of the allow entries present, and aren't merged; of two
        // denials in one call the later one ends up first.
        result.entries.insert(result.entries.begin(), {false, mask, ea.inheritance, ea.trustee});
        break;
      case ace::kRevokeAccess: removeTrustee(); break;
      default: return win::kErrorInvalidParameter;
    }
  }
  *newAcl = std::move(result);
  return win::kErrorSuccess;
}

}  // namespace shared
}  // namespace qb::platform
