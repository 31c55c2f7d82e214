#pragma once
// Access entries as plain data, for a backend that keeps its own lists.
#include <vector>

#include "platform/files.h"

namespace qb::platform::shared {

// The generic rights of a mask mapped to the file rights they stand for.
DWord MapGenericFileRights(DWord mask);

// What SetEntriesInAcl makes of a list and explicit entries: grant merges
// into the trustee's allow entry, set replaces the trustee's entries, deny
// goes first, revoke removes the trustee. Only SID trustees.
Long MergeAclEntries(const std::vector<ExplicitAccess>& entries, const Acl& oldAcl, Acl* newAcl);

}  // namespace qb::platform::shared
