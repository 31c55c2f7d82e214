// Access-control lists on the emulated host: the mode bits (owner, group and
// Everyone) and, for folders, the POSIX default ACL that stands for
// inheritance.
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/emulated/files_internal.h"
#include "platform/files.h"
#include "platform/emulated/host.h"
#include "platform/shared/acl_entries.h"

namespace qb::platform {
namespace {

// Besides the read, write and execute rights below, no right in a mask affects the mode bits;
// MaskToBits tests just these three.
constexpr DWord kFileReadData = 0x0001;
constexpr DWord kFileWriteData = 0x0002;
constexpr DWord kFileExecute = 0x0020;

// The trustees that stand for the three mode classes. GetNamedSecurityInfo writes them and AclBits
// recognises them, so both directions must use the same values.
const Sid kEveryone{1, {0}};
const Sid kCreatorOwner{3, {0}};
const Sid kCreatorGroup{3, {1}};

// Takes one rwx digit. 7 becomes full access rather than the sum of the three generic masks; 5
// becomes generic read plus generic execute.
DWord BitsToMask(unsigned bits) {
  if ((bits & 7) == 7) return ace::kFileAllAccess;
  DWord mask = 0;
  if (bits & 4) mask |= ace::kFileGenericRead;
  if (bits & 2) mask |= ace::kFileGenericWrite;
  if (bits & 1) mask |= ace::kFileGenericExecute;
  return mask;
}

// Generic rights are mapped to file rights first, because the tests look at specific bits. A mask
// holding 0x0001 and 0x0020 gives 4 | 1 = 5.
unsigned MaskToBits(DWord mask) {
  mask = shared::MapGenericFileRights(mask);
  unsigned bits = 0;
  if (mask & kFileReadData) bits |= 4;
  if (mask & kFileWriteData) bits |= 2;
  if (mask & kFileExecute) bits |= 1;
  return bits;
}

// Owner, group and other bits an ACL says, each entry with the inheritance it
// must carry (0 = any entry).
void AclBits(const Acl& dacl, bool inheritableOnly, unsigned* u, unsigned* g, unsigned* o) {
  *u = *g = *o = 0;
  // Denials are collected apart and taken off after the loop, so a deny wins wherever it stands in
  // the list. Everyone allowed 7 with the creator group denied 2 gives 7, 5, 7.
  unsigned denyU = 0, denyG = 0, denyO = 0;
  for (const auto& e : dacl.entries) {
    if (inheritableOnly && (e.inheritance & ace::kSubContainersAndObjectsInherit) == 0) continue;
    unsigned bits = MaskToBits(e.mask);
    unsigned* target = nullptr;
    unsigned* deny = nullptr;
    // Everyone includes the owner and the group, but POSIX checks only the first class that
    // matches, so the bits must go into all three.
    if (e.trustee == kEveryone) {
      if (e.allow) {
        *u |= bits;
        *g |= bits;
        *o |= bits;
      } else {
        denyU |= bits;
        denyG |= bits;
        denyO |= bits;
      }
      continue;
    }
    if (e.trustee == kCreatorOwner) {
      target = u;
      deny = &denyU;
    } else if (e.trustee == kCreatorGroup) {
      target = g;
      deny = &denyG;
    } else {
      continue;  // no mode bit can say it
    }
    if (e.allow) *target |= bits;
    else *deny |= bits;
  }
  *u &= ~denyU;
  *g &= ~denyG;
  *o &= ~denyO;
}

// Writes an output only when its tag is found, so callers must preset all three. Other entries
// still count towards the result but their bits are not reported. A folder with no default ACL
// yields an empty list and returns false.
bool HasDefaultAcl(const std::filesystem::path& host, unsigned* u, unsigned* g, unsigned* o) {
  acl_t acl = ::acl_get_file(host.c_str(), ACL_TYPE_DEFAULT);
  if (!acl) return false;
  bool any = false;
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
    any = true;
    acl_tag_t tag;
    acl_permset_t perms;
    if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &perms) != 0) continue;
    unsigned bits = (::acl_get_perm(perms, ACL_READ) == 1 ? 4 : 0) |
                    (::acl_get_perm(perms, ACL_WRITE) == 1 ? 2 : 0) |
                    (::acl_get_perm(perms, ACL_EXECUTE) == 1 ? 1 : 0);
    if (tag == ACL_USER_OBJ) *u = bits;
    else if (tag == ACL_GROUP_OBJ) *g = bits;
    else if (tag == ACL_OTHER) *o = bits;
  }
  ::acl_free(acl);
  return any;
}

}  // namespace

