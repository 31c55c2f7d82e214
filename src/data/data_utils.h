#pragma once
// The process-wide conversion object between records and settings texts.
//
// A settings text is a run of sections: a "[Name]" header line, then one
// key=value line per field (Booleans "1"/"0", integers in decimal, strings
// unchanged), every line ending in CR LF. Keys are matched ignoring letter
// case, the first match wins; headers are found case-sensitively. Missing or
// unreadable values give the field's default.
//
// Every conversion works in the one line buffer inherited from TMyDataUtils,
// so conversions are not re-entrant: one must finish before the next starts
// (the suite converts on its main thread only).
#include <string>
#include <string_view>

#include "data/com_data.h"
#include "data/data_ptr.h"
#include "data/item_records.h"
#include "data/item_type.h"
#include "data/settings_records.h"
#include "utils/my_data_utils.h"

namespace qb::data {

class TDataUtils;

// The formats of the item records: one place through which every item kind's
// text goes. The built-in formats are the record texts of TDataUtils below;
// another implementation can be put in their place (tests).
class TItemRecordFormats {
 public:
  virtual ~TItemRecordFormats() = default;
  // The record text of one item of an item-list kind (IsItemListType).
  virtual std::string RecordToText(TDataUtils& utils, TItemType type, TDataPtr record) = 0;
  // Reads a record text into a new record (the OCR-job reader as a non-scan job).
  virtual void TextToRecord(TDataUtils& utils, TItemType type, std::string_view text,
                            TDataPtr record) = 0;
};

// Installs other item record formats (not owned; they must outlive their
// use); nullptr goes back to the built-in ones. The choice is process-wide
// and survives ResetDataUtils.
void SetItemRecordFormats(TItemRecordFormats* formats);
TItemRecordFormats& ItemRecordFormats();

class TDataUtils : public utils::TMyDataUtils {
 public:
  TDataUtils() = default;

  // "[" + kind name + "]".
  static std::string GetDefaultSection(TItemType type);
  // True when the kind's section is in the text and its body, trimmed, is not empty.
  bool SectionHasText(std::string_view text, TItemType type) const;

  // By kind. Item-list kinds go to the item record formats, the six settings
  // kinds and the patient record to their conversions below; itNone,
  // itIndexing and itDrawer have no text of their own. Reading is "new". A
  // record whose type does not match the kind converts nothing.
  std::string PDataToDataText(TItemType type, TDataPtr data);
  void DataTextToPData(TItemType type, std::string_view text, TDataPtr data);
  // As PDataToDataText for the item-list kinds only; other kinds give "".
  std::string PDataToText(TItemType type, TDataPtr data);
  // The per-user item settings: cabinets only (other kinds: "" and no change).
  std::string PDataToUserText(TItemType type, TDataPtr data);
  void UserTextToPData(TItemType type, std::string_view text, TDataPtr data);

  // Common settings. The writer marks the record as written (HasData).
  std::string COMDataToText(TCOMData& record);
  void TextToCOMData(std::string_view text, TCOMData& record);
  // Settings files of older versions: listed keys that are missing give
  // 0/False/empty; fields without an old key keep their value.
  void OldTextToCOMData(std::string_view text, TCOMData& record);
  // An old group policy file: only the group-only fields change.
  void OldTextToGroupCOMData(std::string_view text, TCOMData& record);

  std::string HUBDataToText(const THUBData& record);
  void TextToHUBData(std::string_view text, THUBData& record);
  void OldTextToHUBData(std::string_view text, THUBData& record);

  std::string SAODataToText(const TSAOData& record);
  void TextToSAOData(std::string_view text, TSAOData& record);
  void OldTextToSAOData(std::string_view text, TSAOData& record);

  std::string CVTDataToText(const TCVTData& record);
  void TextToCVTData(std::string_view text, TCVTData& record);
  void OldTextToCVTData(std::string_view text, TCVTData& record);

  std::string POLDataToText(const TPOLData& record);
  void TextToPOLData(std::string_view text, TPOLData& record);
  void OldTextToPOLData(std::string_view text, TPOLData& record);

  std::string ADMDataToText(const TADMData& record);
  void TextToADMData(std::string_view text, TADMData& record);
  void OldTextToADMData(std::string_view text, TADMData& record);

