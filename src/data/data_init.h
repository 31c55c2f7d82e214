#pragma once
// What the data initialisation asks of the lists above the data layer
// (cabinets, templates, namings, custom lists and favorites, convert jobs),
// what its runs report, and where the conversions note a store that failed.
#include <string>
#include <vector>

#include "data/item_type.h"

namespace qb::data {

// The lists above the data layer. The base does nothing: a program that
// links them installs their answers (SetDataInitLists) before it starts.
class TDataInitLists {
 public:
  virtual ~TDataInitLists() = default;
  // The start-up loads, in the order the initialisation calls them.
  virtual void LoadCabinets() {}
  virtual void LoadTemplates() {}
  virtual void LoadNamings() {}
  virtual void LoadCustomListsAndFavorites() {}
  virtual void LoadConvertJobs() {}
  // The old files of an area into the database (the common conversion step).
  virtual void ConvertCabinetsToDB(bool AShared) { (void)AShared; }
  virtual void ConvertTemplatesToDB(bool AShared) { (void)AShared; }
  virtual void ConvertNamingsToDB(bool AShared) { (void)AShared; }
  virtual void ConvertFavoritesToDB(bool AShared) { (void)AShared; }
  // The shared item's ID of that name (loaded lists); 0 when there is none.
  virtual int SharedCabinetID(const std::string& AName) {
    (void)AName;
    return 0;
  }
  virtual int SharedTemplateID(const std::string& AName) {
    (void)AName;
    return 0;
  }
  // Drops the lists, so the next use loads them again.
  virtual void FreeLists() {}
  // The lists load this kind (so its loads write its files when the data
  // goes to file storage); the data core writes the others itself.
  virtual bool HasList(TItemType AType) {
    (void)AType;
    return false;
  }
};

TDataInitLists& DataInitLists();
// Installs the answers (not owned); nullptr goes back to the base.
void SetDataInitLists(TDataInitLists* ALists);

// The areas of a conversion to file storage (ConvertToVer9's result bits).
inline constexpr int kLocalArea = 1;
inline constexpr int kSharedArea = 2;

// What the runs of the initialisation and the conversions did in this process.
struct TDataInitReport {
  // The initialisation: how often it ran to its end, and the letter and
  // reason of the step that failed last (0: none).
  int InitRuns = 0;
  char FailedStep = 0;
  std::string FailedReason;
  // The conversion to file storage: the areas it found without a marker,
  // those it converted (marker written), those another computer was
  // converting, and what failed.
  int Ver9Found = 0;
  int Ver9Converted = 0;
  int Ver9Busy = 0;
  std::vector<std::string> Ver9Failures;
  // The conversion to database storage.
  bool ConvertedLocalToDB = false;
  bool ConvertedSharedToDB = false;
  int OldGroupFolders = 0;
  int OldScanJobs = 0;
  int OldOCRJobs = 0;
  bool OldSettings = false;
  bool OldXLink = false;
  bool CopiedAdministrators = false;
  std::vector<std::string> ToDBFailures;
};

// A store of the area failed during a conversion to file storage (a file
// that could not be written). Outside such a run it is ignored.
void NoteStoreFailure(bool AShared, const std::string& AWhat);

}  // namespace qb::data
