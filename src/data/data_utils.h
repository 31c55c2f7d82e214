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
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "data/com_data.h"
#include "data/item_type.h"
#include "data/settings_records.h"
#include "utils/my_data_utils.h"

namespace qb::data {

// The record handed to the by-kind conversions. It remembers the record's type,
// so a record that does not match the kind is refused (nothing is converted)
// instead of being read as the wrong type.
class TDataPtr {
 public:
  TDataPtr() = default;
  TDataPtr(std::nullptr_t) {}
  template <class T>
    requires(!std::is_const_v<T> && !std::is_void_v<T>)
  TDataPtr(T* record) : ptr_(record), type_(record ? &typeid(T) : nullptr) {}

  template <class T>
  T* As() const {
    return type_ != nullptr && *type_ == typeid(T) ? static_cast<T*>(ptr_) : nullptr;
  }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  void* ptr_ = nullptr;
  const std::type_info* type_ = nullptr;
};

class TDataUtils;

// The formats of the item records (users, groups, cabinets, templates, namings,
// favorites, scan, OCR and convert jobs, custom lists) live with those
// records; they plug into the by-kind dispatch through this interface.
class TItemRecordFormats {
 public:
  virtual ~TItemRecordFormats() = default;
  // The record text of one item of an item-list kind (IsItemListType).
  virtual std::string RecordToText(TDataUtils& utils, TItemType type, TDataPtr record) = 0;
  // Reads a record text into a new record (the OCR-job reader as a non-scan job).
  virtual void TextToRecord(TDataUtils& utils, TItemType type, std::string_view text,
                            TDataPtr record) = 0;
};

// Installs the item record formats (not owned; they must outlive their use);
// nullptr removes them. The instance is process-wide and survives
// ResetDataUtils.
void SetItemRecordFormats(TItemRecordFormats* formats);
TItemRecordFormats* ItemRecordFormats();

class TDataUtils : public utils::TMyDataUtils {
 public:
  TDataUtils() = default;

  // "[" + kind name + "]".
  static std::string GetDefaultSection(TItemType type);
  // True when the kind's section is in the text and its body, trimmed, is not empty.
  bool SectionHasText(std::string_view text, TItemType type) const;

  // By kind. Item-list kinds go to the installed item record formats (empty
  // text / no change while none are installed); the six settings kinds to the
  // conversions below; itNone, itIndexing, itDrawer and itHL7PID have no
  // format. A record whose type does not match the kind converts nothing.
  std::string PDataToDataText(TItemType type, TDataPtr data);
  void DataTextToPData(TItemType type, std::string_view text, TDataPtr data);
  // As PDataToDataText for the item-list kinds only; other kinds give "".
  std::string PDataToText(TItemType type, TDataPtr data);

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
