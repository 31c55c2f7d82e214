// Naming rules: evaluation of an expression's fields, automatic numbers, the
// naming list with its earlier INI storage, and the output path of a
// convert-job destination.
#include "organise/naming.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "data/data_core.h"
#include "organise/cabinets.h"
#include "organise/convert_jobs.h"
#include "platform/datetime.h"
#include "platform/host.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "utils/convert.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/ini_file.h"
#include "utils/pathnames.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::organise {

namespace {

// Each mark is a two-byte UTF-8 sequence, so code that steps past one goes by the string's length
// and not by one character.
constexpr char kOpen[] = "\xC2\xAB";   // «
constexpr char kClose[] = "\xC2\xBB";  // »
constexpr char kOriginalName[] = "\xC2\xAB" "ORIGINAL Name\xC2\xBB";

// One setting for the whole process: a change applies to every naming from its next numbered
// evaluation on.
std::atomic<bool> g_fillGaps{false};

bool ContainsI(std::string_view AText, std::string_view AWhat) {
  return platform::AsciiLower(AText).find(platform::AsciiLower(AWhat)) != std::string::npos;
}

bool StartsWithI(std::string_view AText, std::string_view APrefix) {
  return AText.size() >= APrefix.size() && platform::SameTextAscii(AText.substr(0, APrefix.size()), APrefix);
}

// The first occurrence of AWhat replaced, letter case ignored.
void ReplaceFirstI(std::string& AText, const std::string& AWhat, const std::string& AWith) {
  // The search runs on lowered copies, but the offset is applied to the original text. That works
  // because ASCII lowering leaves the byte positions as they are.
  const std::size_t at = platform::AsciiLower(AText).find(platform::AsciiLower(AWhat));
  if (at != std::string::npos) AText.replace(at, AWhat.size(), AWith);
}

// The digit at a 1-based position of the text, or -1.
int DigitAt(const std::string& AText, std::size_t APos) {
  // Reads a single digit, so "Level 2" at position 7 gives 2, and "Level 12" would give 1. A
  // position past the end gives -1, as a non-digit does.
  if (APos == 0 || APos > AText.size()) return -1;
  const char c = AText[APos - 1];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

bool IsFileContext(int AContextID) { return AContextID == ncFile || AContextID == ncBoth; }
bool IsFolderContext(int AContextID) { return AContextID == ncFolder || AContextID == ncBoth; }

std::string AppliesToStr(int AContextID) {
  switch (AContextID) {
    case ncFile: return "File";
    case ncFolder: return "Folder";
    case ncBoth: return "Both";
    default: return {};
  }
}

namespace {
const char* const kIncrementTexts[] = {"1, 2", "01, 02", "001, 002", "0001, 0002", "00001, 00002", "000001, 000002"};
}

// Ids 1 to 6 are the number of digits, so 3 gives "001, 002". Any other id has no sample text and
// reads as "None" or "Default".
std::string IncrementText(int AIncrementID, bool ADefaultText) {
  if (AIncrementID >= 1 && AIncrementID <= 6) return kIncrementTexts[AIncrementID - 1];
  return ADefaultText ? "Default" : "None";
}

// The reverse of IncrementText. The match is exact, so "None", "Default" and any unknown text all
// come back as 0, which means no automatic number.
int IncrementFromText(std::string_view AText) {
  for (int i = 0; i < 6; ++i)
    if (AText == kIncrementTexts[i]) return i + 1;
  return 0;
}

bool NamingFillGaps() { return g_fillGaps.load(); }
void SetNamingFillGaps(bool AOn) { g_fillGaps.store(AOn); }

// --- TNaming

TNaming::TNaming(data::TDataItems* AOwner) : TDataItemOf(AOwner) {}

// Width 2 matches the "01" in the example. The space after the field stays in the expression
// because the number is appended directly to the evaluated text.
std::unique_ptr<TNaming> TNaming::CreateDefault(data::TDataItems* AOwner) {
  auto naming = std::make_unique<TNaming>(AOwner);
  naming->FData.Name = std::string(kOriginalName) + " ";
  naming->FData.IncrementID = 2;
  naming->FData.Example = "Document 01";
  naming->FData.ContextID = ncFile;
  return naming;
}

// When this holds, EvaluateNaming strips the number suffix from the original name before a new
// number is added, so that numbers do not pile up on a file that is named again. It covers widths
// 1 to 4 only, and the field must be spelled exactly as in kOriginalName.
bool TNaming::VersioningExpression(std::string_view AExpression, int /*ADelimiterLength*/) const {
  return FData.IncrementID >= 1 && FData.IncrementID <= 4 && AExpression.find(kOriginalName) != std::string_view::npos;
}

// Only the opening of the field is compared, so any field starting with ORIGINAL counts. Letter
// case matters here, unlike in FieldValue.
bool TNaming::HasOriginalInExp() const { return FData.Name.find(std::string(kOpen) + "ORIGINAL") != std::string::npos; }
bool TNaming::HasFolderInExp() const { return FData.Name.find(std::string(kOpen) + "FOLDER") != std::string::npos; }

std::string TNaming::FormattedDate(const std::string& AParam, TDateTime ADate) const {
  // Zero stands for an unknown date. The field then has no value and does not count as one when
  // EvaluateNaming decides whether the name succeeded.
  if (ADate == 0) return {};
  // The format is cleaned, but the locale's own separators can still bring a
  // character no file name may hold (the short time's ":"); each becomes "-",
  // as the date's "/" does.
  std::string text = utils::FormatDateTimeForName(utils::CleanName(AParam), ADate, true);
  for (char& c : text)
    if (std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos) c = '-';
  return text;
}

// Relies on FCab and FDrawerName, which EvaluateNaming sets before it reads the fields. A drawer
// kept as a shortcut gives its name without ".lnk".
std::string TNaming::DrawerName() const {
  if (FCab == nullptr || FCab->Data().LayoutID == 2) return {};
  if (platform::SameTextAscii(utils::ExtractFileExt(FDrawerName), ".lnk")) return utils::RemoveExt(FDrawerName);
  return FDrawerName;
}

// The folder from which the "Level" field starts counting. The shortcut test comes first because
// such a drawer's files lie in the shortcut's target and not below the cabinet's own path. An
// empty result means there is no drawer to count from.
std::string TNaming::DrawerFolder() const {
  if (FCab == nullptr) return {};
  if (platform::SameTextAscii(utils::ExtractFileExt(FDrawerName), ".lnk"))
    return utils::AddBackslash(utils::GetShortcutTarget(utils::AddBackslash(FCab->GetPath()) + FDrawerName));
  if (FCab->IsAdvanced()) return FCab->GetDrawerPathFromName(FDrawerName);
  if (FCab->Data().LayoutID == 2) return {};
  return utils::AddBackslash(FCab->GetPath()) + FDrawerName + "\\";
}

// Gives the text that replaces one field, marks included in AField. Fields are recognised by how
// they begin, so the order of the tests matters. An unknown field gives an empty text and thereby
// disappears from the name.
std::string TNaming::FieldValue(const std::string& AField, bool AIsExample) {
  const std::string open(kOpen);
  // Takes what follows the keyword up to the last closing mark: «FOLDER Level 2» with the keyword
  // FOLDER gives "Level 2".
  auto param = [&](std::string_view keyword) {
    std::string body = AField.substr(open.size() + keyword.size());
    const std::size_t close = body.rfind(kClose);
    if (close != std::string::npos) body.erase(close);
    return utils::Trim(body);
  };
  auto is = [&](std::string_view keyword) { return StartsWithI(AField, open + std::string(keyword)); };
  // Values for these fields come from the caller's handler, under type 0, 1 or 2. They may hold
  // any text, so they are cleaned before they go into a file name. Without a handler the field is
  // empty.
  auto reader = [&](int type, std::string_view keyword) -> std::string {
    if (AIsExample) return std::string(keyword);
    if (!OnNamingGetFieldValue) return {};
    std::string value;
    OnNamingGetFieldValue(type, param(keyword), value);
    return utils::CleanName(value);
  };
  // EvaluateNaming may already have taken a number suffix off this name.
  if (is("ORIGINAL")) return AIsExample ? "ORIGINAL" : FNameNoExt;
  if (is("USER")) return AIsExample ? "USER" : utils::GetLoginUserName();
  if (is("COMPUTER")) return AIsExample ? "COMPUTER" : utils::GetLocalComputerName();
  if (is("FOLDER")) {
    if (AIsExample) return "FOLDER";
    const std::string p = param("FOLDER");
    if (ContainsI(p, "Drawer")) return DrawerName();
    if (ContainsI(p, "Level")) {
      const int level = DigitAt(p, 7);
      if (level < 0) return {};
      // Walks down from the drawer towards FDir, one folder per level. With the drawer C:\Cab\A
      // and FDir C:\Cab\A\B\C, level 1 gives "B" and level 2 gives "C". When the path ends sooner,
      // the deepest folder reached is used; level 0 gives nothing.
      std::string folder = DrawerFolder();
      std::string name;
      for (int i = 0; i < level && !folder.empty(); ++i) {
        const std::string child = utils::GetChildFolderName(FDir, folder);
        if (child.empty()) break;
        name = child;
        folder = utils::AddBackslash(folder) + child + "\\";
      }
      return name;
    }
    if (ContainsI(p, "Parent")) {
      const int count = DigitAt(p, 8);
      if (count < 0) return {};
      // Walks upwards, starting with FDir itself: for C:\A\B\C, "Parent 1" gives "C" and "Parent
      // 2" gives "B". The trailing backslash has to go before each step, or the last name would
      // read as empty and end the walk.
      std::string folder = utils::RemoveBackslash(FDir);
      std::string name;
      for (int i = 0; i < count; ++i) {
        const std::string last = utils::ExtractFileName(folder);
        if (last.empty()) break;
        name = last;
        folder = utils::RemoveBackslash(utils::ExtractFilePath(folder));
      }
      return name;
    }
    return {};
  }
  if (is("DATE CREATED")) {
    // A file on disk supplies its own date. FCreatedDate serves only when there is no such file,
    // and it is cleared at the end of each evaluation, so it has to be set again before the next.
    const TDateTime date = AIsExample                   ? platform::Now()
                           : utils::FileExists(FFileName) ? utils::GetFileCreationDate(FFileName)
                                                          : FCreatedDate;
    return FormattedDate(param("DATE CREATED"), date);
  }
  if (is("DATE MODIFIED")) {
    const TDateTime date = AIsExample                   ? platform::Now()
                           : utils::FileExists(FFileName) ? utils::GetFileDate(FFileName)
                                                          : FModifiedDate;
    return FormattedDate(param("DATE MODIFIED"), date);
  }
  // Must stay below the two longer DATE fields, since their text also begins with DATE and would
  // be taken here. FNowDate, when set, replaces the current time.
  if (is("DATE")) return FormattedDate(param("DATE"), FNowDate != 0 ? FNowDate : platform::Now());
  if (is("INC")) {
    // The field leaves no text where it stands. It sets the item's digit count instead, which
    // EvaluateNaming reads after all fields are done, so «INC 3» puts a three-digit number at the
    // end of the name.
    const int digits = utils::StrToIntDef(param("INC"), 0);
    if (digits > 0) FData.IncrementID = digits;
    return {};
  }
  if (is("BARCODE")) return reader(0, "BARCODE");
  if (is("ZONE")) return reader(1, "ZONE");
  if (is("TEXT")) return reader(2, "TEXT");
  return {};
}

std::string TNaming::EvaluateNaming(const std::string& ANameNoExt, const std::string& AExt, const std::string& ADir,
                                    const std::string& ACabPath, const std::string& ADrawerName, bool AIsExample) {
  const std::string& expression = FData.Name;
  // Every way out passes through here, so the last result is recorded and the two fallback dates
  // never carry over to the next file.
  auto finish = [&](std::string value) {
    (AIsExample ? FLastExample : FLastValue) = value;
    FCreatedDate = 0;
    FModifiedDate = 0;
    return value;
  };
  // Fixed text with no field and no number needs neither the folder nor the cabinet, so it is
  // returned unchanged.
  if (!AIsExample && expression.find(kOpen) == std::string::npos && FData.IncrementID == 0) return finish(expression);
  if (!AIsExample && ANameNoExt.empty() && expression.find(std::string(kOpen) + "ORIGINAL") != std::string::npos)
    return finish({});

  FDir = ADir;
  FExt = utils::NormalizeExt(AExt);
  FCabPath = ACabPath;
  FDrawerName = ADrawerName;
  // Despite its name, ANameNoExt may be the full path of an existing file, as
  // GetDestinationOutputPath passes it. Name and dates then come from that file and not from a
  // path put together in ADir.
  if (!ANameNoExt.empty() && utils::FileExists(ANameNoExt)) {
    FNameNoExt = utils::GetBareName(ANameNoExt);
    FFileName = ANameNoExt;
  } else {
    FNameNoExt = ANameNoExt;
    FFileName = utils::AddBackslash(FDir) + FNameNoExt + FExt;
  }
  FCab = FCabPath.empty() ? nullptr : Cabinets().GetCabinetFromPath(FCabPath, "");
  // Has to come before the fields are read, because the ORIGINAL field returns FNameNoExt as it is
  // at that moment.
  if (VersioningExpression(expression, 1)) FNameNoExt = utils::StripNumberSuffix(FNameNoExt, FData.IncrementID);

  FFieldList.SetText(utils::ExtractTaggedText(expression, kOpen, kClose, true, true));
  std::string result = expression;
  bool anyValue = false;
  // Fields are handled in list order and each replaces its first occurrence, so a field that
  // appears twice is filled in twice.
  for (const std::string& field : FFieldList) {
    const std::string value = FieldValue(field, AIsExample);
    anyValue = anyValue || !value.empty();
    ReplaceFirstI(result, field, value);
  }
  // If an expression has fields and none gives a value, the whole name is dropped, fixed text
  // included: "Invoice «TEXT 1»" with no text found gives an empty name, not "Invoice". INC gives
  // no value, so it cannot rescue a name by itself.
  const bool success = FFieldList.Count() == 0 || AIsExample || anyValue;
  if (!success) return finish({});

  // A field without a value leaves the spaces on both sides of it: "A «TEXT 1» B" would otherwise
  // keep two in the middle.
  result = utils::CollapseSpaces(result);
  // An empty folder would read as the drive's root: no folder, no number.
  if (FData.IncrementID > 0 && !utils::Trim(FDir).empty()) {
    const int digits = std::min(FData.IncrementID, 10);
    const std::string numbers = utils::GetNextNumbers(result, FDir, FExt, digits, NamingFillGaps(),
                                                      FData.ContextID == ncFolder, FNumIncrExpressions);
    // In list mode the numbers arrive as comma text. With "Scan " and "01,02,03", FIncrExpressions
    // receives "Scan 01", "Scan 02" and "Scan 03", and the result is the first of them.
    if (FNumIncrExpressions > 1) {
      utils::TStringList list;
      list.SetCommaText(numbers);
      for (const std::string& number : list) FIncrExpressions.Add(result + number);
      result += list.Count() > 0 ? list[0] : std::string();
    } else {
      result += numbers;
    }
  }
  return finish(result);
}

void TNaming::GetMultiIncrExpressions(utils::TStringList& AList, int ANumItems, const std::string& ANameNoExt,
                                      const std::string& AExt, const std::string& ADir, const std::string& ACabPath,
                                      const std::string& ADrawerName) {
  // Puts EvaluateNaming into list mode, where 0 asks for 1000 names. It must be set before the
  // call and reset to 0 afterwards, or the next ordinary evaluation would also build a list.
  FNumIncrExpressions = ANumItems == 0 ? 1000 : ANumItems;
  FIncrExpressions.Clear();
  EvaluateNaming(ANameNoExt, AExt, ADir, ACabPath, ADrawerName, false);
  std::string ext = AExt;
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  // Full paths are appended to whatever AList already holds. Nothing is added when the evaluation
  // ended before the numbering step.
  for (const std::string& name : FIncrExpressions) AList.Add(utils::AddBackslash(ADir) + name + ext);
  FIncrExpressions.Clear();
  FNumIncrExpressions = 0;
}

// The order of the four parts is the storage format. GetValuesFromDataString reads them by
// position, so both must change together.
std::string TNaming::BuildDataString() const {
  return utils::ToDelimitedText(
      {FData.Name, IncrementText(FData.IncrementID), FData.Example, std::to_string(FData.ContextID)}, '|', '"', true);
}

void TNaming::GetValuesFromDataString(std::string_view APipeText) {
  const std::vector<std::string> values = utils::FromDelimitedText(APipeText, '|', '"', true);
  auto value = [&](std::size_t i) { return i < values.size() ? values[i] : std::string(); };
  FData.Name = value(0);
  FData.IncrementID = IncrementFromText(value(1));
  FData.Example = value(2);
  // An entry with no context, or one that is not a number, applies to files and folders alike.
  FData.ContextID = values.size() > 3 ? utils::StrToIntDef(value(3), ncBoth) : ncBoth;
}

// --- TNamings

TNamings::TNamings(bool ASkipLoad) : TDataItems(data::itNaming) {
  // Set even when loading is skipped, because the paths of the INI files are built from it.
  FRootDir = suite::GetDataRoot();
  if (!ASkipLoad) LoadNamings();
}

TNamings::~TNamings() { Clear(); }

void TNamings::LoadNamings() { LoadItems(data::ItemFactory<TNaming>()); }

TNaming* TNamings::AddNamingEx(const TRecNaming& AData, bool AShared) {
  auto naming = std::make_unique<TNaming>(this);
  naming->Data() = AData;
  naming->SetShared(AShared);
  return AddUpdateNaming(std::move(naming));
}

void TNamings::AddUpdateNaming(TNaming* AItem) {
  if (AItem != nullptr) AddUpdateItem(*AItem);
}

// Ownership passes to the list. Callers should go on with the returned pointer, since their own is
// empty after the call.
TNaming* TNamings::AddUpdateNaming(std::unique_ptr<TNaming> AItem) {
  if (!AItem) return nullptr;
  return static_cast<TNaming*>(AddUpdateItem(std::unique_ptr<data::TDataItem>(std::move(AItem))));
}

void TNamings::DeleteNaming(std::string_view AName) {
  // Any exception ends here, so the caller gets no word of a deletion that failed.
  try {
    DeleteItem(GetNamingOption(AName));
  } catch (...) {
  }
}

bool TNamings::ShareNaming(TNaming* AItem) {
  if (AItem == nullptr) return false;
  // Sharing works on a copy of the data, so ShareItem receives both the existing item and a
  // separate one to own.
  auto copy = std::make_unique<TNaming>(this);
  copy->Data() = AItem->Data();
  return ShareItem(AItem, std::move(copy));
}

void TNamings::AddDefault() {
  // Only an empty list gets the default, so it never joins namings that are already there.
  if (Count() == 0) AddUpdateNaming(TNaming::CreateDefault(this));
}

std::string TNamings::GetName(int AIndex) const {
  TNaming* naming = Get_NamingOption(AIndex);
  return naming == nullptr ? std::string() : naming->Name();
}

int TNamings::IndexOf(std::string_view AName) const {
  for (int i = 0; i < Count(); ++i)
    if (platform::SameTextI(EntryName(i), AName)) return i;
  return -1;
}

// The casts rely on the list holding nothing but TNaming items, which the factory and the add
// methods here ensure.
TNaming* TNamings::GetNamingOption(std::string_view AName) const { return static_cast<TNaming*>(GetItem(AName)); }
TNaming* TNamings::Get_NamingOption(int AIndex) const { return static_cast<TNaming*>(GetItem(AIndex)); }

// Evaluates each naming that suits the context and the folder, and offers the names that are not
// blank. ACombo may be null: the namings are still evaluated and keep their last value or example.
void TNamings::EvaluateNamings(TNamingOffers* ACombo, const std::string& ANameNoExt, const std::string& AExt,
                               const std::string& ADir, const std::string& ACabPath, const std::string& ADrawer,
                               TNamingContext AContext, bool AIsExample) {
  if (ACombo != nullptr) {
    ACombo->Clear();
    // A blank first choice with no naming behind it, so code that reads the offers must expect a
    // null pointer.
    if (Count() > 0) ACombo->Add("", nullptr);
  }
  const std::string ext = utils::NormalizeExt(AExt);
  const std::string lastFolder = utils::ExtractFileName(utils::RemoveBackslash(ADir));
  for (int i = 0; i < Count(); ++i) {
    TNaming* naming = Get_NamingOption(i);
    if (naming == nullptr) continue;
    if (naming->ContextID() != ncBoth && naming->ContextID() != AContext) continue;
    if (!utils::Trim(naming->Data().FoldersText).empty() && !ADir.empty()) {
      utils::TStringList folders;
      folders.SetText(naming->Data().FoldersText);
      bool listed = false;
      for (const std::string& folder : folders) listed = listed || platform::SameTextI(utils::Trim(folder), lastFolder);
      if (!listed) continue;
    }
    const std::string name = naming->EvaluateNaming(ANameNoExt, ext, ADir, ACabPath, ADrawer, AIsExample);
    if (!utils::Trim(name).empty() && ACombo != nullptr) ACombo->Add(name, naming);
  }
}

// --- Earlier INI storage

std::string TNamings::OldFileName(bool AShared) const {
  if (AShared) return data::DataCore().OldSharedGroupDir() + "NamingOptions.ini";
  return utils::AddBackslash(FRootDir) + "NamingOptions.ini";
}

void TNamings::LoadFromPathOld(const std::string& APath) {
  if (!utils::FileExists(APath)) return;
  // A file that did not read whole is reported and gives no namings.
  std::string text;
  if (!utils::LoadCheckedTextFile(APath, text)) return;
  utils::TIniFileEx ini(APath);
  ini.ReadSectionValuesEx("Most Recently Used Dates", FMRUDatesList);
  utils::TStringList entries;
  ini.ReadSectionValuesEx("Naming Options", entries);
  // The shared mark is not stored in the entries. It follows from which file is being read.
  const bool shared = platform::SameTextI(APath, OldFileName(true));
  for (int i = 0; i < entries.Count(); ++i) {
    auto naming = std::make_unique<TNaming>(this);
    naming->Data().ContextID = ncBoth;
    naming->SetShared(shared);
    naming->GetValuesFromDataString(entries.ValueFromIndex(i));
    LoadItem(std::move(naming));
  }
}

void TNamings::ConvertToDB(bool AShared) {
  const std::string file = OldFileName(AShared);
  if (!utils::FileExists(file)) return;
  // The list must hold only what the file gives when ConvertItemsToDB runs, so anything loaded
  // earlier is removed first.
  Clear();
  LoadFromPathOld(file);
  // Nothing is stored from a file that did not read whole: the step fails
  // and is tried again at the next start.
  if (const std::string problem = utils::DamagedFileProblem(file); !problem.empty())
    throw std::runtime_error(file + " cannot be read whole: " + problem);
  ConvertItemsToDB();
  LoadNamings();
  // The order file belongs to the user's own namings. It is applied after the reload, because it
  // finds items by name in the list as it then stands.
  if (!AShared) {
    ApplyOldSortOrder();
    SaveUserSettings();
  }
}

void TNamings::ApplyOldSortOrder() {
  utils::TIniFileEx ini(utils::AddBackslash(FRootDir) + "SortOrder.ini");
  std::lock_guard<utils::TIniFileEx> lock(ini);
  utils::TStringList entries;
  ini.ReadSectionValuesEx("NamingOptions.ini", entries);
  if (entries.Count() == 0) return;
  const bool sorted = ini.ReadBoolEx("NamingOptions.ini", "Sorted", Sorted());
  if (sorted) {
    Sort();
    return;
  }
  Unsort();  // the stored order is the user's own
  // Puts the named items in front one by one. With A, B, C in the list and C, A, B stored, C
  // changes places with A, giving C, B, A; then A changes places with B, giving C, A, B. Names no
  // longer in the list are passed over without using up a position.
  int next = 0;
  for (int i = 0; i < entries.Count(); ++i) {
    // The flag shares its section with the numbered names and is not one of them.
    if (platform::SameTextI(entries.Name(i), "Sorted")) continue;
    std::string value = entries.ValueFromIndex(i);
    // SaveOldSortOrder puts each name in quotes; they must go before the name is looked up.
    if (!value.empty() && value.front() == '"') value.erase(0, 1);
    if (!value.empty() && value.back() == '"') value.pop_back();
    const int at = IndexOf(value);
    if (at < 0) continue;
    if (at != next && next < Count()) ExchangeEx(EntryName(at), EntryName(next));
    ++next;
  }
}

void TNamings::SaveOldSortOrder() {
  utils::TIniFileEx ini(utils::AddBackslash(FRootDir) + "SortOrder.ini");
  std::lock_guard<utils::TIniFileEx> lock(ini);
  utils::TStringList lines;
  lines.Add(std::string("Sorted=") + (Sorted() ? "1" : "0"));
  // Names are written only for an order of the user's own, as a sorted list can be rebuilt by
  // sorting.
  if (!Sorted())
    for (int i = 0; i < Count(); ++i) lines.Add(std::to_string(i) + "=\"" + GetName(i) + "\"");
  // Erased first, so that numbered lines from a longer list do not survive below the new ones.
  ini.EraseSectionEx("NamingOptions.ini");
  ini.WriteSectionValuesEx("NamingOptions.ini", lines);
}

void TNamings::SaveNamings(bool AShared) {
  const std::string file = OldFileName(AShared);
  // A missing folder means there is nowhere to save; it is not created here.
  if (!utils::DirExists(utils::ExtractFileDir(file))) return;
  // A damaged file is kept as it is rather than written over.
  if (std::string old; !utils::LoadCheckedTextFile(file, old)) return;
  if (!AShared) SaveOldSortOrder();
  utils::TIniFileEx ini(file);
  std::lock_guard<utils::TIniFileEx> lock(ini);
  ini.EraseSectionEx("Most Recently Used Dates");
  ini.WriteSectionValuesEx("Most Recently Used Dates", FMRUDatesList);
  ini.EraseSectionEx("Naming Options");
  // Every section keeps a heading even while it has no keys.
  std::string text;
  // The file is read again after the sections above were erased, since erasing may have taken a
  // heading away with its keys.
  utils::LoadTextFile(file, text);
  utils::TStringList lines;
  lines.SetText(text);
  bool added = false;
  for (const char* section : {"General", "Most Recently Used Dates", "Naming Options"}) {
    const std::string heading = "[" + std::string(section) + "]";
    if (lines.IndexOf(heading) >= 0) continue;
    if (lines.Count() > 0 && !utils::Trim(lines[lines.Count() - 1]).empty()) lines.Add("");
    lines.Add(heading);
    added = true;
  }
  if (added) utils::SaveTextFile(file, lines.Text());
  ini.WriteBoolEx("General", "Sorted", Sorted());
  // Keys are numbered from 0 without a break across both loops, so a temporary item cannot
  // overwrite a listed one. Each file takes only the items whose shared mark matches it.
  int key = 0;
  for (int i = 0; i < Count(); ++i) {
    TNaming* naming = Get_NamingOption(i);
    if (naming != nullptr && naming->Shared() == AShared)
      ini.WriteStringEx("Naming Options", std::to_string(key++), naming->BuildDataString());
  }
  for (int i = 0; i < TempCount(); ++i) {
    auto* naming = static_cast<TNaming*>(TempItems(i));
    if (naming != nullptr && naming->Shared() == AShared)
      ini.WriteStringEx("Naming Options", std::to_string(key++), naming->BuildDataString());
  }
}

// --- Output path of a convert-job destination

std::string GetDestinationOutputPath(const std::string& AInput, const data::TRecDestination& ADest, bool AForcePlain,
                                     utils::TStringList* AList, const TOnNamingGetFieldValue& AOnGetFieldValue) {
  // Kept with a trailing backslash, so the plain path below can be joined directly.
  std::string F = utils::AddBackslash(ApplySubFolderRule(AInput, ADest.MainDir, ADest.BaseDir));
  std::string X = suite::GetFileTypeExt(ADest.FileTypeID);
  const std::string B = utils::GetBareName(AInput);
  const std::string exp = utils::Trim(ADest.FileNameExp);
  // An expression that is just the original name asks for nothing beyond the plain path, so it
  // does not count as a naming.
  const bool usesNamings =
      (!exp.empty() && exp != kOriginalName) || ADest.FileNameInc != 0 || !ADest.FolderNameExp.empty();
  if (!usesNamings || AForcePlain) {
    if (utils::ExtractFileExt(AInput).empty()) X.clear();
    return F + B + X;
  }
  // One temporary item without an owner serves for the folder and then for the file, so name,
  // context and number width are set before each evaluation.
  TNaming naming(nullptr);
  naming.OnNamingGetFieldValue = AOnGetFieldValue;
  if (!ADest.FolderNameExp.empty()) {
    naming.Data().Name = ADest.FolderNameExp;
    naming.Data().ContextID = ncFolder;
    naming.Data().IncrementID = 0;
    const std::string folder = naming.EvaluateNaming(AInput, X, F, ADest.CabPath, ADest.DrawerName, false);
    // A folder name that is empty or not valid is left out, and the file then goes straight into
    // F.
    if (!folder.empty() && utils::IsValidName(folder, true)) F += folder;
  }
  // F may have just grown by a folder name: the file goes inside it.
  if (ADest.FileNameExp.empty()) return utils::AddBackslash(F) + B + X;
  naming.Data().Name = ADest.FileNameExp;
  naming.Data().ContextID = ncFile;
  // Must be set again even if it looks unchanged, because an INC field in the folder expression
  // can have altered it.
  naming.Data().IncrementID = ADest.FileNameInc;
  std::string name = naming.EvaluateNaming(AInput, X, F, ADest.CabPath, ADest.DrawerName, false);
  // A naming that gives no value falls back to the input's own name, so the path always has a file
  // name part.
  if (name.empty()) name = B;
  const std::string path = utils::AddBackslash(F) + name + X;
  // Offers the caller a run of further numbered paths in the same folder, so it can take several
  // without evaluating again.
  if (AList != nullptr && ADest.FileNameInc > 0)
    naming.GetMultiIncrExpressions(*AList, 1000, B, X, utils::ExtractFileDir(path), ADest.CabPath, ADest.DrawerName);
  return path;
}

// --- The process's list

namespace {

std::unique_ptr<TNamings>& Slot() {
  static std::unique_ptr<TNamings> namings;
  static std::once_flag registered;
  // Registered once, on first use. The hook comes back to this function through FreeNamings, and
  // the list is then dropped whenever the host resets.
  std::call_once(registered, [] { platform::OnHostReset([] { FreeNamings(); }); });
  return namings;
}

}  // namespace

// Created and loaded on the first call, and again on the first call after FreeNamings. Do not keep
// the reference, or pointers to its items, across a host reset.
TNamings& Namings() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<TNamings>(false);
  return *slot;
}

void FreeNamings() { Slot().reset(); }

}  // namespace qb::organise
