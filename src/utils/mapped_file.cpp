#include "utils/mapped_file.h"

namespace qb::utils {

namespace pf = platform;

namespace {
constexpr pf::DWord kMapWaitMs = 500;
}

TMappedFile::TMappedFile(const std::string& AMapName, bool) {
  FSharedMemory = nullptr;
  // Both only fill in our own structure and cannot fail with these arguments.
  static_cast<void>(pf::InitializeSecurityDescriptor(&FSecDesc, pf::kSecurityDescriptorRevision));
  static_cast<void>(pf::SetSecurityDescriptorDacl(&FSecDesc, true, nullptr, false));
  FSecAttr.nLength = sizeof(FSecAttr);
  FSecAttr.lpSecurityDescriptor = &FSecDesc;
  FSecAttr.bInheritHandle = false;

  for (char c : AMapName)
    if (c != '\\') FMapName += c;
  FMutexName = "Global\\" + AMapName + "_Mutex";
  FEventName = "Global\\" + AMapName + "_Event";
  // An empty name would make the objects of every other empty-named block
  // the same: such a block stays without objects and unmapped.
  if (AMapName.empty()) return;
  FMutexHandle = pf::CreateMutex(PSecAttr, false, FMutexName.c_str());
  FEventHandle = pf::CreateEvent(PSecAttr, true, false, FEventName.c_str());
}

void TMappedFile::OpenMapAtCreate(bool ACanCreate) {
  bool answer = false;
  try {
    answer = OpenMap(ACanCreate);
  } catch (...) {
    answer = false;
  }
  // A mapping whose view failed stays mapped (with a null block), so later
  // calls do not open it a second time.
  FMapped = answer || FMapHandle != 0;
}

TMappedFile::~TMappedFile() {
  if (FSharedMemory) pf::UnmapViewOfFile(FSharedMemory);
  FSharedMemory = nullptr;
  if (FMapHandle) pf::CloseHandle(FMapHandle);
  if (FMutexHandle) pf::CloseHandle(FMutexHandle);
  if (FEventHandle) pf::CloseHandle(FEventHandle);
  FMapped = false;
}

bool TMappedFile::AcquireAccess(pf::DWord AMsToWait) {
  if (FMutexHandle == 0) return false;
  const pf::DWord result = pf::WaitForSingleObject(FMutexHandle, AMsToWait);
  return result == pf::kWaitObject0 || result == pf::kWaitAbandoned;
}

void TMappedFile::ReleaseAccess() {
  if (FMutexHandle) pf::ReleaseMutex(FMutexHandle);
}

void* TMappedFile::MapMemory(bool ACanCreate, pf::DWord ASize, bool& ACreated) {
  ACreated = false;
  if (FMapped) return FSharedMemory;
  if (FMapName.empty() || !AcquireAccess(kMapWaitMs)) return nullptr;
  void* result = nullptr;
  try {
    const std::string global = "Global\\" + FMapName;
    pf::Handle map = pf::OpenFileMapping(pf::rights::kFileMapAllAccess, false, global.c_str());
    if (map == 0) map = pf::OpenFileMapping(pf::rights::kFileMapAllAccess, false, FMapName.c_str());
    if (map == 0 && ACanCreate) {
      // Machine-wide creation needs a right ordinary users lack; the logon's
      // namespace is the fall-back.
      map = pf::CreateFileMapping(pf::kInvalidHandleValue, PSecAttr, pf::page::kReadWrite, 0, ASize, global.c_str());
      if (map == 0)
        map = pf::CreateFileMapping(pf::kInvalidHandleValue, PSecAttr, pf::page::kReadWrite, 0, ASize,
                                    FMapName.c_str());
      ACreated = map != 0;
    }
    if (map != 0) {
      FMapHandle = map;
      FSharedMemory = pf::MapViewOfFile(map, pf::rights::kFileMapAllAccess, 0, 0, ASize);
      FMapped = true;
      result = FSharedMemory;
    }
  } catch (...) {
    result = nullptr;
  }
  ReleaseAccess();
  return result;
}

}  // namespace qb::utils