Long GetNamedSecurityInfo(std::string_view path, int objectType, DWord securityInfo, Acl* dacl) {
  if (objectType != kSeFileObject || !(securityInfo & kDaclSecurityInformation) || !dacl)
    return win::kErrorInvalidParameter;
  auto host = ToHostPath(path);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return static_cast<Long>(emu::ErrorFromErrno(errno));
  unsigned du = 0, dg = 0, dOther = 0;
  const bool inherits = S_ISDIR(st.st_mode) && HasDefaultAcl(host, &du, &dg, &dOther);
  dacl->entries.clear();
  auto add = [&](const Sid& sid, unsigned bits, unsigned defaultBits) {
    // A class without bits gets no entry; AclBits reads a missing entry back as 0.
    if (bits == 0) return;
    AccessEntry e;
    e.mask = BitsToMask(bits);
    e.trustee = sid;
    // One entry has one mask for both access and inheritance, so it is marked inheritable only if
    // the default ACL grants every bit it holds: 5 against a default of 7 is marked, 7 against 5
    // is not.
    if (inherits && (defaultBits & bits) == bits) e.inheritance = ace::kSubContainersAndObjectsInherit;
    dacl->entries.push_back(e);
  };
  add(kCreatorOwner, (st.st_mode >> 6) & 7, du);
  add(kCreatorGroup, (st.st_mode >> 3) & 7, dg);
  add(kEveryone, st.st_mode & 7, dOther);
  return win::kErrorSuccess;
}

Long SetEntriesInAcl(const std::vector<ExplicitAccess>& entries, const Acl& oldAcl, Acl* newAcl) {
  return shared::MergeAclEntries(entries, oldAcl, newAcl);
}

Long SetNamedSecurityInfo(std::string_view path, int objectType, DWord securityInfo,
                          const Acl& dacl) {
  if (objectType != kSeFileObject || !(securityInfo & kDaclSecurityInformation))
    return win::kErrorInvalidParameter;
  auto host = ToHostPath(path);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return static_cast<Long>(emu::ErrorFromErrno(errno));
  const bool dir = S_ISDIR(st.st_mode);
  unsigned u, g, o;
  AclBits(dacl, false, &u, &g, &o);
  // Owner 7, group 5 and other 0 make 0750.
  mode_t mode = static_cast<mode_t>((u << 6) | (g << 3) | o);
  // Files keep their own execute bits: full control of a document is reading
  // and writing it.
  if (!dir) mode = (mode & 0666) | (st.st_mode & 0111);
  // Set-user-ID, set-group-ID and sticky have no counterpart in the ACL and are carried over.
  mode |= st.st_mode & 07000;
  if ((st.st_mode & 07777) != mode && ::chmod(host.c_str(), mode) != 0)
    return static_cast<Long>(emu::ErrorFromErrno(errno));
  if (!dir) return win::kErrorSuccess;

  unsigned iu, ig, io;
  AclBits(dacl, true, &iu, &ig, &io);
  bool inheritable = false;
  // Looks at the flags, not the resulting bits: inheritable entries that only deny still produce a
  // default ACL, one that grants nothing.
  for (const auto& e : dacl.entries)
    if (e.inheritance & ace::kSubContainersAndObjectsInherit) inheritable = true;
  if (!inheritable) {
    ::acl_delete_def_file(host.c_str());
    return win::kErrorSuccess;
  }
  acl_t acl = ::acl_init(3);
  if (!acl) return win::kErrorNotEnoughMemory;
  const std::pair<acl_tag_t, unsigned> parts[] = {{ACL_USER_OBJ, iu}, {ACL_GROUP_OBJ, ig}, {ACL_OTHER, io}};
  bool built = true;
  for (auto [tag, bits] : parts) {
    acl_entry_t entry;
    acl_permset_t perms;
    // The ACL goes in by address because creating an entry may move it to new memory.
    if (::acl_create_entry(&acl, &entry) != 0 || ::acl_set_tag_type(entry, tag) != 0 ||
        ::acl_get_permset(entry, &perms) != 0) {
      built = false;
      break;
    }
    ::acl_clear_perms(perms);
    if (bits & 4) ::acl_add_perm(perms, ACL_READ);
    if (bits & 2) ::acl_add_perm(perms, ACL_WRITE);
    if (bits & 1) ::acl_add_perm(perms, ACL_EXECUTE);
    ::acl_set_permset(entry, perms);
  }
  Long result = win::kErrorSuccess;
  if (!built) {
    result = win::kErrorInvalidParameter;
  } else if (::acl_set_file(host.c_str(), ACL_TYPE_DEFAULT, acl) != 0) {
    // A file system without ACLs keeps the mode bits only.
    if (errno != ENOTSUP && errno != EOPNOTSUPP) result = static_cast<Long>(emu::ErrorFromErrno(errno));
  }
  if (result == win::kErrorSuccess) {
    // As Windows does, the inheritable entries pass on to what already exists
    // below: each folder and file gains them (on top of its own), and each
    // folder passes them on to what is created in it later.
    const mode_t inherited = static_cast<mode_t>((iu << 6) | (ig << 3) | io);
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
      struct stat child;
      // chmod follows links, so changing one could alter a target outside this folder.
      if (::lstat(it->path().c_str(), &child) != 0 || S_ISLNK(child.st_mode)) continue;
      const bool childDir = S_ISDIR(child.st_mode);
      // Bits are only added. With 0775 inherited, a file at 0640 becomes 0664 and a folder at 0700
      // becomes 0775.
      const mode_t wanted = (child.st_mode & 07777) | (childDir ? inherited : (inherited & 0666));
      if (wanted != (child.st_mode & 07777)) ::chmod(it->path().c_str(), wanted);
      if (childDir) ::acl_set_file(it->path().c_str(), ACL_TYPE_DEFAULT, acl);
    }
  }
  ::acl_free(acl);
  return result;
}

}  // namespace qb::platform
