/*
 * Gives the data initialisation one object through which it loads, converts and frees the
 * organisation lists without knowing their types. InstallDataInitLists hands that object over;
 * from then on each call is passed on to the process-wide list concerned, or to its reload or free
 * function. The object keeps no state of its own, so whatever a call changes is in those lists.
 */
#include "organise/data_init_lists.h"

#include "data/data_core.h"
#include "data/data_init.h"
#include "organise/cabinets.h"
#include "organise/convert_jobs.h"
#include "organise/custom_lists.h"
#include "organise/favorites.h"
#include "organise/naming.h"
#include "organise/templates.h"

namespace qb::organise {

namespace {

class TOrganiseLists : public data::TDataInitLists {
 public:
  void LoadCabinets() override { Cabinets().LoadCabinets(); }
  void LoadTemplates() override { ReloadTemplates(); }
  void LoadNamings() override { Namings().LoadNamings(); }
  void LoadConvertJobs() override { ConvertJobs().LoadConvertJobs(false); }
  void LoadCustomListsAndFavorites() override {
    ReloadCustomLists();
    ReloadFavorites();
  }
  void ConvertCabinetsToDB(bool AShared) override { Cabinets().ConvertToDB(AShared); }
  void ConvertTemplatesToDB(bool AShared) override { Templates().ConvertToDB(AShared); }
  void ConvertFavoritesToDB(bool AShared) override { Favorites().ConvertToDB(AShared); }
  void ConvertNamingsToDB(bool AShared) override { Namings().ConvertToDB(AShared); }
  int SharedCabinetID(const std::string& AName) override { return Cabinets().GetSharedItemID(AName); }
  int SharedTemplateID(const std::string& AName) override { return Templates().GetSharedItemID(AName); }
  // Convert jobs of database storage live in the jobs file, not among the
  // items: any item rows of that kind are the data core's to bring forward.
  bool HasList(data::TItemType AType) override {
    return AType == data::itCabinet || AType == data::itTemplate || AType == data::itCustomList ||
           AType == data::itFavorite || AType == data::itNaming;
  }
  void FreeLists() override {
    FreeCabinets();
    FreeTemplates();
    FreeCustomLists();
    FreeFavorites();
    FreeNamings();
    FreeConvertJobs();
  }
};

}  // namespace

void InstallDataInitLists() {
  // Static because only its address is handed over: the object must outlive this call. Calling
  // again hands over the same object.
  static TOrganiseLists lists;
  data::SetDataInitLists(&lists);
}

}  // namespace qb::organise
