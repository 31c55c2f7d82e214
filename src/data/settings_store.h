#pragma once
// The process's settings: one record of each settings kind, moved between
// memory, the settings files and the settings databases, with the current
// user's groups laid over the user's own settings.
#include <string>
#include <vector>

#include "data/com_data.h"
#include "data/item_type.h"
#include "data/settings_records.h"

namespace qb::data {

using TGroupIDArray = std::vector<int>;

// The groups of the current Windows user (filled when the users list loads)
// and the last of them; empty and 0 until then.
TGroupIDArray& CurrentGroupIDs();
int& CurrentGroupID();

class TSettings {
 public:
  TSettings();  // CreateEx

  TCOMData& COMData() { return FCOMData; }
  TPOLData& POLData() { return FPOLData; }
  THUBData& HUBData() { return FHUBData; }
  TSAOData& SAOData() { return FSAOData; }
  TCVTData& CVTData() { return FCVTData; }
  TADMData& ADMData() { return FADMData; }

  void LoadAllUserSettings(bool ADoCnCheck);
  void LoadSettings(TItemType AType);
  void SaveSettings(TItemType AType);
  void LoadSettingsFromFile(TItemType AType, bool ATryDB);
  void SaveSettingsToFile(TItemType AType, const std::string& AText);
  std::string GetSettingsFileName(TItemType AType);

  std::string GetCOMDataText(int AGroupID);
  void ResetCOMData(bool AResetGroupItems, TCOMData& ACOMData, const TCOMData* ASrcCOMData);
  void SyncCOMData(int AGroupID);
  std::string GetPOLDataText();
  void SyncPOLData(const TGroupIDArray& AGroupIDs);
  void LoadGroupCOMData(int AGroupID, TCOMData* ACOMData);
  void SaveGroupCOMData(int AGroupID);
  void LoadGroupPOLData(int AGroupID);
  void SaveGroupPOLData(int AGroupID);

 private:
  // The kind's own writer on its record (the plain text, not the group-aware one).
  std::string RecordText(TItemType AType);
  void ReadRecord(TItemType AType, const std::string& AText);

  TCOMData FCOMData;
  TPOLData FPOLData;
  THUBData FHUBData;
  TSAOData FSAOData;
  TCVTData FCVTData;
  TADMData FADMData;
  std::string FCOMDataLocalText;
  std::string FPOLDataLocalText;
};

TSettings& Settings();
TCOMData& COMData();
THUBData& HUBData();
TPOLData& POLData();

}  // namespace qb::data
