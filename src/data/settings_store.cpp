/*
 * Holds one process-wide set of settings records and moves them between memory, .ini files and the
 * application or user database. A load takes a kind's text from the file in file-store mode and
 * from the database otherwise, parses it into the record, and for the common settings and the
 * policy then lays the groups' values over it. The user's own texts of those two kinds stay beside
 * the records, so a save can put back what a group replaced. The overlay works from the current
 * group ids, which therefore have to be filled before a load.
 */
#include "data/settings_store.h"

#include <memory>
#include <mutex>
#include <set>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/data_utils.h"
#include "data/item_file_check.h"
#include "data/user_db.h"
#include "data/write_failures.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"
#include "suite/log_files.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/string_list.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::data {

namespace {

struct StoreState {
  std::unique_ptr<TSettings> settings;
  TGroupIDArray groupIDs;
  int groupID = 0;
};

// The first call also registers the reset. A host reset destroys the settings object and empties
// the group ids, so a reference taken from Settings() or COMData() must not be held across one.
StoreState& Store() {
  static StoreState state;
  static std::once_flag registered;
  std::call_once(registered, [] { platform::OnHostReset([] { Store() = StoreState{}; }); });
  return state;
}

// Only the administration record goes to the application database; the other kinds go to the
// user's.
TCustomDB& SettingsDB(TItemType AType) {
  if (AType == itADMData) return AppDB(true);
  return UserDB();
}

// Every Deny flag set in the group's policy becomes set in the effective one;
// the texts carry the flags, so no field list is repeated here.
void MergeDenyFlags(TPOLData& AEffective, const TPOLData& AGroup) {
  TDataUtils& du = DataUtils();
  utils::TStringList effective;
  utils::TStringList group;
  effective.SetText(du.POLDataToText(AEffective));
  group.SetText(du.POLDataToText(AGroup));
  for (int i = 0; i < effective.Count(); ++i) {
    const std::string name = effective.Name(i);
    // Flags are only ever raised: with DenyEmail 0 in the effective policy and 1 in the group's
    // the result is 1, and a group's 0 leaves an effective 1 alone.
    if (name.rfind("Deny", 0) == 0 && group.Value(name) == "1") effective.SetValue(name, "1");
  }
  du.TextToPOLData(effective.Text(), AEffective);
}

// A file that stays unreadable costs about 2.5 seconds: five tries with a 500 ms pause after each.
constexpr int kFileLoadTries = 5;
constexpr platform::DWord kFileLoadPauseMs = 500;

}  // namespace

TGroupIDArray& CurrentGroupIDs() { return Store().groupIDs; }
int& CurrentGroupID() { return Store().groupID; }

TSettings& Settings() {
  StoreState& s = Store();
  if (!s.settings) s.settings = std::make_unique<TSettings>();
  return *s.settings;
}
TCOMData& COMData() { return Settings().COMData(); }
THUBData& HUBData() { return Settings().HUBData(); }
TPOLData& POLData() { return Settings().POLData(); }

TSettings::TSettings() {
  // The store answers through the data core; with it in place the database
  // layer's hooks (a repaired user database) reach it as well.
  DataCore();
  TDataUtils& du = DataUtils();
  // Parsing an empty text puts a record at its reader's defaults, so the records are usable before
  // anything is loaded.
  du.TextToPOLData("", FPOLData);
  du.TextToCOMData("", FCOMData);
  du.TextToHUBData("", FHUBData);
  du.TextToSAOData("", FSAOData);
  du.TextToCVTData("", FCVTData);
  du.TextToADMData("", FADMData);
  const std::string dir = suite::GetSettingsDir();
  if (!utils::DirExists(dir)) utils::ForceDirectories(dir);
}

std::string TSettings::RecordText(TItemType AType) {
  TDataUtils& du = DataUtils();
  switch (AType) {
    case itCOMData: return du.COMDataToText(FCOMData);
    case itPOLData: return du.POLDataToText(FPOLData);
    case itHUBData: return du.HUBDataToText(FHUBData);
    case itSAOData: return du.SAODataToText(FSAOData);
    case itCVTData: return du.CVTDataToText(FCVTData);
    case itADMData: return du.ADMDataToText(FADMData);
    default: return {};
  }
}

