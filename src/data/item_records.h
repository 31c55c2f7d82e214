/*
 * Holds the plain value records that carry data between database rows, their text forms and the
 * handling of one processing request; comparison is their only behaviour. A row is read as a
 * generic item or as a drawer, and the generic item is then turned into the record of its kind,
 * whose shared head takes the common columns. Larger records contain smaller ones by value, as a
 * cabinet does its drawers and a scan job its OCR job, so a contained type must be declared before
 * its holder. Each struct defaults its own equality, so an added member is compared without
 * further code.
 */
#pragma once
// The records of the suite's organisation items (users, groups, cabinets and
// their drawers, templates, namings, favorites, custom lists, scan, OCR and
// convert jobs), the list settings, the exchange records of one processing
// request and the patient identification record. Their text forms are on
// TDataUtils. Every member starts zero, false or empty: a record read "new"
// is cleared to this state first.
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "utils/string_list.h"

namespace qb::data {

using platform::TDateTime;

// One row of the item columns.
struct TRecItem {
  // The row's key. RecItemToQuery leaves it out when filling a row.
  int ID = 0;
  // Not written for users and groups, which have tables of their own, and left out when
  // QueryToRecord builds a kind's record.
  int TypeID = 0;
  int StatusID = 0;
  int TagID = 0;
  std::string Name;
  // Apart from the head's four values, Text and TextEx are the only item columns open to a kind's
  // own data; a cabinet's Path, for one, has no column.
  std::string Text;
  std::string TextEx;
  // The key counts too: two items with the same name and text but IDs 1 and 2 are unequal.
  bool operator==(const TRecItem&) const = default;
};
using TRecItems = std::vector<TRecItem>;

// A drawer of a cabinet; Categories is not stored in its row.
struct TRecDrawer {
  // Assigned by the database, so RecDrawerToQuery does not write it.
  int ID = 0;
  int CabID = 0;
  int StatusID = 0;
  int SourceCabID = 0;
  int DefaultPathID = 0;
  std::string AppID;
  // QueryToRecDrawer fills this from the column it is told to use, so it can hold an alternative
  // name. Such a record has only ID, CabID, AppID, Path and Name set; the others keep their
  // defaults, so it does not stand for the full row.
  std::string Name;
  std::string Path;
  std::string AltName1;
  std::string AltName2;
  std::string AltName3;
  std::string AltName4;
  std::string AltName5;
  std::string Text;
  std::string Notes;
  // Takes part in equality although it is not stored: a drawer with categories filled in differs
  // from the same row freshly read.
  std::string Categories;
  bool operator==(const TRecDrawer&) const = default;
};
using TRecDrawers = std::vector<TRecDrawer>;

// The head every item record but the drawer starts with; the generic item
// reads and writes these four through it.
struct TRecHead {
  // There is no TypeID in the head, since the record's own C++ type already tells the kind.
  int ID = 0;
  int StatusID = 0;
  int TagID = 0;
  std::string Name;
  // The defaulted comparison of each derived record calls this one for the head; without it those
  // operators would be deleted.
  bool operator==(const TRecHead&) const = default;
};

// Adds no members, but being a type of its own lets TRecRecord and the converters tell a user from
// the other kinds.
struct TRecUser : TRecHead {
  bool operator==(const TRecUser&) const = default;
};

struct TRecGroup : TRecHead {
  std::string COMDataText;  // a complete [COMData] section
  std::string POLDataText;  // a complete [POLData] section
  bool operator==(const TRecGroup&) const = default;
};

struct TRecCabinet : TRecHead {
  std::string Path;
  // The cabinet's own value, separate from TRecItem::TypeID, which the head does not carry over.
  int TypeID = 0;
  bool AutoIndex = false;
  bool NoDelete = false;
  int ShowCabFiles = 0;
  bool IsInbox = false;
  std::string DefaultIndexName;
  std::string AltPath;
  std::string FixedName;
  std::string Category;
  bool SharedEdit = false;
  // Held by value, so copying a cabinet copies all its drawers. Equality compares them in order:
  // the same drawers listed differently make unequal cabinets.
  TRecDrawers Drawers;
  std::string EntryID;
  std::string StoreID;
  int LayoutID = 0;
  bool Split = false;
  // The split cabinet is held as text here and as a number in SplitCabID; nothing in the record
  // keeps the two in step.
  std::string SplitCabinet;
  int SplitCabID = 0;
  int ViewStyleID = 0;
  int SortColumn = 0;
  int SortDirection = 0;
  std::string LastPath;
  std::string LastDrawer;
  std::string LastPathSplit;
  std::string LastDrawerSplit;
  std::string Filter;
  int FilterCabID = 0;
  int FilterFieldID = 0;
  int PathFieldID = 0;
  std::string IndexCustomPath;
  bool operator==(const TRecCabinet&) const = default;
};

struct TRecTemplate : TRecHead {
  std::string TreeText;  // the folder tree, tab-indented lines
  bool operator==(const TRecTemplate&) const = default;
};

struct TRecNaming : TRecHead {
  int ContextID = 0;
  int IncrementID = 0;
  std::string Example;
  std::string FoldersText;
  bool operator==(const TRecNaming&) const = default;
};

// Two matching groups of five members, the second prefixed Split. A change to one group usually
// concerns its twin as well.
struct TRecFavorite : TRecHead {
  std::string Path;
  std::string CabName;
  std::string CabPath;
  std::string DrawerName;
  bool ExpMode = false;
  std::string SplitPath;
  std::string SplitCabName;
  std::string SplitCabPath;
  std::string SplitDrawerName;
  bool SplitExpMode = false;
  bool operator==(const TRecFavorite&) const = default;
};

struct TRecCustomList : TRecHead {
  std::string ListText;
  bool operator==(const TRecCustomList&) const = default;
};

// An OCR profile, stand-alone or inside a scan profile.
struct TRecOCRJob : TRecHead {
  int PDFMode = 0;
  bool EmbedText = false;
  bool Separators = false;
  bool AutoRotate = false;
  bool RemoveBlanks = false;
  int Engine = 0;
  int EmbedFormat = 0;
  int LineBreakID = 0;
  int Timeout = 0;
  // The switch is separate from the number, so PageLimit can keep its value while LimitPages is
  // false.
  bool LimitPages = false;
  int PageLimit = 0;
  bool SendToWord = false;
  bool operator==(const TRecOCRJob&) const = default;
};

struct TRecScanJob : TRecHead {
  // Distinct from OCRJob.PDFMode below: setting one leaves the other as it was.
  int PDFMode = 0;
  int ScanType = 0;
  int ColorRes = 0;
  int DPI = 0;
  int PaperSize = 0;
  bool ShowUI = false;
  bool SingleSheet = false;
  bool Duplex = false;
  bool ManualDuplex = false;
  bool PromptForMore = false;
  bool OmitBlanks = false;
  bool Deskew = false;
  bool Invert = false;
  bool AutoCrop = false;
  int Brightness = 0;
  int Contrast = 0;
  int Threshold = 0;
  int PagesAsDoc = 0;
  std::string DefaultName;
  int DefaultNamingID = 0;
  int BeforeIndex = 0;
  // A complete profile with its own ID, StatusID, TagID and Name, apart from those of the scan
  // job. A difference in it alone makes two scan jobs unequal.
  TRecOCRJob OCRJob;
  bool operator==(const TRecScanJob&) const = default;
};

struct TRecDestination {
  int ID = 0;
  int SepID = 0;
  int TypeID = 0;
  std::string MainDir;
  std::string BaseDir;
  int FileTypeID = 0;
  std::string FileNameExp;
  int FileNameInc = 0;
  std::string FolderNameExp;
  // Delete, CabPath and DrawerName have no counterpart among the dest columns of TDBField, unlike
  // the members above.
  bool Delete = false;
  std::string CabPath;
  std::string DrawerName;
  bool operator==(const TRecDestination&) const = default;
};
using TRecDestinations = std::vector<TRecDestination>;

struct TRecConvertJob : TRecHead {
  // Separate from the ID inherited from the head; neither is derived from the other here.
  int JobID = 0;
  bool Enabled = false;
  int PriorityID = 0;
  std::string SourceDir;
  int SourceFileTypes = 0;
  std::string SourceFileExts;
  bool Recurse = false;
  std::string BatchDir;
  bool UseBatchDir = false;
  std::string BackupDir;
  bool SkipBackup = false;
  bool KeepSubFolders = false;
  bool UseBothDests = false;
  bool KeepSepPages = false;
  bool EnablePagesAsDoc = false;
  int PagesAsDoc = 0;
  bool BarCodes = false;
  bool BarCodesUnique = false;
  bool BarCodesSepDB = false;
  bool BarCodesPath = false;
  bool BarCodesRemove = false;
  bool RedoHiddenText = false;
  bool RouteSearchable = false;
  bool SkipIfOutput = false;
  bool DeleteSource = false;
  int DateTimeID = 0;
  bool FailedLog = false;
  // From here to PageLimit the members repeat those of TRecOCRJob, all but SendToWord, as plain
  // members instead of a nested record. An OCR option added there does not appear here by itself.
  int PDFMode = 0;
  bool EmbedText = false;
  bool Separators = false;
  bool AutoRotate = false;
  bool RemoveBlanks = false;
  int Engine = 0;
  int EmbedFormat = 0;
  int LineBreakID = 0;
  int Timeout = 0;
  bool LimitPages = false;
  int PageLimit = 0;
  int RemoveBlanksThreshold = 0;
  int PDFPageSize = 0;
  int PDFPageSizeOption = 0;
  int PDFCompressColor = 0;
  int PDFCompressIndex = 0;
  int PDFCompressMono = 0;
  int PDFCompressJPEG = 0;
  bool TIFForceBW = false;
  bool PDFForceBW = false;
  int ScheduleInterval = 0;
  int SchedulePeriod = 0;
  TDateTime ScheduleStartTime = 0;
  TDateTime ScheduleEndTime = 0;
  int ScheduleStartDay = 0;
  int ScheduleEndDay = 0;
  // Second schedule, with the same period, time and day members as the first; ScheduleInterval
  // exists only once.
  int SchedulePeriod2 = 0;
  TDateTime ScheduleStartTime2 = 0;
  TDateTime ScheduleEndTime2 = 0;
  int ScheduleStartDay2 = 0;
  int ScheduleEndDay2 = 0;
  // Order matters to equality, as with any vector: swapping two destinations makes the jobs
  // differ.
  TRecDestinations Destinations;
  bool operator==(const TRecConvertJob&) const = default;
};

// The list settings of an item list, per user.
struct TRecDataItems {
  bool Sorted = false;
  std::string SortOrderIDs;  // comma-separated IDEx values in display order
  // Compared as text: "3,5" and "5,3" hide the same items yet make the settings unequal.
  std::string HiddenIDs;     // comma-separated IDEx values of hidden items
  std::string ColumnSizes;
  int Height = 0;
  int Width = 0;
  int SelIndex = 0;
  int Height2 = 0;
  int Width2 = 0;
  bool operator==(const TRecDataItems&) const = default;
};

// Patient identification, as in an HL7 PID segment.
struct TRecHL7PID {
  // Reading a segment stores its first field here, "PID"; writing one puts the fixed name out and
  // ignores this member. A member added to this record needs an entry in the text field table and
  // in the segment's field list of hl7_pid.cpp, or it is lost there.
  std::string Segment;
  std::string SetID;
  std::string ExternalID;
  std::string InternalID;
  std::string AlternateID;
  // LastName to Suffix share one segment field as components. Doe, Ann, no middle name and Jr give
  // "Doe^Ann^^Jr"; without the suffix the empty end is dropped, leaving "Doe^Ann".
  std::string LastName;
  std::string FirstName;
  std::string MiddleName;
  std::string Suffix;
  std::string MothersMaidenName;
  // Eight characters read from a segment are rearranged, 19800131 becoming 01/31/1980; a value of
  // another length is kept as it came.
  std::string BirthDate;
  // A segment's M or F, in either case, is read as Male or Female; other values stay unchanged.
  std::string Gender;
  std::string Alias;
  std::string Race;
  // Address1 to Country are the six components of one segment field. Line breaks inside a value
  // become blanks when the segment is written.
  std::string Address1;
  std::string Address2;
  std::string City;
  std::string State;
  std::string Zip;
  std::string Country;
  // A segment field of its own, not a component of the address.
  std::string CountryCode;
  std::string HomePhone;
  std::string WorkPhone;
  std::string Language;
  std::string MaritalStatus;
  std::string Religion;
  std::string AccountNumber;
  std::string SSN;
  // The last field of the segment. A segment that ends earlier leaves the members it does not
  // reach empty.
  std::string DriversLicence;
  bool operator==(const TRecHL7PID&) const = default;
};

// --- One processing request

// One input file of a request.
struct TRecInput {
  int ID = 0;
  int PriorityID = 0;
  int StatusID = 0;
  std::string Path;
  std::string BackupPath;
  int Size = 0;
  int OutputSize = 0;
  bool NoSkipList = false;
  int Pages = 0;
  int Outputs = 0;
  int Separators = 0;
  int FailedSeparators = 0;
  int Errors = 0;
  std::string Messages;
  std::string Log;
  TDateTime TimeStart = 0;
  TDateTime TimeEnd = 0;
  int JobID = 0;
  std::string JobName;
  std::string LogIDStr;
  int ProcessIndex = 0;
  std::string OptionsFile;
  bool operator==(const TRecInput&) const = default;
};

// One file a request produced.
struct TRecOutput {
  int ID = 0;
  int InputID = 0;
  int JobID = 0;
  std::string Path;
  int StatusID = 0;
  int Pages = 0;
  int Size = 0;
  bool IsSep = false;
  std::string SepName;
  std::string SepCode;
  int SepDests = 0;
  int SepPage = 0;
  std::string PageRange;
  bool operator==(const TRecOutput&) const = default;
};
using TRecOutputs = std::vector<TRecOutput>;

// Carries both the settings of a request and what came of it, so two requests with equal settings
// stop being equal once their Outputs differ. It shares many member names with TRecConvertJob but
// no base, so values pass between them member by member.
struct TRecProcessOptions {
  std::string InputToOpenFile;
  bool DeleteSource = false;
  bool SkipIfOutput = false;
  bool RedoHiddenText = false;
  bool RouteSearchable = false;
  bool OverWriteOnRoute = false;
  int DateTimeID = 0;
  int PDFMode = 0;
  std::string Keywords;
  bool CopyKeywords = false;
  int PagesAsDoc = 0;
  bool Separators = false;
  bool UseBothDests = false;
  bool KeepSepPages = false;
  bool BarCodes = false;
  bool BarCodesUnique = false;
  bool BarCodesSepDB = false;
  bool BarCodesPath = false;
  bool BarCodesRemove = false;
  bool EmbedText = false;
  bool AutoRotate = false;
  bool RemoveBlanks = false;
  int RemoveBlanksThreshold = 0;
  int Engine = 0;
  int EmbedFormat = 0;
  int LineBreakID = 0;
  int Timeout = 0;
  bool LimitPages = false;
  int PageLimit = 0;
  int OCRThreads = 0;
  int PDFPageSizeOption = 0;
  int PDFPageSize = 0;
  int PDFCompressColor = 0;
  int PDFCompressIndex = 0;
  int PDFCompressMono = 0;
  int PDFCompressJPEG = 0;
  bool TIFForceBW = false;
  bool PDFForceBW = false;
  bool ConvertToPDF = false;
  bool ConvertToTIF = false;
  // Being left out of the text, a true value here does not survive a trip through it.
  bool ConvertToZoneTIF = false;  // never part of the text
  bool PrintToPDF = false;
  bool ExtractText = false;
  bool SendToEmail = false;
  bool SendToWord = false;
  bool IsEditTab = false;
  bool MakeNew = false;
  int AfterPage = 0;
  std::string CabPath;
  std::string DrawerName;
  // One input per request, against lists of destinations and outputs.
  TRecInput Input;
  TRecDestinations Destinations;
  TRecOutputs Outputs;
  bool operator==(const TRecProcessOptions&) const = default;
};

struct TRecScanOptions {
  // Append, Prepend and Insert are independent flags; the record itself does not stop two from
  // being set together.
  bool Append = false;
  bool Prepend = false;
  bool Insert = false;
  int InsertAfterPage = 0;
  bool IsNew = false;
  bool IsTIF = false;
  bool IsJPG = false;
  bool ShowUI = false;
  int ColorRes = 0;
  int DPI = 0;
  bool Duplex = false;
  bool ManualDuplex = false;
  bool SingleSheet = false;
  bool OmitBlanks = false;
  bool Deskew = false;
  bool Invert = false;
  bool AutoCrop = false;
  int Brightness = 0;
  int Contrast = 0;
  int Threshold = 0;
  bool PromptForMore = false;
  int PaperSize = 0;
  int PagesAsDoc = 0;
  std::string DefaultName;
  int DefaultNamingID = 0;
  int BeforeIndex = 0;
  int MainWnd = 0;
  std::string Bookmark;
  int OmitBlanksThreshold = 0;
  int Mode = 0;
  int Transfer = 0;
  bool InMemory = false;
  bool NoProgress = false;
  bool UseOld = false;
  std::string Profile;
  // Brings its own input, destinations and outputs, and its own PagesAsDoc beside the one above.
  TRecProcessOptions ProcessOpts;
  // Still copied and compared with the rest, so options restored from text can differ from the
  // original in this list alone.
  utils::TStringList FileNameList;  // the holder's; never part of any text
  bool operator==(const TRecScanOptions&) const = default;
};

}  // namespace qb::data
