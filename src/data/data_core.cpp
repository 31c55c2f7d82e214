#include "data/data_core.h"

#include <mutex>

#include "platform/host.h"

namespace qb::data {

namespace {

struct State {
  std::unique_ptr<TDataCore> core;
  TGroupsLink defaultGroups;
  TGroupsLink* groups = nullptr;
  bool fileStoreMode = false;
};

State& Current() {
  static State state;
  static std::once_flag registered;
  std::call_once(registered, [] {
    platform::OnHostReset([] {
      State& s = Current();
      if (s.core) SetDataCoreLink(nullptr);
      s.core.reset();
      s.groups = nullptr;
      s.fileStoreMode = false;
    });
  });
  return state;
}

}  // namespace

TDataCore::TDataCore()
    : FQuillbox(std::make_unique<TAppCore>(TAppType::appQuillbox)),
      FMorphant(std::make_unique<TAppCore>(TAppType::appMorphant)) {}

bool TDataCore::IsVer9() {
  return VersionMajor(FQuillbox->GetVersion()) >= 9 || VersionMajor(FMorphant->GetVersion()) >= 9;
}

TAppCore& TDataCore::App(TAppType AAppType) {
  return AAppType == TAppType::appMorphant ? *FMorphant : *FQuillbox;
}

TDataCore& DataCore() {
  State& s = Current();
  if (!s.core) {
    s.core = std::make_unique<TDataCore>();
    SetDataCoreLink(s.core.get());
  }
  return *s.core;
}

TGroupsLink& GroupsLink() {
  State& s = Current();
  return s.groups ? *s.groups : s.defaultGroups;
}

void SetGroupsLink(TGroupsLink* ALink) { Current().groups = ALink; }

bool FileStoreMode() { return Current().fileStoreMode; }
void SetFileStoreMode(bool AOn) { Current().fileStoreMode = AOn; }

void InitDataCoreUnit() { SetFileStoreMode(DataCore().IsVer9()); }

}  // namespace qb::data
