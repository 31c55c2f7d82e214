// Named kernel objects: the system's own mutexes, events and paging-file
// mappings. Handles pass through as integers.
#include "platform/kernel_objects.h"

#include "platform/win32/win32_internal.h"

namespace qb::platform {

namespace {

using win32::Wide;

HANDLE ToHandle(Handle h) { return reinterpret_cast<HANDLE>(h); }
Handle FromHandle(HANDLE h) { return reinterpret_cast<Handle>(h); }

// The system's SECURITY_ATTRIBUTES for the interface's, with the descriptor
// and list they point to.
class SystemAttributes {
 public:
  explicit SystemAttributes(const SecurityAttributes* attributes) {
    if (!attributes) return;
    used_ = true;
    sa_.nLength = sizeof sa_;
    sa_.bInheritHandle = attributes->bInheritHandle ? TRUE : FALSE;
    const SecurityDescriptor* d = attributes->lpSecurityDescriptor;
    if (!d) return;
    ::InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION);
    if (d->daclPresent && d->dacl) {
      Long rc = 0;
      acl_ = win32::MakeAcl(*d->dacl, &rc);
      if (!acl_) {
        ok_ = false;
        ::SetLastError(static_cast<DWORD>(rc));
        return;
      }
    }
    // A present but null list lets everyone in.
    ::SetSecurityDescriptorDacl(&sd_, d->daclPresent ? TRUE : FALSE, acl_, d->daclDefaulted ? TRUE : FALSE);
    sa_.lpSecurityDescriptor = &sd_;
  }
  ~SystemAttributes() {
    if (acl_) ::LocalFree(acl_);
  }
  SystemAttributes(const SystemAttributes&) = delete;
  SystemAttributes& operator=(const SystemAttributes&) = delete;

  bool ok() const { return ok_; }
  SECURITY_ATTRIBUTES* get() { return used_ ? &sa_ : nullptr; }

 private:
  bool used_ = false;
  bool ok_ = true;
  SECURITY_ATTRIBUTES sa_{};
  SECURITY_DESCRIPTOR sd_{};
  PACL acl_ = nullptr;
};

std::wstring NameOf(const char* name) { return name ? Wide(name) : std::wstring(); }
const wchar_t* OrNull(const char* name, const std::wstring& wide) { return name ? wide.c_str() : nullptr; }

// The ANSI calls take names of up to MAX_PATH units; the wide ones would take
// longer names, which the other backend and older callers do not know.
bool NameFits(const std::wstring& wide) {
  if (wide.size() <= MAX_PATH) return true;
  ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return false;
}

}  // namespace

bool InitializeSecurityDescriptor(SecurityDescriptor* descriptor, DWord revision) {
  if (!descriptor || revision != kSecurityDescriptorRevision) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *descriptor = SecurityDescriptor{};
  descriptor->revision = revision;
  return true;
}

bool SetSecurityDescriptorDacl(SecurityDescriptor* descriptor, bool daclPresent, const Acl* dacl,
                               bool daclDefaulted) {
  if (!descriptor || descriptor->revision != kSecurityDescriptorRevision) {
    ::SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return false;
  }
  descriptor->daclPresent = daclPresent;
  descriptor->dacl = daclPresent ? dacl : nullptr;
  descriptor->daclDefaulted = daclDefaulted;
  return true;
}

Handle CreateMutex(const SecurityAttributes* attributes, bool initialOwner, const char* name) {
  SystemAttributes sa(attributes);
  if (!sa.ok()) return 0;
  std::wstring wide = NameOf(name);
  if (!NameFits(wide)) return 0;
  return FromHandle(::CreateMutexW(sa.get(), initialOwner ? TRUE : FALSE, OrNull(name, wide)));
}

Handle OpenMutex(DWord desiredAccess, bool inheritHandle, const char* name) {
  std::wstring wide = NameOf(name);
  if (!NameFits(wide)) return 0;
  return FromHandle(::OpenMutexW(desiredAccess, inheritHandle ? TRUE : FALSE, OrNull(name, wide)));
}

bool ReleaseMutex(Handle mutex) { return ::ReleaseMutex(ToHandle(mutex)) != FALSE; }

Handle CreateEvent(const SecurityAttributes* attributes, bool manualReset, bool initialState, const char* name) {
  SystemAttributes sa(attributes);
  if (!sa.ok()) return 0;
  std::wstring wide = NameOf(name);
  if (!NameFits(wide)) return 0;
  return FromHandle(
      ::CreateEventW(sa.get(), manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, OrNull(name, wide)));
}

Handle OpenEvent(DWord desiredAccess, bool inheritHandle, const char* name) {
  std::wstring wide = NameOf(name);
  if (!NameFits(wide)) return 0;
  return FromHandle(::OpenEventW(desiredAccess, inheritHandle ? TRUE : FALSE, OrNull(name, wide)));
}

bool SetEvent(Handle event) { return ::SetEvent(ToHandle(event)) != FALSE; }
bool ResetEvent(Handle event) { return ::ResetEvent(ToHandle(event)) != FALSE; }

DWord WaitForSingleObject(Handle object, DWord milliseconds) {
  return ::WaitForSingleObject(ToHandle(object), milliseconds);
}

Handle CreateFileMapping(Handle file, const SecurityAttributes* attributes, DWord protect, DWord maximumSizeHigh,
                         DWord maximumSizeLow, const char* name) {
  SystemAttributes sa(attributes);
  if (!sa.ok()) return 0;
  std::wstring wide = NameOf(name);
  if (!NameFits(wide)) return 0;
  return FromHandle(::CreateFileMappingW(ToHandle(file), sa.get(), protect, maximumSizeHigh, maximumSizeLow,
                                         OrNull(name, wide)));
}

Handle OpenFileMapping(DWord desiredAccess, bool inheritHandle, const char* name) {
  std::wstring wide = NameOf(name);
  if (!NameFits(wide)) return 0;
  return FromHandle(::OpenFileMappingW(desiredAccess, inheritHandle ? TRUE : FALSE, OrNull(name, wide)));
}

void* MapViewOfFile(Handle mapping, DWord desiredAccess, DWord fileOffsetHigh, DWord fileOffsetLow,
                    std::size_t numberOfBytesToMap) {
  return ::MapViewOfFile(ToHandle(mapping), desiredAccess, fileOffsetHigh, fileOffsetLow, numberOfBytesToMap);
}

bool UnmapViewOfFile(const void* baseAddress) { return ::UnmapViewOfFile(baseAddress) != FALSE; }

bool CloseHandle(Handle object) { return ::CloseHandle(ToHandle(object)) != FALSE; }

}  // namespace qb::platform
