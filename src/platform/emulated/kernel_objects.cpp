// Named kernel objects on the emulated host (see kernel_namespace.h for the
// layout). Every process maps an object once, whatever number of handles it
// holds, so a mutex has one address per process, as the robust-mutex list of
// the owning thread needs.
#include "platform/kernel_objects.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/emulated/host_internal.h"
#include "platform/emulated/kernel_namespace.h"
#include "platform/emulated/host.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

enum class Kind : std::uint32_t { kMutex = 1, kEvent = 2, kSection = 3 };

constexpr std::uint32_t kMagic = 0x4A424F51;  // "QOBJ"
constexpr std::size_t kHeaderSize = 4096;     // the data of a mapping starts on the next page
constexpr std::uint64_t kGranularity = 65536;
constexpr std::size_t kMaxNameLength = 260;

// The first page of every object file.
struct SharedHeader {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint32_t openToEveryone;
  std::uint32_t readOnly;  // a mapping made with PAGE_READONLY
  std::uint64_t sectionSize;
  char owner[128];  // the user that created the object
  pthread_mutex_t mutex;
  alignas(4) std::uint32_t signaled;  // the event's futex word
  std::uint32_t manualReset;
};
static_assert(sizeof(SharedHeader) <= kHeaderSize);

void Fail(Long code) { SetLastError(static_cast<DWord>(code)); }
void Succeed(Long code = win::kErrorSuccess) { SetLastError(static_cast<DWord>(code)); }

bool OfdLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  int rc;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &fl);
  } while (rc == -1 && errno == EINTR);
  return rc == 0;
}

fs::path KernelDir() { return HostRoot() / "kernel"; }
fs::path DirectoryLock() { return KernelDir() / "objects.lock"; }

// One object as this process holds it.
struct Object {
  Kind kind = Kind::kMutex;
  int fd = -1;  // carries the lock that keeps the object alive
  SharedHeader* header = nullptr;
  fs::path file;  // empty for an unnamed object
  fs::path directoryLock;
  std::atomic<int> owned{0};  // times a thread of this process owns the mutex

  ~Object() {
    if (header) ::munmap(header, kHeaderSize);
    if (fd >= 0) ::close(fd);
    if (file.empty()) return;
    // The last holder takes the file away, so the namespace does not fill
    // with objects nobody holds.
    emu::FileLock directory(directoryLock, true);
    int probe = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (probe < 0) return;
    if (OfdLock(probe, F_WRLCK)) ::unlink(file.c_str());
    ::close(probe);
  }
};

struct HandleEntry {
  std::shared_ptr<Object> object;
  DWord access = 0;
};

// A view holds its memory only: once the last handle of a mapping closes,
// its name is gone, as on Windows, while the view's bytes stay readable.
struct View {
  std::size_t length = 0;
};

struct Table {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<Object>> named;  // by host file
  std::map<Handle, HandleEntry> handles;
  std::map<const void*, View> views;
  std::vector<std::shared_ptr<Object>> keptOwned;  // mutexes owned after their last handle closed
  Handle next = 0x100;
};

Table& Objects() {
  static Table* table = new Table;  // never destroyed: handles may be closed from static destructors
  return *table;
}

Handle AddHandle(std::shared_ptr<Object> object, DWord access) {
  Table& t = Objects();
  std::lock_guard lock(t.mutex);
  Handle h = t.next;
  t.next += 4;
  t.handles[h] = {std::move(object), access};
  return h;
}

bool FindHandle(Handle h, HandleEntry* out) {
  Table& t = Objects();
  std::lock_guard lock(t.mutex);
  auto it = t.handles.find(h);
  if (it == t.handles.end()) return false;
  *out = it->second;
  return true;
}

// Where a name lives: its file, or an error.
struct Resolved {
  bool named = false;
  bool global = false;
  fs::path file;
  Long error = 0;
};

