#pragma once
// Named kernel objects: mutexes, events and paging-file mappings, with the
// handles, wait results and error codes of the Win32 calls they stand for.
//
// A name lives in the machine-wide namespace ("Global\" prefix) or in the
// namespace of the caller's logon session (no prefix, or "Local\"). Names are
// case-sensitive, at most 260 UTF-16 units long (MAX_PATH, as the ANSI calls
// take them; longer ones fail with ERROR_FILENAME_EXCED_RANGE) and may hold
// no further backslash. A name finds its object while some process holds a
// handle to it; a view of a mapping keeps its memory, but not the name. The
// handles of a process that ends, however it ends, are closed.
//
// Mutexes are owned by a thread and recursive: each successful wait by the
// owner adds one to the count and ReleaseMutex takes one off. When the owning
// thread or its process ends without releasing, the mutex is abandoned: the
// next wait obtains it and answers WAIT_ABANDONED instead of WAIT_OBJECT_0.
//
// Creating a mapping in the machine-wide namespace needs a right ordinary
// users lack (SeCreateGlobalPrivilege); without it CreateFileMapping fails
// with ERROR_ACCESS_DENIED. Mutexes and events need no such right.
//
// Failures return 0 (or false) and set the calling thread's last error
// (GetLastError); a create call that finds the object already there answers
// a handle to it and sets ERROR_ALREADY_EXISTS, a fresh one sets 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "platform/win_types.h"

namespace qb::platform {

// HANDLE; 0 = none.
using Handle = std::uintptr_t;
// INVALID_HANDLE_VALUE: as the file of CreateFileMapping, the paging file.
constexpr Handle kInvalidHandleValue = ~Handle{0};

namespace win {
constexpr Long kErrorNotOwner = 288;
constexpr Long kErrorMappedAlignment = 1132;
constexpr Long kErrorFilenameExcedRange = 206;
constexpr Long kErrorInvalidAddress = 487;
}  // namespace win

// WaitForSingleObject.
constexpr DWord kInfinite = 0xFFFFFFFFu;
constexpr DWord kWaitObject0 = 0x00000000;
constexpr DWord kWaitAbandoned = 0x00000080;
constexpr DWord kWaitTimeout = 0x00000102;
constexpr DWord kWaitFailed = 0xFFFFFFFFu;

// Access rights of the open calls.
namespace rights {
constexpr DWord kSynchronize = 0x00100000;
constexpr DWord kMutexModifyState = 0x0001;
constexpr DWord kMutexAllAccess = 0x001F0001;
constexpr DWord kEventModifyState = 0x0002;
constexpr DWord kEventAllAccess = 0x001F0003;
constexpr DWord kFileMapCopy = 0x0001;
constexpr DWord kFileMapWrite = 0x0002;
constexpr DWord kFileMapRead = 0x0004;
constexpr DWord kFileMapAllAccess = 0x000F001F;
}  // namespace rights

// Page protection of CreateFileMapping.
namespace page {
constexpr DWord kReadOnly = 0x02;
constexpr DWord kReadWrite = 0x04;
}  // namespace page

// SECURITY_DESCRIPTOR as far as the suite builds one: a revision and a
// discretionary list. A list that is present but null lets every user and
// service of the machine open the object; without a descriptor only the
// creating user may.
constexpr DWord kSecurityDescriptorRevision = 1;
struct SecurityDescriptor {
  DWord revision = 0;
  bool daclPresent = false;
  const Acl* dacl = nullptr;
  bool daclDefaulted = false;
};
[[nodiscard]] bool InitializeSecurityDescriptor(SecurityDescriptor* descriptor, DWord revision);
[[nodiscard]] bool SetSecurityDescriptorDacl(SecurityDescriptor* descriptor, bool daclPresent, const Acl* dacl,
                               bool daclDefaulted);

// SECURITY_ATTRIBUTES.
struct SecurityAttributes {
  DWord nLength = sizeof(SecurityAttributes);
  SecurityDescriptor* lpSecurityDescriptor = nullptr;
  bool bInheritHandle = false;
};

// A null name makes an object no other process can find.
[[nodiscard]] Handle CreateMutex(const SecurityAttributes* attributes, bool initialOwner, const char* name);
[[nodiscard]] Handle OpenMutex(DWord desiredAccess, bool inheritHandle, const char* name);
bool ReleaseMutex(Handle mutex);

[[nodiscard]] Handle CreateEvent(const SecurityAttributes* attributes, bool manualReset, bool initialState,
                   const char* name);
[[nodiscard]] Handle OpenEvent(DWord desiredAccess, bool inheritHandle, const char* name);
bool SetEvent(Handle event);
bool ResetEvent(Handle event);

// Mutexes and events: WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner
// ended), WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
DWord WaitForSingleObject(Handle object, DWord milliseconds);

// Only paging-file mappings (file = INVALID_HANDLE_VALUE); the size must not
// be 0. The mapping starts zero-filled; one that exists keeps its size.
[[nodiscard]] Handle CreateFileMapping(Handle file, const SecurityAttributes* attributes, DWord protect,
                         DWord maximumSizeHigh, DWord maximumSizeLow, const char* name);
[[nodiscard]] Handle OpenFileMapping(DWord desiredAccess, bool inheritHandle, const char* name);
// The offset is a multiple of 64 KiB; 0 bytes maps to the end of the mapping.
[[nodiscard]] void* MapViewOfFile(Handle mapping, DWord desiredAccess, DWord fileOffsetHigh, DWord fileOffsetLow,
                    std::size_t numberOfBytesToMap);
// Any address inside a view unmaps the whole view; an address in no view
// fails with ERROR_INVALID_ADDRESS.
bool UnmapViewOfFile(const void* baseAddress);

bool CloseHandle(Handle object);


}  // namespace qb::platform
