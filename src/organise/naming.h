#pragma once
// Naming rules: stored expressions that build a file or folder name from
// fields («ORIGINAL Name», «USER», «COMPUTER», «FOLDER ...», «DATE ...»,
// «INC n», «BARCODE», «ZONE», «TEXT») and an automatic number. The suite
// offers the rules that fit a file or folder as name suggestions, and convert
// jobs name their outputs through them. The process keeps one list, Namings().
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/data_items.h"
#include "data/item_records.h"
#include "platform/datetime.h"
#include "utils/string_list.h"

namespace qb::organise {

using data::TRecNaming;
using platform::TDateTime;

class TCabinet;

enum TNamingContext { ncFile = 0, ncFolder = 1, ncBoth = 2 };

bool IsFileContext(int AContextID);
bool IsFolderContext(int AContextID);
// "File", "Folder", "Both"; empty for other values.
std::string AppliesToStr(int AContextID);
// 1 "1, 2" .. 6 "000001, 000002"; other values "None", or "Default" when asked.
std::string IncrementText(int AIncrementID, bool ADefaultText = false);
// 1 to 6 for those texts, 0 for any other.
int IncrementFromText(std::string_view AText);

// The document reader's answer for a field: 0 bar code, 1 zone, 2 text.
using TOnNamingGetFieldValue = std::function<void(int AFieldType, const std::string& AParams, std::string& AValue)>;

// Whether numbering fills gaps (1, 3 → 2) instead of counting on from the
// highest number; process-wide, off at start.
bool NamingFillGaps();
void SetNamingFillGaps(bool AOn);

class TNaming : public data::TDataItemOf<TRecNaming> {
 public:
  explicit TNaming(data::TDataItems* AOwner);  // CreateEx
  static std::unique_ptr<TNaming> CreateDefault(data::TDataItems* AOwner);

  int ContextID() const { return FData.ContextID; }
  int IncrementID() const { return FData.IncrementID; }
  void SetIncrementID(int AValue) { FData.IncrementID = AValue; }
  utils::TStringList& ExpressionList() { return FIncrExpressions; }
  int NumIncrExpressions() const { return FNumIncrExpressions; }
  void SetNumIncrExpressions(int AValue) { FNumIncrExpressions = AValue; }
  const utils::TStringList& FieldList() const { return FFieldList; }
  const std::string& LastValue() const { return FLastValue; }
  const std::string& LastExample() const { return FLastExample; }
  TDateTime CreatedDate() const { return FCreatedDate; }
  void SetCreatedDate(TDateTime AValue) { FCreatedDate = AValue; }
  TDateTime ModifiedDate() const { return FModifiedDate; }
  void SetModifiedDate(TDateTime AValue) { FModifiedDate = AValue; }
  TDateTime NowDate() const { return FNowDate; }
  void SetNowDate(TDateTime AValue) { FNowDate = AValue; }
  TOnNamingGetFieldValue OnNamingGetFieldValue;

  std::string EvaluateNaming(const std::string& ANameNoExt, const std::string& AExt, const std::string& ADir,
                             const std::string& ACabPath, const std::string& ADrawerName, bool AIsExample);
  std::string GetExample() { return EvaluateNaming("", "", "", "", "", true); }
  void GetMultiIncrExpressions(utils::TStringList& AList, int ANumItems, const std::string& ANameNoExt,
                               const std::string& AExt, const std::string& ADir, const std::string& ACabPath,
                               const std::string& ADrawerName);
  bool VersioningExpression(std::string_view AExpression, int ADelimiterLength) const;
  bool HasOriginalInExp() const;
  bool HasFolderInExp() const;
  // "expression|increment text|example|context", double quotes grouping.
  std::string BuildDataString() const;
  void GetValuesFromDataString(std::string_view APipeText);

 private:
  std::string FieldValue(const std::string& AField, bool AIsExample);
  std::string FormattedDate(const std::string& AParam, TDateTime ADate) const;
  std::string DrawerName() const;
  std::string DrawerFolder() const;

  utils::TStringList FIncrExpressions;
  int FNumIncrExpressions = 0;
  utils::TStringList FFieldList;
  std::string FDir;
  std::string FFileName;
  std::string FExt;
  std::string FNameNoExt;
  TCabinet* FCab = nullptr;
  std::string FCabPath;
  std::string FDrawerName;
  std::string FLastValue;
  std::string FLastExample;
  TDateTime FCreatedDate = 0;
  TDateTime FModifiedDate = 0;
  TDateTime FNowDate = 0;
};

// Where EvaluateNamings puts the names it offers (a combo box of the user
// interface, or anything else that lists them).
class TNamingOffers {
 public:
  virtual ~TNamingOffers() = default;
  virtual void Clear() = 0;
  virtual void Add(const std::string& AName, TNaming* ANaming) = 0;
};

class TNamings : public data::TDataItems {
 public:
  explicit TNamings(bool ASkipLoad);  // CreateEx
  ~TNamings() override;

  utils::TStringList& MRUDatesList() { return FMRUDatesList; }
  const std::string& RootDir() const { return FRootDir; }
  int LastIndex() const { return FLastIndex; }
  void SetLastIndex(int AValue) { FLastIndex = AValue; }

  std::unique_ptr<TNaming> CreateTemp() { return std::make_unique<TNaming>(this); }
  void LoadNamings();
  TNaming* AddNamingEx(const TRecNaming& AData, bool AShared);
  // Stores a listed naming, or lists and stores a new one.
  void AddUpdateNaming(TNaming* AItem);
  TNaming* AddUpdateNaming(std::unique_ptr<TNaming> AItem);
  void DeleteNaming(std::string_view AName);
  bool ShareNaming(TNaming* AItem);
  void AddDefault();
  std::string GetName(int AIndex) const;
  int IndexOf(std::string_view AName) const;
  using TDataItems::IndexOf;
  TNaming* GetNamingOption(std::string_view AName) const;
  TNaming* Get_NamingOption(int AIndex) const;
  void EvaluateNamings(TNamingOffers* ACombo, const std::string& ANameNoExt, const std::string& AExt,
                       const std::string& ADir, const std::string& ACabPath, const std::string& ADrawer,
                       TNamingContext AContext, bool AIsExample);

  // --- The earlier INI storage ("NamingOptions.ini", "SortOrder.ini")
  std::string OldFileName(bool AShared) const;
  void ConvertToDB(bool AShared);
  void LoadFromPathOld(const std::string& APath);
  void SaveNamings(bool AShared);
  void ApplyOldSortOrder();
  void SaveOldSortOrder();

 private:
  utils::TStringList FMRUDatesList;
  std::string FRootDir;
  int FLastIndex = -1;
};

// The path a convert-job destination gives an input: the destination's
// folder (the sub-folder rule applied), its namings, the output extension of
// its file type. With AList and an increment, AList receives numbered names.
std::string GetDestinationOutputPath(const std::string& AInput, const data::TRecDestination& ADest, bool AForcePlain,
                                     utils::TStringList* AList, const TOnNamingGetFieldValue& AOnGetFieldValue);

// The process's naming list, made and loaded on first use; dropped by a host reset.
TNamings& Namings();
void FreeNamings();

}  // namespace qb::organise