std::string EncodeName(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  // A file name holds 255 bytes, an object name up to 260 UTF-16 units: a long
  // one keeps its start and gets a hash of the whole ("~" is always escaped
  // below, so the two forms never meet).
  constexpr std::size_t kKept = 160;
  if (name.size() > kKept) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) {
      h ^= c;
      h *= 1099511628211ull;
    }
    std::string out = EncodeName(name.substr(0, kKept / 4)) + "~";
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(h >> shift) & 0xF];
    return out;
  }
  std::string out;
  for (unsigned char c : name) {
    const bool plain = std::isalnum(c) || c == '_' || c == '-' || (c == '.' && !out.empty()) || c >= 0x80;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

Resolved Resolve(const char* name) {
  Resolved r;
  if (name == nullptr || *name == '\0') return r;
  std::string_view n(name);
  if (Utf16Length(n) > kMaxNameLength) {
    r.error = win::kErrorFilenameExcedRange;
    return r;
  }
  r.named = true;
  if (n.starts_with("Global\\")) {
    r.global = true;
    n.remove_prefix(7);
  } else if (n.starts_with("Local\\")) {
    n.remove_prefix(6);
  }
  if (n.find('\\') != std::string_view::npos) {
    r.error = win::kErrorPathNotFound;
    return r;
  }
  fs::path dir = r.global ? KernelDir() / "BaseNamedObjects"
                          : KernelDir() / "Sessions" / emu::LogonSession() / "BaseNamedObjects";
  r.file = dir / EncodeName(n);
  return r;
}

bool MayOpen(const SharedHeader* h) {
  if (h->openToEveryone) return true;
  std::string owner(h->owner, strnlen(h->owner, sizeof h->owner));
  return owner == GetUserName();
}

bool OpenToEveryone(const SecurityAttributes* attributes) {
  return attributes && attributes->lpSecurityDescriptor && attributes->lpSecurityDescriptor->daclPresent &&
         attributes->lpSecurityDescriptor->dacl == nullptr;
}

// What a new object starts as.
struct Fresh {
  Kind kind;
  bool openToEveryone = false;
  bool readOnly = false;
  std::uint64_t sectionSize = 0;
  bool manualReset = false;
  bool signaled = false;
};

bool InitHeader(int fd, const Fresh& fresh, SharedHeader** out) {
  std::uint64_t size = kHeaderSize;
  if (fresh.kind == Kind::kSection) {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    size += (fresh.sectionSize + page - 1) / page * page;
  }
  // The pages are allocated, not left as holes: on a full disk a write
  // through the mapping would kill the process instead of failing here.
  if (::ftruncate(fd, 0) != 0 || ::posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0) return false;
  void* map = ::mmap(nullptr, kHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return false;
  auto* h = static_cast<SharedHeader*>(map);
  h->kind = static_cast<std::uint32_t>(fresh.kind);
  h->openToEveryone = fresh.openToEveryone ? 1 : 0;
  h->readOnly = fresh.readOnly ? 1 : 0;
  h->sectionSize = fresh.sectionSize;
  const std::string owner = GetUserName();
  std::strncpy(h->owner, owner.c_str(), sizeof h->owner - 1);
  if (fresh.kind == Kind::kMutex) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&h->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
      ::munmap(map, kHeaderSize);
      return false;
    }
  }
  h->manualReset = fresh.manualReset ? 1 : 0;
  h->signaled = fresh.signaled ? 1 : 0;
  // The magic last: a holder that died half-way leaves an object the next
  // creator makes again.
  std::atomic_ref<std::uint32_t>(h->magic).store(kMagic, std::memory_order_release);
  *out = h;
  return true;
}

std::shared_ptr<Object> NewObject(int fd, SharedHeader* header, Kind kind, fs::path file) {
  auto object = std::make_shared<Object>();
  object->kind = kind;
  object->fd = fd;
  object->header = header;
  object->file = std::move(file);
  object->directoryLock = DirectoryLock();
  return object;
}