// Parses straight into the record: no group overlay is applied, and the kept local texts stay as
// they were.
void TSettings::ReadRecord(TItemType AType, const std::string& AText) {
  TDataUtils& du = DataUtils();
  switch (AType) {
    case itCOMData: du.TextToCOMData(AText, FCOMData); break;
    case itPOLData: du.TextToPOLData(AText, FPOLData); break;
    case itHUBData: du.TextToHUBData(AText, FHUBData); break;
    case itSAOData: du.TextToSAOData(AText, FSAOData); break;
    case itCVTData: du.TextToCVTData(AText, FCVTData); break;
    case itADMData: du.TextToADMData(AText, FADMData); break;
    default: break;
  }
}

// Asking for the name also creates the folder when it does not exist. An empty result means this
// process has no file for the kind, and callers test for that before they read or write.
std::string TSettings::GetSettingsFileName(TItemType AType) {
  std::string folder = AType == itADMData ? DataCore().SharedDirSettings() : suite::GetSettingsDir();
  if (!folder.empty() && !utils::DirExists(folder)) utils::ForceDirectories(folder);
  if (suite::IsQuillboxAdminApp() && AType != itADMData) return {};
  // Without a shared folder the administration file would land at the root of
  // the current drive; it is not written there.
  if (folder.empty()) return {};
  return utils::AddBackslash(folder) + std::string(ItemTypeName(AType)) + ".ini";
}

void KeepDamagedSettingsFile(const std::string& AFileName) {
  static std::mutex lock;
  static std::set<std::string> kept;
  std::lock_guard<std::mutex> guard(lock);
  // The set remembers names for the life of the process, so a file that is loaded repeatedly is
  // copied and logged once.
  if (!kept.insert(platform::NativeFileName(AFileName)).second) return;
  const std::string copy = utils::KeepDamagedCopy(AFileName);
  suite::MyLogFile().DefaultLogWrite("Settings file " + AFileName +
                                     " holds bytes that are not text; it reads as the defaults" +
                                     (copy.empty() ? std::string(" (no copy could be kept)")
                                                   : "; the old file is kept as " + copy));
}

void TSettings::LoadSettings(TItemType AType) {
  const std::string fileName = GetSettingsFileName(AType);
  std::string text;
  if (FileStoreMode()) {
    // An unreadable file counts as empty text, which reads as the defaults.
    if (!fileName.empty() && !utils::LoadTextFile(fileName, text)) text.clear();
    if (!fileName.empty() && utils::HasBinaryBytes(text)) {
      KeepDamagedSettingsFile(fileName);
      text.clear();
    }
  } else {
    text = SettingsDB(AType).GetSettingsRecord(AType, 0).Text;
  }
  switch (AType) {
    case itCOMData:
      // Kept because the overlay below may replace fields of the record; GetCOMDataText takes the
      // user's own values from this text again.
      FCOMDataLocalText = text;
      DataUtils().TextToCOMData(text, FCOMData);
      // Force flags found in the user's own text are dropped here, since only a group may set
      // them.
      ResetCOMData(true, FCOMData, nullptr);
      SyncCOMData(CurrentGroupID());
      break;
    case itPOLData:
      FPOLDataLocalText = text;
      // Only the groups' policies apply, never the user's own text.
      DataUtils().TextToPOLData("", FPOLData);
      SyncPOLData(CurrentGroupIDs());
      break;
    case itHUBData:
    case itSAOData:
    case itCVTData:
    case itADMData:
      ReadRecord(AType, text);
      break;
    default:
      break;
  }
  // A settings file that does not exist yet is created from the record in memory; the empty text
  // asks for that.
  if (!fileName.empty() && !utils::FileExists(fileName)) SaveSettingsToFile(AType, "");
}

void TSettings::SaveSettings(TItemType AType) {
  std::string text;
  // These two kinds can hold group values in memory, so their texts come from the group-aware
  // writers.
  if (AType == itCOMData) text = GetCOMDataText(CurrentGroupID());
  else if (AType == itPOLData) text = GetPOLDataText();
  else text = RecordText(AType);
  // The file is written in both modes; with a database it is a second copy.
  if (!FileStoreMode()) SettingsDB(AType).AddUpdateSettingsRecordEx(0, AType, text, "");
  SaveSettingsToFile(AType, text);
}

