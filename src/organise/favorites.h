#pragma once
// Favorites: named places in the cabinets (a cabinet, a drawer or a folder,
// with an optional second place for a split view). A data-item list of kind
// itFavorite that also reads and writes the XML favorites file of an earlier
// version.
#include <mutex>
#include <string>
#include <string_view>

#include "data/data_items.h"
#include "data/item_records.h"

namespace qb::organise {

class TCabinets;

class TFavorite : public data::TDataItemOf<data::TRecFavorite> {
 public:
  using TDataItemOf::TDataItemOf;
  // The favorite's cabinet is listed and hidden (StatusID 1).
  bool HasHiddenCabinet(const TCabinets& ACabinets) const;
};

class TFavorites : public data::TDataItems {
 public:
  explicit TFavorites(bool ASkipLoad = false);  // CreateEx

  const std::string& RootDir() const { return FRootDir; }
  void SetRootDir(const std::string& ADir) { FRootDir = ADir; }
  int UserCount() const;

  void LoadFavorites();
  TFavorite* AddFavorite(const data::TRecFavorite& AData, bool AShared);
  void AddUpdateFavorite(TFavorite* AItem);
  void DeleteFavorite(std::string_view AName);
  bool ShareFavorite(TFavorite* AItem);
  // Renames the favorite and its entry; nothing is stored. False when the
  // old name is not listed.
  bool RenameFavorite(std::string_view AOldName, const std::string& ANewName);
  int GetFavoriteIndex(std::string_view AName) const;
  TFavorite* GetFavorite(std::string_view AName) const;
  TFavorite* Get_Favorite(int AIndex) const;

  // The XML favorites file of an earlier version.
  void LoadFromXML(const std::string& AFileName);
  // No favorites at all: the file is deleted instead.
  void SaveToXML(const std::string& AFileName);
  void SaveFavorites(bool AShared);
  std::string GetFavoritesFileName(bool AShared) const;
  // The area's "Favorites.xml" into the current storage; nothing when the
  // area holds favorites already.
  void ConvertToDB(bool AShared);

 private:
  bool IsSharedFile(const std::string& AFileName) const;

  std::recursive_mutex FLock;
  int FInitCount = 0;
  std::string FRootDir;
};

// The process's favorites, made and loaded on first use; dropped by a host reset.
TFavorites& Favorites();
// Loads the list again, or makes it (which loads it) on first use.
void ReloadFavorites();
void FreeFavorites();

}  // namespace qb::organise