// Creates or opens a named object. `fresh` null: open only. Returns the
// object or sets the error; *existed tells whether it was there already.
std::shared_ptr<Object> CreateOrOpen(const Resolved& r, Kind kind, const Fresh* fresh, bool* existed) {
  *existed = false;
  const std::string key = r.file.string();
  Table& t = Objects();
  {
    std::lock_guard lock(t.mutex);
    auto it = t.named.find(key);
    if (it != t.named.end()) {
      if (auto object = it->second.lock()) {
        if (object->kind != kind) {
          Fail(win::kErrorInvalidHandle);
          return nullptr;
        }
        if (!MayOpen(object->header)) {
          Fail(win::kErrorAccessDenied);
          return nullptr;
        }
        *existed = true;
        return object;
      }
    }
  }

  std::error_code ec;
  fs::create_directories(r.file.parent_path(), ec);
  emu::FileLock directory(DirectoryLock(), true);
  int fd = ::open(r.file.c_str(), O_RDWR | O_CLOEXEC | (fresh ? O_CREAT : 0), 0666);
  if (fd < 0) {
    Fail(errno == ENOENT ? win::kErrorFileNotFound : win::kErrorAccessDenied);
    return nullptr;
  }
  // Nobody holds it when this exclusive probe succeeds: the file is what an
  // ended process left behind.
  const bool abandonedFile = OfdLock(fd, F_WRLCK);
  SharedHeader* header = nullptr;
  if (abandonedFile) {
    if (!fresh) {
      ::unlink(r.file.c_str());
      ::close(fd);
      Fail(win::kErrorFileNotFound);
      return nullptr;
    }
    if (kind == Kind::kSection && r.global && HostSetting(emu::kDenyGlobalObjectsSetting) == "1") {
      ::unlink(r.file.c_str());
      ::close(fd);
      Fail(win::kErrorAccessDenied);
      return nullptr;
    }
    if (!InitHeader(fd, *fresh, &header)) {
      ::unlink(r.file.c_str());
      ::close(fd);
      Fail(win::kErrorNotEnoughMemory);
      return nullptr;
    }
    OfdLock(fd, F_RDLCK);
  } else {
    OfdLock(fd, F_RDLCK);
    void* map = ::mmap(nullptr, kHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
      ::close(fd);
      Fail(win::kErrorInvalidHandle);
      return nullptr;
    }
    header = static_cast<SharedHeader*>(map);
    const bool valid = std::atomic_ref<std::uint32_t>(header->magic).load(std::memory_order_acquire) == kMagic;
    Long error = 0;
    if (!valid || header->kind != static_cast<std::uint32_t>(kind)) error = win::kErrorInvalidHandle;
    else if (!MayOpen(header)) error = win::kErrorAccessDenied;
    if (error) {
      ::munmap(map, kHeaderSize);
      ::close(fd);
      Fail(error);
      return nullptr;
    }
    *existed = true;
  }
  auto object = NewObject(fd, header, kind, r.file);
  std::lock_guard lock(t.mutex);
  t.named[key] = object;
  return object;
}

std::shared_ptr<Object> CreateUnnamed(const Fresh& fresh) {
  int fd = ::memfd_create("qb-kernel-object", MFD_CLOEXEC);
  SharedHeader* header = nullptr;
  if (fd < 0 || !InitHeader(fd, fresh, &header)) {
    if (fd >= 0) ::close(fd);
    Fail(win::kErrorNotEnoughMemory);
    return nullptr;
  }
  return NewObject(fd, header, fresh.kind, {});
}