  // --- Item records. Readers take AIsNew: the record is cleared first;
  // otherwise fields the text does not carry keep their values. Absent or
  // unreadable keys take their defaults either way. The record-to-item
  // converters put the record text into the generic item; item-to-record
  // reads it back and lets the item's ID, StatusID, TagID and Name win.
  std::string RecUserToText(const TRecUser& R);
  void TextToRecUser(std::string_view AText, TRecUser& R, bool AIsNew);
  TRecItem RecUserToRecItem(const TRecUser& R);
  TRecUser RecItemToRecUser(const TRecItem& R);

  std::string RecGroupToText(const TRecGroup& R);
  void TextToRecGroup(std::string_view AText, TRecGroup& R, bool AIsNew);
  TRecItem RecGroupToRecItem(const TRecGroup& R);
  TRecGroup RecItemToRecGroup(const TRecItem& R);

  // The drawer list goes into the text in file storage only (in database
  // storage drawers have their own rows).
  std::string RecCabinetToText(const TRecCabinet& R);
  void TextToRecCabinet(std::string_view AText, TRecCabinet& R, bool AIsNew);
  TRecItem RecCabinetToRecItem(const TRecCabinet& R);
  TRecCabinet RecItemToRecCabinet(const TRecItem& R);
  // "[Drawers]" and one "Name|Path" line per drawer; "" for no drawers.
  std::string RecDrawersToText(const TRecDrawers& R);
  void TextToRecDrawers(std::string_view AText, TRecDrawers& R, bool AIsNew);
  // The user's view of a cabinet (layout, split, sort, last places).
  std::string RecCabinetToUserText(const TRecCabinet& R);
  void UserTextToRecCabinet(std::string_view AText, TRecCabinet& R);

  std::string RecTemplateToText(const TRecTemplate& R);
  void TextToRecTemplate(std::string_view AText, TRecTemplate& R, bool AIsNew);
  TRecItem RecTemplateToRecItem(const TRecTemplate& R);
  TRecTemplate RecItemToRecTemplate(const TRecItem& R);

  std::string RecNamingToText(const TRecNaming& R);
  void TextToRecNaming(std::string_view AText, TRecNaming& R, bool AIsNew);
  TRecItem RecNamingToRecItem(const TRecNaming& R);
  TRecNaming RecItemToRecNaming(const TRecItem& R);

  std::string RecFavoriteToText(const TRecFavorite& R);
  void TextToRecFavorite(std::string_view AText, TRecFavorite& R, bool AIsNew);
  TRecItem RecFavoriteToRecItem(const TRecFavorite& R);
  TRecFavorite RecItemToRecFavorite(const TRecItem& R);

  std::string RecCustomListToText(const TRecCustomList& R);
  void TextToRecCustomList(std::string_view AText, TRecCustomList& R, bool AIsNew);
  TRecItem RecCustomListToRecItem(const TRecCustomList& R);
  TRecCustomList RecItemToRecCustomList(const TRecItem& R);

  std::string RecOCRJobToText(const TRecOCRJob& R);
  // AIsScan: the profile inside a scan profile, whose "EmbedText",
  // "Separators" and "AutoRotate" default to false instead of true.
  void TextToRecOCRJob(std::string_view AText, TRecOCRJob& R, bool AIsScan, bool AIsNew);
  TRecItem RecOCRJobToRecItem(const TRecOCRJob& R);
  TRecOCRJob RecItemToRecOCRJob(const TRecItem& R);

  std::string RecScanJobToText(const TRecScanJob& R);
  void TextToRecScanJob(std::string_view AText, TRecScanJob& R, bool AIsNew);
  TRecItem RecScanJobToRecItem(const TRecScanJob& R);
  TRecScanJob RecItemToRecScanJob(const TRecItem& R);

  std::string RecConvertJobToText(const TRecConvertJob& R);
  void TextToRecConvertJob(std::string_view AText, TRecConvertJob& R, bool AIsNew);
  TRecItem RecConvertJobToRecItem(const TRecConvertJob& R);
  TRecConvertJob RecItemToRecConvertJob(const TRecItem& R);