void TSettings::SaveSettingsToFile(TItemType AType, const std::string& AText) {
  const std::string text = AText.empty() ? RecordText(AType) : AText;
  const std::string fileName = GetSettingsFileName(AType);
  if (!fileName.empty() && !utils::SaveTextFile(fileName, text)) {
    // The error code is fetched first, because the calls that follow could replace it.
    const platform::DWord code = platform::GetLastError();
    NoteStoreFailure(AType == itADMData, "cannot write " + fileName);
    NoteWriteFailure("cannot write " + fileName, code);
  }
}

void TSettings::LoadSettingsFromFile(TItemType AType, bool ATryDB) {
  const std::string fileName = GetSettingsFileName(AType);
  if (!fileName.empty() && utils::FileExists(fileName)) {
    std::string text;
    for (int attempt = 1; attempt <= kFileLoadTries; ++attempt) {
      if (utils::LoadTextFile(fileName, text)) break;
      text.clear();
      platform::Sleep(kFileLoadPauseMs);
    }
    if (utils::HasBinaryBytes(text)) {
      KeepDamagedSettingsFile(fileName);
      text.clear();
    }
    ReadRecord(AType, text);
  } else if (ATryDB) {
    LoadSettings(AType);
  }
}

void TSettings::LoadAllUserSettings(bool ADoCnCheck) {
  const bool database = !FileStoreMode();
  bool keptOpen = false;
  if (database && ADoCnCheck) {
    // The previous keep-open state is remembered and restored at the end, so five loads share one
    // connection without changing the setting for others.
    keptOpen = UserDB().KeepConnection();
    UserDB().SetKeepConnection(true);
  }
  // Names the load that was running when an error came: 'A' is the policy, 'C' the main window's
  // record. The kinds after it are not loaded.
  char step = 'A';
  try {
    LoadSettings(itPOLData);
    step = 'B';
    LoadSettings(itCOMData);
    step = 'C';
    LoadSettings(itHUBData);
    step = 'D';
    LoadSettings(itSAOData);
    step = 'E';
    LoadSettings(itCVTData);
    step = 'F';
  } catch (...) {
    if (suite::IsQuillboxApp())
      utils::ShowMessageBox(std::string("Error in LoadAllUserSettings: Line ") + step, "Error", 0);
  }
  if (database && ADoCnCheck) {
    // Switching keep-open off also closes the idle connection.
    UserDB().SetKeepConnection(keptOpen);
  }
}

// For each field marked as forced in the target, the source's value is taken. The flags are
// cleared afterwards, because they decide what is copied.
void TSettings::ResetCOMData(bool AResetGroupItems, TCOMData& ACOMData, const TCOMData* ASrcCOMData) {
  if (ASrcCOMData) {
    if (ACOMData.ForceSeparatorsPath) {
      ACOMData.SeparatorsPath = ASrcCOMData->SeparatorsPath;
      ACOMData.SeparatorsUsePath = ASrcCOMData->SeparatorsUsePath;
    }
    if (ACOMData.ForceIndexNetworkRootPath) ACOMData.IndexNetworkRootPath = ASrcCOMData->IndexNetworkRootPath;
    if (ACOMData.ForceStartupMode) ACOMData.StartupMode = ASrcCOMData->StartupMode;
    if (ACOMData.ForceRecyclePath) ACOMData.RecyclePath = ASrcCOMData->RecyclePath;
    if (ACOMData.ForceIndexExcludes) ACOMData.IndexExcludes = ASrcCOMData->IndexExcludes;
  }
  if (AResetGroupItems) {
    ACOMData.EnableAllForAdmin = false;
    ACOMData.ForceSeparatorsPath = false;
    ACOMData.ForceIndexNetworkRootPath = false;
    ACOMData.ForceIndexExcludes = false;
    ACOMData.ForceStartupMode = false;
    ACOMData.ForceRecyclePath = false;
  }
}