// The shared part of the three create calls.
Handle Create(const char* name, const Fresh& fresh, DWord access) {
  Resolved r = Resolve(name);
  if (r.error) {
    Fail(r.error);
    return 0;
  }
  bool existed = false;
  std::shared_ptr<Object> object = r.named ? CreateOrOpen(r, fresh.kind, &fresh, &existed) : CreateUnnamed(fresh);
  if (!object) return 0;
  Handle h = AddHandle(object, access);
  Succeed(existed ? win::kErrorAlreadyExists : win::kErrorSuccess);
  return h;
}

Handle Open(const char* name, Kind kind, DWord access) {
  Resolved r = Resolve(name);
  if (r.error || !r.named) {
    Fail(r.error ? r.error : win::kErrorInvalidParameter);
    return 0;
  }
  bool existed = false;
  std::shared_ptr<Object> object = CreateOrOpen(r, kind, nullptr, &existed);
  if (!object) return 0;
  Handle h = AddHandle(object, access);
  Succeed();
  return h;
}

std::int64_t NowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec ToTimespec(std::int64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

DWord WaitMutex(Object& object, DWord milliseconds) {
  pthread_mutex_t* m = &object.header->mutex;
  int rc;
  if (milliseconds == 0) {
    rc = pthread_mutex_trylock(m);
  } else if (milliseconds == kInfinite) {
    rc = pthread_mutex_lock(m);
  } else {
    const timespec deadline = ToTimespec(NowNs() + static_cast<std::int64_t>(milliseconds) * 1000000);
    rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
  }
  switch (rc) {
    case 0:
      ++object.owned;
      Succeed();
      return kWaitObject0;
    case EOWNERDEAD:
      // The owner ended while holding it: the mutex is ours and usable again.
      pthread_mutex_consistent(m);
      ++object.owned;
      Succeed();
      return kWaitAbandoned;
    case EBUSY:
    case ETIMEDOUT:
      Succeed();
      return kWaitTimeout;
    default:
      Fail(win::kErrorInvalidHandle);
      return kWaitFailed;
  }
}

long Futex(std::uint32_t* word, int op, std::uint32_t value, const timespec* timeout) {
  return ::syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

DWord WaitEvent(Object& object, DWord milliseconds) {
  SharedHeader* h = object.header;
  std::atomic_ref<std::uint32_t> word(h->signaled);
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(milliseconds) * 1000000;
  while (true) {
    std::uint32_t value = word.load();
    if (value != 0) {
      if (h->manualReset) break;
      if (word.compare_exchange_strong(value, 0)) break;
      continue;
    }
    if (milliseconds == 0) return kWaitTimeout;
    timespec left{};
    const timespec* timeout = nullptr;
    if (milliseconds != kInfinite) {
      const std::int64_t remaining = deadline - NowNs();
      if (remaining <= 0) {
        Succeed();
        return kWaitTimeout;
      }
      left = ToTimespec(remaining);
      timeout = &left;
    }
    Futex(&h->signaled, FUTEX_WAIT, 0, timeout);
  }
  Succeed();
  return kWaitObject0;
}

}  // namespace

namespace emu {

std::string LogonSession() {
  const char* value = std::getenv(kLogonSessionVariable);
  if (value == nullptr || *value == '\0') return "1";
  for (const char* c = value; *c; ++c)
    if (*c < '0' || *c > '9') return "1";
  return value;
}

}  // namespace emu

bool InitializeSecurityDescriptor(SecurityDescriptor* descriptor, DWord revision) {
  if (descriptor == nullptr || revision != kSecurityDescriptorRevision) {
    Fail(win::kErrorInvalidParameter);
    return false;
  }
  *descriptor = SecurityDescriptor{};
  descriptor->revision = revision;
  return true;
}

bool SetSecurityDescriptorDacl(SecurityDescriptor* descriptor, bool daclPresent, const Acl* dacl,
                               bool daclDefaulted) {
  if (descriptor == nullptr || descriptor->revision != kSecurityDescriptorRevision) {
    Fail(win::kErrorInvalidParameter);
    return false;
  }
  descriptor->daclPresent = daclPresent;
  descriptor->dacl = daclPresent ? dacl : nullptr;
  descriptor->daclDefaulted = daclDefaulted;
  return true;
}

Handle CreateMutex(const SecurityAttributes* attributes, bool initialOwner, const char* name) {
  Fresh fresh{Kind::kMutex};
  fresh.openToEveryone = OpenToEveryone(attributes);
  Handle h = Create(name, fresh, rights::kMutexAllAccess);
  // Asking for ownership of a mutex that exists already is ignored.
  if (h == 0 || !initialOwner || GetLastError() == win::kErrorAlreadyExists) return h;
  HandleEntry entry;
  FindHandle(h, &entry);
  WaitMutex(*entry.object, kInfinite);
  return h;
}

Handle OpenMutex(DWord desiredAccess, bool, const char* name) { return Open(name, Kind::kMutex, desiredAccess); }

bool ReleaseMutex(Handle mutex) {
  HandleEntry entry;
  if (!FindHandle(mutex, &entry) || entry.object->kind != Kind::kMutex) {
    Fail(win::kErrorInvalidHandle);
    return false;
  }
  if (pthread_mutex_unlock(&entry.object->header->mutex) != 0) {
    Fail(win::kErrorNotOwner);
    return false;
  }
  --entry.object->owned;
  Succeed();
  return true;
}

Handle CreateEvent(const SecurityAttributes* attributes, bool manualReset, bool initialState,
                   const char* name) {
  Fresh fresh{Kind::kEvent};
  fresh.openToEveryone = OpenToEveryone(attributes);
  fresh.manualReset = manualReset;
  fresh.signaled = initialState;
  return Create(name, fresh, rights::kEventAllAccess);
}

Handle OpenEvent(DWord desiredAccess, bool, const char* name) { return Open(name, Kind::kEvent, desiredAccess); }

namespace {

bool ChangeEvent(Handle event, std::uint32_t value) {
  HandleEntry entry;
  if (!FindHandle(event, &entry) || entry.object->kind != Kind::kEvent) {
    Fail(win::kErrorInvalidHandle);
    return false;
  }
  if ((entry.access & rights::kEventModifyState) == 0) {
    Fail(win::kErrorAccessDenied);
    return false;
  }
  SharedHeader* h = entry.object->header;
  std::atomic_ref<std::uint32_t>(h->signaled).store(value);
  if (value) Futex(&h->signaled, FUTEX_WAKE, INT_MAX, nullptr);
  Succeed();
  return true;
}

}  // namespace

bool SetEvent(Handle event) { return ChangeEvent(event, 1); }
bool ResetEvent(Handle event) { return ChangeEvent(event, 0); }

DWord WaitForSingleObject(Handle object, DWord milliseconds) {
  HandleEntry entry;
  if (!FindHandle(object, &entry) || entry.object->kind == Kind::kSection) {
    Fail(win::kErrorInvalidHandle);
    return kWaitFailed;
  }
  if ((entry.access & rights::kSynchronize) == 0) {
    Fail(win::kErrorAccessDenied);
    return kWaitFailed;
  }
  return entry.object->kind == Kind::kMutex ? WaitMutex(*entry.object, milliseconds)
                                            : WaitEvent(*entry.object, milliseconds);
}

Handle CreateFileMapping(Handle file, const SecurityAttributes* attributes, DWord protect,
                         DWord maximumSizeHigh, DWord maximumSizeLow, const char* name) {
  const std::uint64_t size = (static_cast<std::uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (file != kInvalidHandleValue) {
    // Mappings of real files are not something the suite makes.
    Fail(win::kErrorInvalidHandle);
    return 0;
  }
  if (size == 0 || (protect != page::kReadWrite && protect != page::kReadOnly)) {
    Fail(win::kErrorInvalidParameter);
    return 0;
  }
  Fresh fresh{Kind::kSection};
  fresh.openToEveryone = OpenToEveryone(attributes);
  fresh.readOnly = protect == page::kReadOnly;
  fresh.sectionSize = size;
  return Create(name, fresh, rights::kFileMapAllAccess);
}

Handle OpenFileMapping(DWord desiredAccess, bool, const char* name) {
  return Open(name, Kind::kSection, desiredAccess);
}

void* MapViewOfFile(Handle mapping, DWord desiredAccess, DWord fileOffsetHigh, DWord fileOffsetLow,
                    std::size_t numberOfBytesToMap) {
  HandleEntry entry;
  if (!FindHandle(mapping, &entry) || entry.object->kind != Kind::kSection) {
    Fail(win::kErrorInvalidHandle);
    return nullptr;
  }
  const bool write = (desiredAccess & rights::kFileMapWrite) != 0;
  const bool read = write || (desiredAccess & (rights::kFileMapRead | rights::kFileMapCopy)) != 0;
  const SharedHeader* h = entry.object->header;
  if (!read || (desiredAccess & ~entry.access) != 0 || (write && h->readOnly)) {
    Fail(win::kErrorAccessDenied);
    return nullptr;
  }
  const std::uint64_t offset = (static_cast<std::uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
  if (offset % kGranularity != 0) {
    Fail(win::kErrorMappedAlignment);
    return nullptr;
  }
  const std::uint64_t size = h->sectionSize;
  std::uint64_t length = numberOfBytesToMap == 0 ? (offset < size ? size - offset : 0) : numberOfBytesToMap;
  if (length == 0 || offset + length > size) {
    Fail(win::kErrorAccessDenied);
    return nullptr;
  }
  // The view maps the file through an open file description of its own: the
  // one carrying the object's lock then goes with the last handle, and the
  // name with it, as on Windows.
  const std::string self = "/proc/self/fd/" + std::to_string(entry.object->fd);
  const int viewFd = ::open(self.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (viewFd < 0) {
    Fail(win::kErrorNotEnoughMemory);
    return nullptr;
  }
  void* view = ::mmap(nullptr, length, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, viewFd,
                      static_cast<off_t>(kHeaderSize + offset));
  ::close(viewFd);
  if (view == MAP_FAILED) {
    Fail(win::kErrorNotEnoughMemory);
    return nullptr;
  }
  Table& t = Objects();
  std::lock_guard lock(t.mutex);
  t.views[view] = {static_cast<std::size_t>(length)};
  Succeed();
  return view;
}

bool UnmapViewOfFile(const void* baseAddress) {
  void* base = nullptr;
  std::size_t length = 0;
  {
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    // Any address inside a view names that view, as on Windows.
    auto it = t.views.upper_bound(baseAddress);
    if (it != t.views.begin()) --it;
    const auto inside = [&](const void* start, std::size_t size) {
      std::less<const void*> before;
      return !before(baseAddress, start) && before(baseAddress, static_cast<const char*>(start) + size);
    };
    if (it == t.views.end() || !inside(it->first, it->second.length)) {
      Fail(win::kErrorInvalidAddress);
      return false;
    }
    base = const_cast<void*>(it->first);
    length = it->second.length;
    t.views.erase(it);
  }
  ::munmap(base, length);
  Succeed();
  return true;
}

bool CloseHandle(Handle object) {
  std::shared_ptr<Object> held;
  {
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    auto it = t.handles.find(object);
    if (it == t.handles.end()) {
      Fail(win::kErrorInvalidHandle);
      return false;
    }
    held = std::move(it->second.object);
    t.handles.erase(it);
    // A mutex a thread here still owns stays, as Windows keeps it for its
    // owner; it is abandoned when this process ends.
    if (held->kind == Kind::kMutex && held->owned > 0 && held.use_count() == 1) t.keptOwned.push_back(held);
  }
  Succeed();
  return true;  // the object goes, when this was its last hold, as `held` leaves
}

}  // namespace qb::platform
