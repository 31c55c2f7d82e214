#pragma once
// A small block of memory every process of the machine can see, whatever
// user it runs as and wherever that user is logged on, with a machine-wide
// mutex that guards it and a machine-wide manual-reset event a writer sets to
// wake a reader. The class keeps the names, handles and the view; the layout
// of the block belongs to the derived class.
//
// The block is looked for under "Global\<name>" first, then under the
// caller's logon; it is created machine-wide when the caller may, otherwise
// under the logon. Every read or write of the block goes between
// AcquireAccess and ReleaseAccess. No operation raises.
#include <cstdint>
#include <string>

#include "platform/kernel_objects.h"

namespace qb::utils {

class TMappedFile {
 public:
  // Names and creates or opens the mutex and the event. A derived class
  // then calls OpenMapAtCreate from its own constructor, as a virtual call
  // cannot reach it from here.
  TMappedFile(const std::string& AMapName, bool ACanCreate);
  virtual ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // True when this thread now owns the mutex, also when its last owner
  // ended without releasing it. False on a time-out or without a mutex.
  bool AcquireAccess(platform::DWord AMsToWait);
  void ReleaseAccess();

  bool Mapped() const { return FMapped; }
  platform::Handle EventHandle() const { return FEventHandle; }
  platform::Handle MapHandle() const { return FMapHandle; }
  const std::string& MapName() const { return FMapName; }
  const std::string& MutexName() const { return FMutexName; }
  const std::string& EventName() const { return FEventName; }

 protected:
  // The start of the shared block, or null; ACreated tells whether this call
  // created it. Once mapped, the same view is returned.
  void* MapMemory(bool ACanCreate, platform::DWord ASize, bool& ACreated);
  // Opens (or, when allowed, creates) the block; true when it is available.
  virtual bool OpenMap(bool ACanCreate) = 0;
  // The last step of construction: OpenMap's answer becomes Mapped.
  void OpenMapAtCreate(bool ACanCreate);

 private:
  bool FMapped = false;
  std::string FMapName;
  std::string FMutexName;
  std::string FEventName;
  platform::Handle FMapHandle = 0;
  platform::Handle FMutexHandle = 0;
  platform::Handle FEventHandle = 0;
  void* FSharedMemory = nullptr;
  // Every user and service may open the objects: a present but null list.
  platform::SecurityDescriptor FSecDesc;
  platform::SecurityAttributes FSecAttr;
  platform::SecurityAttributes* PSecAttr = &FSecAttr;
};

}  // namespace qb::utils