  // Destination n (from 1): "[Destination<n>]" and its keys. The list text
  // reads n = 1, 2, ... up to the first blank section.
  std::string RecDestinationToText(int AIndex, const TRecDestination& R);
  void TextToRecDestination(int AIndex, std::string_view AText, TRecDestination& R, bool AIsNew);
  std::string RecDestinationsToText(const TRecDestinations& R);
  void TextToRecDestinations(std::string_view AText, TRecDestinations& R, bool AIsNew);

  // The list settings of a kind's list ("[<kind name>]"); reading is always new.
  std::string RecDataItemsToText(TItemType AType, const TRecDataItems& R);
  void TextToRecDataItems(TItemType AType, std::string_view AText, TRecDataItems& R);

  // --- Texts of older versions: keys read from the whole text, no section,
  // the record not cleared.
  void OldTextToRecScanJob(std::string_view AText, TRecScanJob& R);
  void OldTextToRecOCRJob(std::string_view AText, TRecOCRJob& R, bool AIsScan);
  // Old convert jobs carry nothing that is kept.
  void OldTextToRecConvertJob(std::string_view AText, TRecConvertJob& R, bool AIsScan);

  // --- One processing request
  std::string RecInputToText(const TRecInput& R);
  void TextToRecInput(std::string_view AText, TRecInput& R, bool AIsNew);
  std::string RecOutputToText(int AIndex, const TRecOutput& R);
  void TextToRecOutput(int AIndex, std::string_view AText, TRecOutput& R, bool AIsNew);
  std::string RecOutputsToText(const TRecOutputs& R);
  void TextToRecOutputs(std::string_view AText, TRecOutputs& R, bool AIsNew);

  std::string RecProcessOptionsToText(const TRecProcessOptions& R);
  void TextToRecProcessOptions(std::string_view AText, TRecProcessOptions& R, bool AIsNew);
  // Creates the file's folder and writes the text; true when the file exists
  // afterwards. Never raises.
  bool ProcessOptionsToTextFile(const TRecProcessOptions& ARec, const std::string& AFileName);
  // A cleared record, read from the file when it exists.
  TRecProcessOptions TextFileToRecProcessOptions(const std::string& AFileName);
  void RecOCRJobToRecProcessOptions(const TRecOCRJob& S, TRecProcessOptions& T, bool AIsNew);
  void RecConvertJobToRecProcessOptions(const TRecConvertJob& S, TRecProcessOptions& T, bool AIsNew);
  void COMDataToRecProcessOptions(const TCOMData& O, TRecProcessOptions& T);

  std::string RecScanOptionsToText(const TRecScanOptions& R, bool ASkipProcessOpts);
  void TextToRecScanOptions(std::string_view AText, TRecScanOptions& R, bool AIsNew);
  void RecScanJobToRecScanOptions(const TRecScanJob& SR, TRecScanOptions& TR, bool AIsNew);
  // An empty name means "ScanOptions.txt" in the user's "Scans" folder. The
  // text goes without the process options; the result is the name used.
  std::string RecScanOptionsToTextFile(const TRecScanOptions& ARec, const std::string& AFileName);
  TRecScanOptions TextFileToRecScanOptions(const std::string& AFileName);

  // --- Patient identification
  std::string RecHL7PIDToText(const TRecHL7PID& R);
  // The [HL7PID] section, or the whole text when that section is missing or blank.
  void TextToRecHL7PID(std::string_view AText, TRecHL7PID& R, bool AIsNew);
  // The PID segment: 21 fields separated by "|", the name and the address
  // made of components separated by "^".
  std::string RecHL7PIDToHL7Value(const TRecHL7PID& R);
  // A cleared record unless the text begins with "PID".
  TRecHL7PID HL7ValueToRecHL7PID(std::string_view AText);
  // Turns a drawer's "$XLink$.xml" patient file into its "$QuillboxData$.txt".
  void XLinkXMLFileToQuillboxDataFile(const std::string& ADrawerPath);

  // Loads the body of the kind's section into the buffer (the start of every reader).
  void LoadSection(std::string_view text, TItemType type);
  // The buffer's text; the buffer is left empty (the end of every writer).
  std::string TakeText();
};

// The process's conversion object, created on first use. Host resets
// (platform::ResetHostCaches) and ResetDataUtils drop it.
TDataUtils& DataUtils();
void ResetDataUtils();

}  // namespace qb::data
