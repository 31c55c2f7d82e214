// A thin layer over the engine's default file system: each main database
// file it opens is also opened through the platform, with the access and
// sharing Windows' SQLite asks for, and held until the engine closes it.
#include "data/sqlite_file_sharing.h"

#ifndef _WIN32
#include <sqlite3.h>

#include <cstddef>
#include <mutex>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"
#endif

namespace qb::data {

#ifndef _WIN32
namespace {

namespace pf = qb::platform;

// SQLite keeps the address passed to sqlite3_vfs_register rather than a copy, so this object needs
// static storage.
sqlite3_vfs g_vfs;
sqlite3_vfs* g_real = nullptr;

// SQLite allocates this block and hands it back as a sqlite3_file*, so base must stay the first
// member for the casts to hold.
struct HeldFile {
  sqlite3_file base;
  pf::HFile held;
  // The engine's own file follows, g_real->szOsFile bytes.
};

// Finds the engine's file just past HeldFile. If sizeof(HeldFile) were 16 and g_real->szOsFile
// 120, SQLite would allocate 136 bytes and the engine's part would begin at byte 16.
sqlite3_file* Real(sqlite3_file* AFile) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(AFile) + sizeof(HeldFile));
}

// The platform handle is released even when the engine's close reports an error, and that error is
// what the caller gets.
int Close(sqlite3_file* f) {
  sqlite3_file* real = Real(f);
  const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  auto* held = reinterpret_cast<HeldFile*>(f);
  if (held->held != pf::kInvalidFileHandle) pf::CloseFileHandle(held->held);
  held->held = pf::kInvalidFileHandle;
  return rc;
}
// This and the forwarders below pass Real(f), never f, because the engine's methods cast their
// argument to their own structure.
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); }
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckReservedLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int FileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int i, int sz, int e, void volatile** p) {
  return Real(f)->pMethods->xShmMap(Real(f), i, sz, e, p);
}
int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

// One table serves every file opened here; it is filled before the VFS is registered.
sqlite3_io_methods g_methods;

int Open(sqlite3_vfs*, const char* AName, sqlite3_file* AFile, int AFlags, int* AOutFlags) {
  auto* held = reinterpret_cast<HeldFile*>(AFile);
  // SQLite calls xClose whenever pMethods is set, even after a failed open. Leaving it null until
  // the end keeps Close away from a half-opened file.
  held->base.pMethods = nullptr;
  held->held = pf::kInvalidFileHandle;
  sqlite3_file* real = Real(AFile);
  const int rc = g_real->xOpen(g_real, AName, real, AFlags, AOutFlags);
  if (rc != SQLITE_OK) return rc;
  // Journals and WAL files come without the main database flag, and temporary files may have no
  // name, so neither gets a second handle.
  if ((AFlags & SQLITE_OPEN_MAIN_DB) != 0 && AName) {
    const bool write = (AFlags & SQLITE_OPEN_READWRITE) != 0;
    // The engine's open has already created the file if asked to, so kOpenExisting is enough. A
    // read-only open asks for read access alone.
    held->held = pf::CreateFile(pf::WindowsFileName(AName), pf::access::kGenericRead | (write ? pf::access::kGenericWrite : 0),
                                pf::share::kRead | pf::share::kWrite, pf::disposition::kOpenExisting);
    // Another open refuses writers or readers: Windows refuses the engine.
    if (held->held == pf::kInvalidFileHandle &&
        pf::GetLastError() == static_cast<pf::DWord>(pf::win::kErrorSharingViolation)) {
      // base.pMethods is still null, so SQLite will not call Close for this file; the engine's
      // part must be closed here. Any other failure lets the open succeed without a held handle.
      if (real->pMethods) real->pMethods->xClose(real);
      return SQLITE_CANTOPEN;
    }
  }
  if (real->pMethods) {
    // SQLite checks iVersion before using the shared-memory methods (2) and Fetch/Unfetch (3), so
    // the engine's own number is passed on.
    g_methods.iVersion = real->pMethods->iVersion;
    held->base.pMethods = &g_methods;
  }
  return SQLITE_OK;
}

// The forwarders pass g_real instead of the VFS they were called with, since the engine's
// functions expect their own object.
int Delete(sqlite3_vfs*, const char* n, int s) { return g_real->xDelete(g_real, n, s); }
int Access(sqlite3_vfs*, const char* n, int f, int* r) { return g_real->xAccess(g_real, n, f, r); }
int FullPathname(sqlite3_vfs*, const char* n, int sz, char* out) { return g_real->xFullPathname(g_real, n, sz, out); }
void* DlOpen(sqlite3_vfs*, const char* n) { return g_real->xDlOpen(g_real, n); }
void DlError(sqlite3_vfs*, int n, char* m) { g_real->xDlError(g_real, n, m); }
void (*DlSym(sqlite3_vfs*, void* h, const char* s))(void) { return g_real->xDlSym(g_real, h, s); }
void DlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int SleepFor(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int CurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int GetLastError(sqlite3_vfs*, int n, char* m) { return g_real->xGetLastError(g_real, n, m); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

}  // namespace

void HoldDatabaseFilesAsWindows() {
  // A second run would find g_vfs as the default and make g_real point to it, so each forwarder
  // would call itself without end.
  static std::once_flag once;
  std::call_once(once, [] {
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real) return;
    g_methods = sqlite3_io_methods{3,     Close, Read,     Write,      Truncate, Sync,
                                   FileSize, Lock,  Unlock,   CheckReservedLock, FileControl, SectorSize,
                                   DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};
    g_vfs = sqlite3_vfs{};
    // Version 2 adds xCurrentTimeInt64 and leaves out the system-call methods of version 3.
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(HeldFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "qb-windows-sharing";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = SleepFor;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 1 makes this the default VFS, so connections opened afterwards without naming one use
    // it; those already open keep theirs.
    sqlite3_vfs_register(&g_vfs, 1);
  });
}

#else

void HoldDatabaseFilesAsWindows() {}

#endif

}  // namespace qb::data