// Lays the group's forced values over the common settings. A user without data of their own
// receives the group's whole record, which is saved at once.
void TSettings::SyncCOMData(int AGroupID) {
  if (AGroupID < 1 || DataCore().SharedDisabled()) return;
  TCOMData group;
  DataUtils().TextToCOMData("", group);
  LoadGroupCOMData(AGroupID, &group);
  if (!group.HasData) return;
  if (group.EnableAllForAdmin && DataCore().IsAdministrator()) return;
  if (FCOMData.HasData) {
    // A blank path in the group is not forced, so it cannot wipe the user's own; the startup mode
    // and recycle path are forced without such a test.
    FCOMData.ForceSeparatorsPath = !utils::Trim(group.SeparatorsPath).empty() && group.ForceSeparatorsPath;
    FCOMData.ForceIndexNetworkRootPath =
        !utils::Trim(group.IndexNetworkRootPath).empty() && group.ForceIndexNetworkRootPath;
    FCOMData.ForceIndexExcludes = !utils::Trim(group.IndexExcludes).empty() && group.ForceIndexExcludes;
    FCOMData.ForceStartupMode = group.ForceStartupMode;
    FCOMData.ForceRecyclePath = group.ForceRecyclePath;
    ResetCOMData(false, FCOMData, &group);
  } else {
    DataUtils().TextToCOMData(DataUtils().COMDataToText(group), FCOMData);
    SaveSettings(itCOMData);
  }
}

std::string TSettings::GetCOMDataText(int AGroupID) {
  TDataUtils& du = DataUtils();
  if (AGroupID < 1 || DataCore().SharedDisabled()) return du.COMDataToText(FCOMData);
  TCOMData local;
  du.TextToCOMData(FCOMDataLocalText, local);
  TCOMData copy;
  du.TextToCOMData(du.COMDataToText(FCOMData), copy);
  // Puts the user's own values back where the group forces its own. If the group forces G:\Bin as
  // the recycle path and the user had C:\Bin, the saved text holds C:\Bin and no force flags.
  ResetCOMData(true, copy, &local);
  return du.COMDataToText(copy);
}

std::string TSettings::GetPOLDataText() {
  TDataUtils& du = DataUtils();
  if (DataCore().SharedDisabled()) return du.POLDataToText(FPOLData);
  // The user's own policy is written, not the merged one, so flags denied by a group do not end up
  // in the user's stored text.
  TPOLData local;
  du.TextToPOLData(FPOLDataLocalText, local);
  return du.POLDataToText(local);
}

void TSettings::SyncPOLData(const TGroupIDArray& AGroupIDs) {
  if (AGroupIDs.empty() || DataCore().SharedDisabled()) return;
  TDataUtils& du = DataUtils();
  TPOLData effective;
  du.TextToPOLData("", effective);
  for (int id : AGroupIDs) {
    TCOMData group;
    du.TextToCOMData("", group);
    LoadGroupCOMData(id, &group);
    const bool contributes = group.HasData && !(group.EnableAllForAdmin && DataCore().IsAdministrator());
    if (contributes) {
      // FPOLData serves as scratch space here: the group's policy is read into it, merged, and
      // then replaced by the accumulated result.
      LoadGroupPOLData(id);
      MergeDenyFlags(effective, FPOLData);
    }
    FPOLData = effective;
  }
}

// Without a target the group's text goes into the process's own record. If the group is not found
// the target stays unchanged, which is why callers set it to defaults first.
void TSettings::LoadGroupCOMData(int AGroupID, TCOMData* ACOMData) {
  if (AGroupID < 1 || DataCore().SharedDisabled()) return;
  TGroupTexts texts;
  if (!GroupsLink().GetGroup(AGroupID, texts)) return;
  DataUtils().TextToCOMData(texts.COMDataText, ACOMData ? *ACOMData : FCOMData);
}

void TSettings::LoadGroupPOLData(int AGroupID) {
  if (AGroupID < 1) return;
  TGroupTexts texts;
  if (!GroupsLink().GetGroup(AGroupID, texts)) return;
  DataUtils().TextToPOLData(texts.POLDataText, FPOLData);
}

void TSettings::SaveGroupCOMData(int AGroupID) {
  if (AGroupID < 1) return;
  TGroupTexts texts;
  // Both texts are fetched before one is replaced, so the group's policy text is stored back
  // unchanged.
  if (!GroupsLink().GetGroup(AGroupID, texts)) return;
  texts.COMDataText = DataUtils().COMDataToText(FCOMData);
  GroupsLink().StoreGroup(AGroupID, texts);
}

void TSettings::SaveGroupPOLData(int AGroupID) {
  if (AGroupID < 1) return;
  TGroupTexts texts;
  if (!GroupsLink().GetGroup(AGroupID, texts)) return;
  texts.POLDataText = DataUtils().POLDataToText(FPOLData);
  GroupsLink().StoreGroup(AGroupID, texts);
}

}  // namespace qb::data
